#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/launcher/xdg_open_launcher.h"

extern char** environ;

namespace quillon {

namespace {

bool is_openable(std::string_view url) {
  // Only web addresses and mail drafts: the opener would also open local files or programs for
  // other schemes.
  return url.starts_with("https://") || url.starts_with("http://") || url.starts_with("mailto:");
}

std::string errno_text(int error) { return std::string(std::strerror(error)); }

class FileActions {
 public:
  FileActions() { ok_ = posix_spawn_file_actions_init(&actions_) == 0; }
  ~FileActions() {
    if (ok_) posix_spawn_file_actions_destroy(&actions_);
  }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  bool ok() const { return ok_; }
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_{};
  bool ok_ = false;
};

}  // namespace

XdgOpenLauncher::XdgOpenLauncher(std::string program, std::chrono::milliseconds settle)
    : program_(std::move(program)), settle_(settle) {}

std::expected<void, std::string> XdgOpenLauncher::open(std::string_view url) {
  if (!is_openable(url)) return std::unexpected("Only web addresses and mail links can be opened outside the program.");

  FileActions actions;
  if (!actions.ok()) return std::unexpected("Cannot prepare the browser launch.");
  // The opener gets no terminal input or output of ours, and no other descriptor at all: the
  // sign-in listener and the database must never leak into the browser's process tree.
  for (int fd = 0; fd <= 2; ++fd) {
    if (posix_spawn_file_actions_addopen(actions.get(), fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0) != 0) {
      return std::unexpected("Cannot prepare the browser launch.");
    }
  }
  if (posix_spawn_file_actions_addclosefrom_np(actions.get(), 3) != 0) {
    return std::unexpected("Cannot prepare the browser launch.");
  }

  std::string address(url);
  std::vector<char*> argv{program_.data(), address.data(), nullptr};
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, program_.c_str(), actions.get(), nullptr, argv.data(), environ);
  if (spawned != 0) return std::unexpected("Cannot start " + program_ + ": " + errno_text(spawned));

  // The opener normally hands the address to the browser and exits at once; its exit status is
  // the only sign that no browser could be found.
  const auto deadline = std::chrono::steady_clock::now() + settle_;
  while (true) {
    int status = 0;
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
      if (WIFEXITED(status)) {
        return std::unexpected(program_ + " failed with exit status " + std::to_string(WEXITSTATUS(status)) + ".");
      }
      return std::unexpected(program_ + " ended abnormally.");
    }
    // ECHILD: the process reaps its children automatically (SIGCHLD ignored); the opener did start.
    if (done < 0 && errno == ECHILD) return {};
    if (done < 0 && errno != EINTR) return std::unexpected("Cannot follow " + program_ + ": " + errno_text(errno));
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Still running: some openers stay in the foreground with the browser. Take it as started and
  // reap it later so it never lingers as a zombie.
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return {};
}

}  // namespace quillon
