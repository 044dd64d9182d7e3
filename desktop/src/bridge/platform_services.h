// The platform services that account work reaches through narrow interfaces, kept in the registry
// so the command bridge hands the same ones to every action. Never builds a client that skips checks.
#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <string>

#include "account/account_actions.h"
#include "common/clock.h"
#include "common/random.h"
#include "platform/http/http_client.h"
#include "platform/launcher/url_launcher.h"
#include "platform/session/session_protector.h"

namespace quillon {

struct PlatformServices {
  std::shared_ptr<HttpClient> http;
  std::shared_ptr<SessionProtector> protector;
  std::shared_ptr<Random> random;
  std::shared_ptr<UrlLauncher> launcher;
  std::shared_ptr<Clock> clock;

  AccountServices account() const { return {*http, *protector, *random, *launcher, *clock}; }
};

// The program's own: the verified HTTPS client, the Secret Service or the private key file,
// getrandom, xdg-open and the monotonic clock.
std::expected<std::shared_ptr<PlatformServices>, std::string> program_platform_services();

// For quillon-bridge and tests: the same, except that the HTTPS client also trusts `extra_ca_pem`
// and the session key lives as a private file in `key_folder` (no Secret Service).
std::expected<std::shared_ptr<PlatformServices>, std::string> tool_platform_services(
    std::string extra_ca_pem, const std::filesystem::path& key_folder);

}  // namespace quillon
