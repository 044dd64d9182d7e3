// The window shell on GTK 3 (GtkApplication) and WebKitGTK: the configured windows, the program's
// page scheme, the pages' command channel and the event loop. All toolkit calls stay on the GTK
// main thread.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app_context.h"
#include "shell_api.h"

namespace quillon {

struct ShellOptions {
  // Called once on the GTK main thread after the configured windows exist; a failure stops the
  // program with its message. Commands are served only after it has returned.
  std::function<std::expected<void, std::string>(const std::shared_ptr<App>&)> setup;
  // Called once on the GTK main thread when this is the only copy on its data folder that the
  // session bus knows of, before the web view exists (the web view keeps its storage in the data
  // folder); it may end the process.
  std::function<void()> claim;
  // The test build: WebKit's automation is allowed and the web views may be driven by WebDriver;
  // when QUILLON_PRINT_TO_FILE names a file, print requests go straight to it as a PDF.
  bool automation = false;
};

// The per-user data folder: the XDG data home joined with the application identifier.
std::filesystem::path data_folder(const AppContext& context);

// Builds the shell and runs its event loop. Does not return: the process ends with status 0
// when the last window has closed, with the status given to App::exit (in both cases once WebKit
// has stored what the pages left pending, waiting a few seconds at most), or non-zero after a
// start-up failure, whose message goes to standard error and into a message dialog. When another
// copy already runs on the same data folder (found through the session bus), that copy brings its
// window forward and this one ends with status 0 before opening a window.
[[noreturn]] void run_shell(const AppContext& context, ShellOptions options);

// Writes the stop message to standard error, shows it in a dialog when a display is open, and
// ends the process with a non-zero status.
[[noreturn]] void stop_program(const std::string& message);

}  // namespace quillon
