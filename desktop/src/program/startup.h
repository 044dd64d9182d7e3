// The start-up work shared by the program's start-up hook and quillon-bridge: the data folder,
// the account state, the update flag and the workspace database in the registry, then the splash
// hand-over. Never finds the data folder itself and never shows a message: the caller does both.
#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "shell_api.h"

namespace quillon {

inline constexpr std::chrono::milliseconds kHandoverDelay{8000};

inline constexpr std::string_view kAccountSettingsFileName = "account-settings.json";

struct PlatformServices;

struct StartupOptions {
  // How long the splash window stays before the main window takes over.
  std::chrono::milliseconds handover_delay = kHandoverDelay;
};

// Creates data_folder (with its parents), registers the platform services (empty `services`:
// the program's own, program_platform_services), then AccessStore (from "account-settings.json"),
// then UpdateState (cleared), then Store (the opened and prepared "quillon.sqlite3"), and starts
// the detached hand-over thread. The first failure ends it with its message; nothing after that
// step runs, so a damaged settings file leaves the database unopened.
std::expected<void, std::string> setup_app(const std::shared_ptr<App>& app,
                                           const std::filesystem::path& data_folder,
                                           const StartupOptions& options = {},
                                           std::shared_ptr<PlatformServices> services = nullptr);

// Body of the hand-over thread: after the delay, when the splash window still exists, hands the
// screen to the main window. Reports nothing.
void run_splash_timer(std::shared_ptr<App> app, std::chrono::milliseconds delay);

// Shows the main window, closes the splash and focuses the main window. When showing fails,
// the splash stays open and the failure text is answered.
std::expected<void, std::string> finish_startup(App& app);

}  // namespace quillon
