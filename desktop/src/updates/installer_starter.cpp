/*
 * Writes the installer bytes into a freshly made private temporary folder and starts them as a
 * detached process. start() works through folder, exclusive create, write, permissions, fsync and
 * close, and stops at the first error. spawn() then sets up the child's streams, descriptors,
 * working folder, signals and session.
 */
#include "installer_starter.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

// The process environment, passed unchanged to the installer.
extern char** environ;

namespace quillon {
namespace {

std::string system_text(int error) { return std::system_category().message(error); }

// A write may take only part of the bytes or be interrupted by a signal. The loop keeps writing
// the rest, retries on EINTR and stops at any other error.
std::expected<void, std::string> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(system_text(errno));
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

class DetachedInstallerStarter final : public InstallerStarter {
 public:
  explicit DetachedInstallerStarter(std::filesystem::path temp_root) : temp_root_(std::move(temp_root)) {}

  std::expected<void, std::string> start(std::string_view bytes, const std::vector<std::string>& arguments) override {
    std::filesystem::path root = temp_root_;
    if (root.empty()) {
      std::error_code error;
      root = std::filesystem::temp_directory_path(error);
      if (error) return std::unexpected(error.message());
    }
    // mkdtemp makes the folder 0700 and never reuses an existing one.
    std::string folder_template = (root / "quillon-update-XXXXXX").string();
    if (::mkdtemp(folder_template.data()) == nullptr) return std::unexpected(system_text(errno));
    const std::string program = (std::filesystem::path(folder_template) / "installer").string();

    // O_EXCL with O_NOFOLLOW refuses an existing file or a link at the name, so the bytes only go
    // into a file this call created.
    const int fd = ::open(program.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0700);
    if (fd < 0) return std::unexpected(system_text(errno));
    auto written = write_all(fd, bytes);
    // fchmod sets 0700 whatever the umask removed from the mode given to open, and fsync puts the
    // bytes on disk before the program runs.
    if (written && ::fchmod(fd, 0700) != 0) written = std::unexpected(system_text(errno));
    if (written && ::fsync(fd) != 0) written = std::unexpected(system_text(errno));
    // The close result is checked too, but only the first error is kept.
    if (::close(fd) != 0 && written) written = std::unexpected(system_text(errno));
    if (!written) return written;
    return spawn(program, folder_template, arguments);
  }

 private:
  static std::expected<void, std::string> spawn(const std::string& program, const std::string& folder,
                                                const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    // argv[0] is the installer's own path. The strings outlive the spawn call, and const_cast only
    // matches posix_spawn's signature.
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (int error = posix_spawn_file_actions_init(&actions); error != 0) return std::unexpected(system_text(error));
    if (int error = posix_spawnattr_init(&attributes); error != 0) {
      posix_spawn_file_actions_destroy(&actions);
      return std::unexpected(system_text(error));
    }
    // Each setup step runs only while error is still zero, so the first failure is the one
    // reported, and both objects are still destroyed below.
    int error = 0;
    // The standard streams lead nowhere: the installer outlives this process and its terminal.
    for (int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
      if (error == 0) {
        error = posix_spawn_file_actions_addopen(&actions, stream, "/dev/null",
                                                 stream == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
      }
    }
    // Every descriptor from 3 up is closed in the child, so none of this process's open files
    // reach the installer.
    if (error == 0) error = posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    if (error == 0) error = posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    sigset_t empty_mask;
    sigset_t default_signals;
    sigemptyset(&empty_mask);
    sigfillset(&default_signals);
    if (error == 0) error = posix_spawnattr_setsigmask(&attributes, &empty_mask);
    // Resetting all signals to their default matters because run_app ignores SIGXFSZ, and ignored
    // signals stay ignored across exec.
    if (error == 0) error = posix_spawnattr_setsigdefault(&attributes, &default_signals);
    if (error == 0) {
      // SETSID starts the child in a new session, apart from this process's terminal and process
      // group.
      error = posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    pid_t child = 0;
    // glibc reports a failed exec here, so success means the installer is running.
    if (error == 0) error = posix_spawn(&child, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) return std::unexpected(system_text(error));
    return {};
  }

  std::filesystem::path temp_root_;
};

}  // namespace

std::unique_ptr<InstallerStarter> make_detached_installer_starter(std::filesystem::path temp_root) {
  return std::make_unique<DetachedInstallerStarter>(std::move(temp_root));
}

}  // namespace quillon
