// The real platform services behind the narrow interfaces, for the program and for quillon-bridge.
// Never builds a client that skips certificate checks.
#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <string>

#include "bridge/platform_services.h"

namespace quillon {

// The program's own: the verified HTTPS client, the Secret Service or the private key file,
// getrandom, xdg-open and the monotonic clock.
std::expected<std::shared_ptr<PlatformServices>, std::string> program_platform_services();

// For quillon-bridge and tests: the same, except that the HTTPS client also trusts `extra_ca_pem`
// and the session key lives as a private file in `key_folder` (no Secret Service).
std::expected<std::shared_ptr<PlatformServices>, std::string> tool_platform_services(
    std::string extra_ca_pem, const std::filesystem::path& key_folder);

}  // namespace quillon
