/*
 * Fills the App's state registry in a fixed order, registering each object only after the step
 * that builds it succeeds and returning at the first failure. It then hands the screen from the
 * splash window to the main window on a detached thread after a delay.
 */
#include "startup.h"

#include <system_error>
#include <thread>

#include "account/access_store.h"
#include "account/remembered_session.h"
#include "bridge.h"
#include "program/program_services.h"
#include "database/store.h"
#include "database/workspace_database.h"
#include "common/atomic_file.h"
#include "update_commands.h"

namespace quillon {

std::expected<void, std::string> setup_app(const std::shared_ptr<App>& app,
                                           const std::filesystem::path& data_folder,
                                           const StartupOptions& options,
                                           std::shared_ptr<PlatformServices> services) {
  // The folder holds the business records and the account state: private to the user.
  if (auto made = create_private_folders(data_folder); !made) return std::unexpected(std::move(made.error()));
  // A bundle passed in by the caller is used as it is; only a null one falls back to the program's
  // own services.
  if (!services) {
    auto made = program_platform_services();
    if (!made) return std::unexpected(std::move(made.error()));
    services = std::move(*made);
  }
  app->state().manage(services);

  // The access store draws on the services' random source and restores a remembered session
  // through their protector, so the services must exist before this step.
  auto access = load_access_store(data_folder / kAccountSettingsFileName, *services->random,
                                  remembered_session_restorer(*services->protector));
  if (!access) return std::unexpected(std::move(access.error()));
  app->state().manage(std::make_shared<AccessLock>(std::move(*access)));

  app->state().manage(std::make_shared<UpdateState>());
  register_update_services(*app, services->http, data_folder);

  auto connection = Connection::open_private_file(data_folder / kDatabaseFileName);
  if (!connection) return std::unexpected(connection.error().message);
  if (auto opened = open_database(*connection); !opened) return opened;
  if (auto created = create_workspace_tables(*connection); !created) return created;
  app->state().manage(std::make_shared<Store>(std::move(*connection)));

  try {
    // The thread holds its own copy of the App pointer, which keeps the App alive through the
    // delay. A thread that cannot be started becomes the error answer instead of an escaping
    // exception.
    std::thread(run_splash_timer, app, options.handover_delay).detach();
  } catch (const std::system_error& failure) {
    return std::unexpected(std::string(failure.what()));
  }
  return {};
}

void run_splash_timer(std::shared_ptr<App> app, std::chrono::milliseconds delay) {
  std::this_thread::sleep_for(delay);
  // When the splash window is already gone, the hand-over has nothing to do and the main window is
  // left as it is.
  if (!app->get_window("splash")) return;
  (void)finish_startup(*app);
}

std::expected<void, std::string> finish_startup(App& app) {
  auto main_window = app.get_window("main");
  if (!main_window) return std::unexpected("Main window is unavailable.");
  if (auto shown = main_window->show(); !shown) return shown;
  // Closing the splash and focusing are best effort; their failures are dropped once the main
  // window is shown.
  if (auto splash = app.get_window("splash")) (void)splash->close();
  (void)main_window->set_focus();
  return {};
}

}  // namespace quillon
