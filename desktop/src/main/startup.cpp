/*
 * Creates the data folder, then starts a detached timer thread. After the handover delay, that
 * thread shows the main window, closes the splash and focuses the main window.
 */
#include "startup.h"

#include <system_error>
#include <thread>

namespace quillon {

std::expected<void, std::string> setup_app(const std::shared_ptr<App>& app,
                                           const std::filesystem::path& data_folder,
                                           const StartupOptions& options) {
  std::error_code error;
  std::filesystem::create_directories(data_folder, error);
  // If the folder cannot be made, no timer starts and the error text is returned.
  if (error) return std::unexpected(error.message());
  // The account state, the update flag and the database join here as their modules land.
  try {
    // A thread that cannot be started throws system_error, which is returned as text.
    std::thread(run_splash_timer, app, options.handover_delay).detach();
  } catch (const std::system_error& failure) {
    return std::unexpected(std::string(failure.what()));
  }
  return {};
}

void run_splash_timer(std::shared_ptr<App> app, std::chrono::milliseconds delay) {
  std::this_thread::sleep_for(delay);
  // If the splash window is gone, nothing is shown.
  if (!app->get_window("splash")) return;
  (void)finish_startup(*app);
}

std::expected<void, std::string> finish_startup(App& app) {
  auto main_window = app.get_window("main");
  if (!main_window) return std::unexpected("Main window is unavailable.");
  // If showing the main window fails, the splash stays open.
  if (auto shown = main_window->show(); !shown) return shown;
  if (auto splash = app.get_window("splash")) (void)splash->close();
  (void)main_window->set_focus();
  return {};
}

}  // namespace quillon
