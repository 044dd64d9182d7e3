// SessionProtector: seals small secrets (the remembered session) so only this user on this computer
// can open them again. Never prompts, never writes the plain bytes anywhere, never logs them.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace quillon {

// The one failure text of protection, whatever went wrong underneath.
inline constexpr std::string_view kSessionProtectionFailed = "This computer could not open or save the offline session.";

class SessionProtector {
 public:
  virtual ~SessionProtector() = default;
  // Opaque bytes in, opaque bytes out; any failure answers kSessionProtectionFailed.
  virtual std::expected<std::string, std::string> protect(std::string_view plain) = 0;
  virtual std::expected<std::string, std::string> unprotect(std::string_view sealed) = 0;
};

}  // namespace quillon
