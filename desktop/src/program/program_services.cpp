/*
 * Builds the PlatformServices bundle in two forms: the program's, whose session protector comes
 * from make_session_protector and can fail, and the tools', which trusts an extra certificate
 * authority, keeps its key in a folder and always succeeds. Both share the process-wide random
 * source and get fresh launcher and clock objects.
 */
#include "program/program_services.h"

#include "platform/http/curl_http_client.h"
#include "platform/launcher/xdg_open_launcher.h"
#include "platform/session/aes_session_protector.h"

namespace quillon {
namespace {

// The do-nothing deleter means dropping the last shared_ptr never deletes the object
// system_random() returns.
std::shared_ptr<Random> shared_system_random() {
  // The process-wide source lives until the process ends; the pointer only borrows it.
  return std::shared_ptr<Random>(&system_random(), [](Random*) {});
}

}  // namespace

std::expected<std::shared_ptr<PlatformServices>, std::string> program_platform_services() {
  auto protector = make_session_protector();
  // The protector is made first, so a failure returns before any other service is built.
  if (!protector) return std::unexpected(std::move(protector.error()));
  auto services = std::make_shared<PlatformServices>();
  services->http = make_http_client();
  services->protector = std::move(*protector);
  services->random = shared_system_random();
  services->launcher = std::make_shared<XdgOpenLauncher>();
  services->clock = std::make_shared<SteadyClock>();
  return services;
}

std::expected<std::shared_ptr<PlatformServices>, std::string> tool_platform_services(
    std::string extra_ca_pem, const std::filesystem::path& key_folder) {
  auto services = std::make_shared<PlatformServices>();
  services->http = make_http_client(HttpClientOptions{.extra_ca_pem = std::move(extra_ca_pem)});
  services->protector = std::make_shared<AesSessionProtector>(nullptr, key_folder);
  services->random = shared_system_random();
  services->launcher = std::make_shared<XdgOpenLauncher>();
  services->clock = std::make_shared<SteadyClock>();
  return services;
}

}  // namespace quillon
