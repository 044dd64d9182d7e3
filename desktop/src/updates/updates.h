// The update check and the update installation with its pre-update backup of the workspace
// database. Never installs before the download verified and the backup passed its integrity check,
// and never holds a lock while the network is used.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "account/access_store.h"
#include "database/connection.h"
#include "database/store.h"
#include "updates/updater.h"

namespace quillon {

inline constexpr std::chrono::milliseconds kUpdateRequestTimeout{45'000};
inline constexpr std::string_view kUpdateHeaderName = "ngrok-skip-browser-warning";
inline constexpr std::string_view kUpdateHeaderValue = "1";
inline constexpr std::string_view kRunningVersion = "1.0.0";
inline constexpr std::string_view kBackupFolderName = "update-backups";

inline constexpr std::string_view kInvalidUpdateAddress = "Invalid update address.";
inline constexpr std::string_view kCheckFailed =
    "Could not check for updates. Check your connection and published release settings.";
inline constexpr std::string_view kUpdateAlreadyRunning = "An update is already in progress.";
inline constexpr std::string_view kCannotVerifyUpdate = "Could not verify the available update.";
inline constexpr std::string_view kNoUpdate = "No update is available.";
inline constexpr std::string_view kReleaseChanged = "The release changed. Check for updates again before installing.";
inline constexpr std::string_view kDownloadsMustUseHttps = "Update downloads must use HTTPS.";
inline constexpr std::string_view kDownloadFailed = "Download or signature verification failed. Nothing was installed.";
inline constexpr std::string_view kCannotBackUpWorkspace = "Cannot back up the workspace.";
inline constexpr std::string_view kCannotCreateBackupFolder = "Cannot create update backup folder.";
inline constexpr std::string_view kBackupFailed = "Workspace backup failed. Update was not installed.";
inline constexpr std::string_view kCannotVerifyBackup = "Cannot verify update backup.";
inline constexpr std::string_view kBackupNotIntact = "Update backup did not pass integrity checks.";
inline constexpr std::string_view kInstallerDidNotStart =
    "The installer could not start. Your workspace backup was retained.";

// Wall-clock time since the Unix epoch, split so the nanosecond count needs no 128-bit type.
struct EpochTime {
  std::uint64_t seconds = 0;
  std::uint32_t nanoseconds = 0;  // below 1,000,000,000
};

// The system clock; fails with its own text when it is set before 1970-01-01 00:00:00 UTC.
std::expected<EpochTime, std::string> system_epoch_time();

// What the update code needs from the program, registered once at start-up.
struct UpdateServices {
  std::shared_ptr<HttpClient> http;
  std::shared_ptr<InstallerStarter> installer;
  std::function<void()> end_process;  // once the installer runs; the program's own exits with 0
  std::function<std::expected<std::filesystem::path, std::string>()> data_folder;
  std::function<std::expected<EpochTime, std::string>()> clock = system_epoch_time;
  UpdaterSettings packaged;  // packaged_updater_settings() in the program
  std::chrono::milliseconds request_timeout = kUpdateRequestTimeout;
  std::string current_version{kRunningVersion};
};

// The updater defaults packaged with the program: the default portal's stable endpoint, the default
// signing key, signed versions required, install mode "passive".
UpdaterSettings packaged_updater_settings();

// The program's own services: the given HTTPS client, the detached installer start in the system's
// temporary folder, and an end of the process with status 0.
UpdateServices program_update_services(std::shared_ptr<HttpClient> http, std::filesystem::path data_folder);

// The portal address without its trailing "/" characters, joined to the update path of `channel`.
std::string update_endpoint_text(std::string_view portal_url, std::string_view channel);

std::expected<Updater, std::string> build_updater(AccessLock& access, const UpdateServices& services);

// The answer of check_update.
struct UpdateInfo {
  std::string current_version;
  std::optional<std::string> version;  // none: no release offered
  std::optional<std::string> notes;    // written only when a release is offered
};

// Compact JSON with keys in byte order: currentVersion, notes (only with a release), version.
std::string update_info_json(const UpdateInfo& info);

std::expected<UpdateInfo, std::string> check_update(AccessLock& access, const UpdateServices& services);

// "before-update-{count}.sqlite3"; `count` is the decimal nanosecond count.
std::string backup_file_name(std::string_view nanosecond_count);
// Seconds times 1,000,000,000 plus the nanoseconds, in decimal without padding.
std::string unix_nanoseconds_text(const EpochTime& time);

std::expected<void, DbError> vacuum_into(Connection& connection, const std::string& path);
std::expected<std::string, DbError> read_integrity_check(Connection& connection);

// Copies the live workspace into "update-backups" and checks the copy on a second connection.
// Takes AccessStore, then Store; releases them in reverse order on every path. Answers the copy's path.
std::expected<std::filesystem::path, std::string> backup_workspace(AccessLock& access, Store& store,
                                                                   const UpdateServices& services);

// Every step of an installation, in order. Success means the installer's start returned without
// ending the process; with the program's own services a started installer ends the process instead.
std::expected<void, std::string> install_update(AccessLock& access, Store& store, std::atomic<bool>& in_progress,
                                                const UpdateServices& services, std::string_view version);

}  // namespace quillon
