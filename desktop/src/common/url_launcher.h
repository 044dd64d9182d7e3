// Opens a web address or a mail draft in the user's default handler, outside this program.
// Never hands the address to a shell and never lets the handler inherit this process's descriptors.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace quillon {

class UrlLauncher {
 public:
  virtual ~UrlLauncher() = default;
  // Answers once the browser has been asked to open the address, or a message why it could not be.
  virtual std::expected<void, std::string> open(std::string_view url) = 0;
};

}  // namespace quillon
