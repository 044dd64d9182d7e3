// The account state of the running program and its settings file "account-settings.json":
// defaults, reading, start-up migrations and the atomic save. Never writes the signed-in user there.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "account/config.h"
#include "account/user.h"
#include "common/poison_lock.h"
#include "common/random.h"

namespace quillon {

// The persisted account settings, fields in the order they are written.
struct Saved {
  Config config;
  std::string installation_id;
  std::optional<std::string> owner;
  std::string business_name;
  std::string phone;
  std::string country;
  std::string business_type;
  std::string address;
  bool onboarding_complete = false;
  bool needs_onboarding = false;
  std::optional<User> local_user;
  std::optional<std::string> local_salt;
  std::optional<std::string> local_password_hash;

  bool operator==(const Saved&) const = default;
};

struct AccessStore {
  std::filesystem::path settings_path;  // fixed for the run; sibling files are derived from it
  Saved settings;
  std::optional<User> user;      // signed in during this run
  bool google_verified = false;  // a Google sign-in succeeded in this run; never stored
};

// The shared account state behind its one lock.
using AccessLock = PoisonLock<AccessStore>;

// Deployment values that older builds stored and that the load replaces by today's defaults.
inline constexpr std::string_view kRetiredPortalUrl = "https://dev-portal.quillonapp-devel.example";
inline constexpr std::string_view kRetiredGoogleClientId =
    "000000000000-corvanequillonretiredclientid001.apps.googleusercontent.com";
inline constexpr std::string_view kRetiredUpdatePublicKey =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXk6IEY3NjRCMDdGOEFDRjVGNTAKUldSUVg4K0tmN0JrOTBFSnIvdVZyeERCK2tp"
    "N2E2ZzN6VGFyY2VqZ0grckpOK0Y5UENkR0YrM0oK";

inline constexpr std::string_view kCannotReadSettings = "Cannot read account settings.";
inline constexpr std::string_view kSettingsDamaged =
    "Account settings are damaged. Restore the account settings file from backup.";
inline constexpr std::string_view kCannotSaveSettings = "Cannot save account settings.";
inline constexpr std::string_view kCannotFinishSavingSettings = "Cannot finish saving account settings.";
inline constexpr std::string_view kCannotMakeInstallationId = "Cannot create an installation id.";

// 32 random bytes as URL-safe Base64 without padding (43 characters).
std::expected<std::string, std::string> new_installation_id(Random& random);

// The defaults of every key, with a new installation id.
std::expected<Saved, std::string> default_account_settings(Random& random);

enum class SavedField {
  kConfig, kInstallationId, kOwner, kBusinessName, kPhone, kCountry, kBusinessType, kAddress,
  kOnboardingComplete, kNeedsOnboarding, kLocalUser, kLocalSalt, kLocalPasswordHash
};
// The field a key of the file names (exact, case-sensitive), or nothing for a key to skip.
std::optional<SavedField> identify_saved_field(std::string_view key);

// Reads Saved from the file's bytes (without a byte-order mark): an object or an array of up to 13
// values. Missing keys take defaults; `random` is used only when installation_id is missing.
std::expected<Saved, std::string> deserialize_account_settings(std::string_view text, Random& random);
// local_user: null, or a user by the user record's rules.
std::expected<std::optional<User>, std::string> read_local_user(JsonPullReader& reader);

// The file's exact text: two-space indented, every key, nested objects laid out, no final line feed.
std::string serialize_account_settings(const Saved& settings);

// `settings_path` with its extension replaced ("tmp", "session.sqlite").
std::filesystem::path settings_sibling_path(const std::filesystem::path& settings_path, std::string_view extension);

// Called by the load once the store is built, to bring back a remembered sign-in. It may set `user`
// and must never fail the load.
using RestoreSession = std::function<void(AccessStore&)>;

// Builds the account state at start-up from "account-settings.json" (defaults when it is missing),
// applies the migrations, restores the remembered session and saves the file again.
std::expected<AccessStore, std::string> load_access_store(const std::filesystem::path& settings_path, Random& random,
                                                          const RestoreSession& restore_session = {});

// Writes the whole of `store.settings` to "account-settings.tmp", flushes it, renames it over the
// settings file and flushes the folder. Changes nothing in memory.
std::expected<void, std::string> save_account_settings(const AccessStore& store);

}  // namespace quillon
