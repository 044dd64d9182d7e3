// Opens a web address or a mail draft in the user's default handler, outside this program.
// Never hands the address to a shell and never lets the handler inherit this process's descriptors.
#pragma once

#include <chrono>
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

// The desktop's own opener (xdg-open), started directly with an argument vector.
class XdgOpenLauncher final : public UrlLauncher {
 public:
  // program: looked up on PATH when it has no slash. settle: how long to wait for the opener to
  // report a failure before taking it as started (some openers stay in the foreground).
  explicit XdgOpenLauncher(std::string program = "xdg-open",
                           std::chrono::milliseconds settle = std::chrono::seconds(5));
  std::expected<void, std::string> open(std::string_view url) override;

 private:
  std::string program_;
  std::chrono::milliseconds settle_;
};

}  // namespace quillon
