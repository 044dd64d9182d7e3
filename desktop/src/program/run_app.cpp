#include "run_app.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <charconv>
#include <cstdint>
#include <expected>
#include <string>

#include "bridge/bridge.h"
#include "common/atomic_file.h"
#include "gtk_shell.h"
#include "program/startup.h"

namespace quillon {

AppContext create_app_context() { return generate_context(embedded_asset_set()); }

namespace {

// One program at a time per data folder: a second copy would be a second writer of the database
// and of the settings file. The lock is held on a file in the folder for the life of the process
// (the descriptor is never closed; the kernel lets go when the process ends, even on a crash).
// Answers false only when another process holds it; a lock file that cannot be opened at all is
// left to the start-up step, which reports a folder it cannot use. A link at the lock file's name
// is the stop message: it is not followed, and passed over it would let a second copy run.
std::expected<bool, std::string> lock_data_folder(const std::filesystem::path& folder) {
  const std::filesystem::path lock_file = folder / "quillon.lock";
  const int fd = ::open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0 && errno == ELOOP) return std::unexpected(link_refused_message("file", lock_file));
  if (fd < 0) return true;
  return ::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
}

// The automation build takes the hand-over delay from QUILLON_HANDOVER_DELAY_MS (whole milliseconds), so
// that a window test can keep the splash on screen for as long as a busy machine needs to look at it.
// The program itself always waits kHandoverDelay.
std::chrono::milliseconds automation_handover_delay() {
  const char* text = std::getenv("QUILLON_HANDOVER_DELAY_MS");
  if (text == nullptr) return kHandoverDelay;
  const std::string_view digits(text);
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc{} || end != digits.data() + digits.size()) return kHandoverDelay;
  return std::chrono::milliseconds(value);
}

}  // namespace

void run_app(bool automation) {
  // A file-size limit (ulimit -f) makes a database write fail with its error answer instead of
  // ending the program.
  std::signal(SIGXFSZ, SIG_IGN);
  static const AppContext context = create_app_context();
  // The data folder exists privately before anything else runs; the shell finds a running copy on
  // the same folder through the folder's resolved path. A folder that cannot be made is reported
  // by the start-up step.
  const std::filesystem::path folder = data_folder(context);
  (void)create_private_folders(folder);
  ShellOptions options;
  options.automation = automation;
  // Without a session bus, or with a copy the bus does not know of (started without one), the
  // lock is what finds the other copy; with one it still guards the files against a second writer.
  // Then, before anything writes to the data folder (the web view creates its storage in it
  // before the start-up step runs): the web view's folder exists privately, and everything already
  // kept there becomes private, whoever created it.
  options.claim = [folder] {
    auto locked = lock_data_folder(folder);
    if (!locked) stop_program(locked.error());
    if (!*locked) {
      std::fputs("Corvane Quillon is already running with this data folder.\n", stderr);
      std::exit(1);
    }
    // WebKit would keep the pages' storage wherever a link there leads.
    const std::filesystem::path web_storage = folder / "webview";
    if (is_link(web_storage)) stop_program(link_refused_message("folder", web_storage));
    (void)create_private_folders(web_storage);
    make_private_tree(folder);
  };
  // Every command call goes through the command thread to handle_invoke (see deliver_command).
  options.setup = [automation](const std::shared_ptr<App>& app) {
    StartupOptions startup;
    if (automation) startup.handover_delay = automation_handover_delay();
    return setup_app(app, data_folder(context), startup);
  };
  run_shell(context, std::move(options));
}

}  // namespace quillon
