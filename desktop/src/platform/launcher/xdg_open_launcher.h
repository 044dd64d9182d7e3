// The UrlLauncher of the program: the desktop's own opener (xdg-open) for web addresses and mail
// drafts, started without a shell. Never lets the handler inherit this process's descriptors.
#pragma once

#include <chrono>
#include <expected>
#include <string>
#include <string_view>

#include "common/url_launcher.h"

namespace quillon {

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
