// Writing a verified installer out and starting it, detached from this process. Must never start
// anything from a folder others can write to, nor hand the installer this process's open files.
#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

class InstallerStarter {
 public:
  virtual ~InstallerStarter() = default;
  // Writes `bytes` as an executable into a new private folder and starts it with `arguments`.
  // Answers once the system reports that the program started (its exec succeeded).
  virtual std::expected<void, std::string> start(std::string_view bytes, const std::vector<std::string>& arguments) = 0;
};

// The Linux starter: a new 0700 folder made by mkdtemp under `temp_root` (the system's temporary
// folder when empty), the file "installer" (0700) inside it, started in its own session with standard
// streams on /dev/null, every other descriptor closed and default signal handling. The folder is
// left to the installer.
std::unique_ptr<InstallerStarter> make_detached_installer_starter(std::filesystem::path temp_root = {});

}  // namespace quillon
