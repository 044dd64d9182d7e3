#include "updates.h"

#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>

#include <cerrno>
#include <ctime>
#include <system_error>

#include "account/account_view.h"
#include "account/config.h"
#include "common/json.h"
#include "common/url.h"
#include "common/atomic_file.h"

namespace quillon {
namespace {

constexpr std::string_view kUpdatePath = "/api/software/updates/invoicing/";
constexpr std::string_view kPlaceholderPath = "/{{target}}/{{arch}}/{{current_version}}";

std::string text(std::string_view view) { return std::string(view); }

// Makes the backup file empty and private before SQLite writes it, so the copy of the workspace is
// never readable by others. An existing file is left as it is (VACUUM INTO refuses a non-empty one).
bool prepare_private_file(const std::filesystem::path& path) {
  // O_NOFOLLOW refuses a symbolic link as the last path part. Without O_TRUNC or O_EXCL an
  // existing file is opened and kept; the 0600 in open applies only on creation and then under the
  // umask, so fchmod sets it again.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  const bool ok = ::fchmod(fd, 0600) == 0;
  // The descriptor is closed whether or not fchmod worked, and a failed close also counts as
  // failure.
  return ::close(fd) == 0 && ok;
}

}  // namespace

std::expected<EpochTime, std::string> system_epoch_time() {
  timespec now{};
  // errno is read right after the failing call, before anything else can change it.
  if (::clock_gettime(CLOCK_REALTIME, &now) != 0) return std::unexpected(std::system_category().message(errno));
  if (now.tv_sec < 0) return std::unexpected("The system clock is set before 1970-01-01.");
  return EpochTime{static_cast<std::uint64_t>(now.tv_sec), static_cast<std::uint32_t>(now.tv_nsec)};
}

UpdaterSettings packaged_updater_settings() {
  UpdaterSettings settings;
  settings.endpoints = {update_endpoint_text(kDefaultPortalUrl, kDefaultUpdateChannel)};
  settings.pubkey = text(kDefaultUpdatePublicKey);
  settings.require_signed_version = true;
  settings.install_mode = "passive";
  return settings;
}

UpdateServices program_update_services(std::shared_ptr<HttpClient> http, std::filesystem::path data_folder) {
  UpdateServices services;
  services.http = std::move(http);
  services.installer = make_detached_installer_starter();
  services.end_process = [] {
    // Every C output stream is flushed first, since _exit skips the flushing that exit would do.
    std::fflush(nullptr);
    // At once: task threads may still run, and no destructor may run under their feet.
    ::_exit(0);
  };
  // The path is captured by value and returned on every call, so this data_folder never fails.
  services.data_folder = [folder = std::move(data_folder)]() -> std::expected<std::filesystem::path, std::string> {
    return folder;
  };
  services.packaged = packaged_updater_settings();
  return services;
}

std::string update_endpoint_text(std::string_view portal_url, std::string_view channel) {
  while (!portal_url.empty() && portal_url.back() == '/') portal_url.remove_suffix(1);
  std::string endpoint(portal_url);
  endpoint += kUpdatePath;
  endpoint += channel;
  endpoint += kPlaceholderPath;
  return endpoint;
}

std::expected<Updater, std::string> build_updater(AccessLock& access, const UpdateServices& services) {
  // The portal address, channel and public key come from the account's settings, not from the
  // packaged defaults.
  auto config = updater_connection_settings(access);
  if (!config) return std::unexpected(config.error());
  auto endpoint = parse_url(update_endpoint_text(config->portal_url, config->update_channel));
  if (!endpoint) return std::unexpected(text(kInvalidUpdateAddress));

  UpdaterPlatform platform;
  platform.http = services.http;
  platform.installer = services.installer;
  platform.end_process = services.end_process;
  platform.current_version = services.current_version;
  UpdaterBuilder builder(services.packaged, std::move(platform));
  // The account's key replaces the packaged one and its single endpoint replaces the packaged
  // list; the packaged settings still supply the install mode, the signed-version rule and the
  // transport rule.
  builder.pubkey(config->update_public_key).timeout(services.request_timeout);
  if (auto set = builder.endpoints({std::move(*endpoint)}); !set) return std::unexpected(set.error());
  if (auto set = builder.header(text(kUpdateHeaderName), text(kUpdateHeaderValue)); !set) {
    return std::unexpected(set.error());
  }
  return builder.build();
}

std::string update_info_json(const UpdateInfo& info) {
  Json answer = Json::object();
  answer["currentVersion"] = info.current_version;
  if (info.version) {
    // A release without notes writes "notes": null; without a release the key is left out.
    answer["notes"] = info.notes ? Json(*info.notes) : Json(nullptr);
    answer["version"] = *info.version;
  } else {
    answer["version"] = nullptr;
  }
  return write_json(answer);
}

std::expected<UpdateInfo, std::string> check_update(AccessLock& access, const UpdateServices& services) {
  auto updater = build_updater(access, services);
  if (!updater) return std::unexpected(updater.error());
  auto release = updater->check();
  // Every failure of check() becomes the one user text, and its detail is dropped; build errors
  // pass through as they are.
  if (!release) return std::unexpected(text(kCheckFailed));
  UpdateInfo info{.current_version = services.current_version, .version = std::nullopt, .notes = std::nullopt};
  if (*release) {
    info.version = (*release)->version;
    info.notes = (*release)->notes;
  }
  return info;
}

std::string unix_nanoseconds_text(const EpochTime& time) {
  // With zero seconds the nanoseconds stand alone: {0, 5} gives "5". Otherwise they are padded to
  // nine digits: {1, 5} gives "1" + "00000000" + "5" = "1000000005". The padding needs nanoseconds
  // below 1,000,000,000.
  if (time.seconds == 0) return std::to_string(time.nanoseconds);
  std::string nanos = std::to_string(time.nanoseconds);
  return std::to_string(time.seconds) + std::string(9 - nanos.size(), '0') + nanos;
}

std::string backup_file_name(std::string_view nanosecond_count) {
  return "before-update-" + std::string(nanosecond_count) + ".sqlite3";
}

std::expected<void, DbError> vacuum_into(Connection& connection, const std::string& path) {
  // The path is bound as parameter ?1 rather than pasted into the SQL text.
  auto done = connection.execute("VACUUM INTO ?1", path);
  if (!done) return std::unexpected(std::move(done.error()));
  return {};
}

std::expected<std::string, DbError> read_integrity_check(Connection& connection) {
  auto row = connection.one_row("PRAGMA integrity_check");
  if (!row) return std::unexpected(std::move(row.error()));
  // Only the first row's first column is read; a database that passes answers the single text
  // "ok".
  return row->text(0);
}

std::expected<std::filesystem::path, std::string> backup_workspace(AccessLock& access, Store& store,
                                                                   const UpdateServices& services) {
  // The account lock is taken first, then the store lock, and both stay held through the copy and
  // its check.
  auto account = access.lock();
  if (!account) return std::unexpected(text(kAccountServiceUnavailable));
  if (auto signed_in = require_signed_in(**account); !signed_in) return std::unexpected(signed_in.error());
  auto connection = store.lock();
  if (!connection) return std::unexpected(text(kCannotBackUpWorkspace));

  // An empty data_folder function is refused rather than called.
  if (!services.data_folder) return std::unexpected("The data folder is not known.");
  auto data_folder = services.data_folder();
  if (!data_folder) return std::unexpected(data_folder.error());
  const std::filesystem::path folder = *data_folder / kBackupFolderName;
  // A link planted in the folder's place would carry the copy of the workspace somewhere else.
  if (is_link(folder) || !create_private_folders(folder)) return std::unexpected(text(kCannotCreateBackupFolder));
  // The injected clock is used when set, otherwise the system clock; the file name then differs
  // for each nanosecond count.
  auto now = services.clock ? services.clock() : system_epoch_time();
  if (!now) return std::unexpected(now.error());
  const std::filesystem::path path = folder / backup_file_name(unix_nanoseconds_text(*now));

  // The file is created private and empty before VACUUM INTO writes it; a failure of either step
  // stops the update before any install.
  if (!prepare_private_file(path)) return std::unexpected(text(kBackupFailed));
  if (!vacuum_into(**connection, path.string())) return std::unexpected(text(kBackupFailed));

  // A separate connection reads the copy as a later restore would, not through the live one's cache.
  auto copy = Connection::open(path.string());
  if (!copy) return std::unexpected(text(kCannotVerifyBackup));
  auto verdict = read_integrity_check(*copy);
  if (!verdict) return std::unexpected(text(kCannotVerifyBackup));
  // Any verdict other than the exact text "ok" counts as damage.
  if (*verdict != "ok") return std::unexpected(text(kBackupNotIntact));
  return path;
  // The copy's connection closes first, then the Store lock, then the AccessStore lock (reverse order
  // of declaration).
}

std::expected<void, std::string> install_update(AccessLock& access, Store& store, std::atomic<bool>& in_progress,
                                                const UpdateServices& services, std::string_view version) {
  // exchange sets the flag and answers its old value, so of two overlapping calls only the first
  // goes on.
  if (in_progress.exchange(true)) return std::unexpected(text(kUpdateAlreadyRunning));
  // From here every way out clears the flag, an unexpected exception included; a started installer
  // ends the process before this runs.
  struct ClearFlag {
    std::atomic<bool>& flag;
    ~ClearFlag() { flag.store(false); }
  } clear_flag{in_progress};

  auto updater = build_updater(access, services);
  if (!updater) return std::unexpected(updater.error());
  // The release is fetched again rather than taken from an earlier check.
  auto release = updater->check();
  if (!release) return std::unexpected(text(kCannotVerifyUpdate));
  if (!*release) return std::unexpected(text(kNoUpdate));
  // The offered version must equal, text for text, the one the caller agreed to install; a server
  // that now offers another one stops the installation.
  if ((*release)->version != version) return std::unexpected(text(kReleaseChanged));
  // Checked here regardless of allow_insecure_transport, unlike the check inside download().
  if ((*release)->download_url.scheme != "https") return std::unexpected(text(kDownloadsMustUseHttps));
  auto bytes = updater->download(**release);
  if (!bytes) return std::unexpected(text(kDownloadFailed));
  // The backup runs only after the download verified, and the installer starts only after the
  // backup passed; a failed backup returns its own text.
  if (auto backup = backup_workspace(access, store, services); !backup) return std::unexpected(backup.error());
  if (auto installed = updater->install(*bytes); !installed) return std::unexpected(text(kInstallerDidNotStart));
  return {};
}

}  // namespace quillon
