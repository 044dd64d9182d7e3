/*
 * Loads, migrates and saves the account settings file as a Saved record. Reading goes through a
 * pull reader. read_settings accepts either an object keyed by kSavedKeys or an array whose
 * positions follow the SavedField order, and read_field fills each field it finds over the
 * defaults. load_access_store adds the start-up steps on top: defaults for an unreadable path,
 * stripping a byte-order mark, making a new id, replacing retired values and setting the
 * onboarding flag. It then restores the session and writes the file back through
 * save_account_settings. kSavedKeys, SavedField and the serialize order must stay aligned, because
 * positions are cast between them.
 */
#include "account/access_store.h"

#include <array>
#include <sys/stat.h>

#include "common/base64.h"
#include "common/text.h"
#include "common/atomic_file.h"

namespace quillon {
namespace {

// Indexed by SavedField. identify_saved_field casts a position here to the enum, and the array
// form reads elements in this order, so adding or moving a key means changing the enum in step.
constexpr std::array<std::string_view, 13> kSavedKeys = {
    "config",  "installation_id", "owner",      "business_name",       "phone",
    "country", "business_type",   "address",    "onboarding_complete", "needs_onboarding",
    "local_user", "local_salt",   "local_password_hash"};
// Type name quoted in the error when the top-level value is neither an object nor an array.
constexpr std::string_view kSavedStruct = "struct Saved";
constexpr std::string_view kDefaultCountry = "Sri Lanka";

// Every default but the installation id, which needs the random source only when it is missing.
Saved defaults_without_id() {
  Saved saved;
  saved.config = default_connection_settings();
  saved.country = std::string(kDefaultCountry);
  return saved;
}

// This lookup and the two below split the fields by shape, and each returns nullptr for fields it
// does not own. read_field tries them flag first, then optional text, then plain text.
std::string* text_field(Saved& saved, SavedField field) {
  switch (field) {
    case SavedField::kInstallationId: return &saved.installation_id;
    case SavedField::kBusinessName: return &saved.business_name;
    case SavedField::kPhone: return &saved.phone;
    case SavedField::kCountry: return &saved.country;
    case SavedField::kBusinessType: return &saved.business_type;
    case SavedField::kAddress: return &saved.address;
    default: return nullptr;
  }
}

std::optional<std::string>* optional_text_field(Saved& saved, SavedField field) {
  switch (field) {
    case SavedField::kOwner: return &saved.owner;
    case SavedField::kLocalSalt: return &saved.local_salt;
    case SavedField::kLocalPasswordHash: return &saved.local_password_hash;
    default: return nullptr;
  }
}

bool* flag_field(Saved& saved, SavedField field) {
  switch (field) {
    case SavedField::kOnboardingComplete: return &saved.onboarding_complete;
    case SavedField::kNeedsOnboarding: return &saved.needs_onboarding;
    default: return nullptr;
  }
}

// Config and local_user have their own pull readers and consume their value directly. Every other
// field is first read whole as a JSON value and then checked against its shape.
std::expected<void, std::string> read_field(JsonPullReader& reader, SavedField field, Saved& saved) {
  if (field == SavedField::kConfig) {
    auto config = pull_config(reader);
    if (!config) return std::unexpected(config.error());
    saved.config = std::move(*config);
    return {};
  }
  if (field == SavedField::kLocalUser) {
    auto user = read_local_user(reader);
    if (!user) return std::unexpected(user.error());
    saved.local_user = std::move(*user);
    return {};
  }
  auto value = reader.read_value();
  if (!value) return std::unexpected(value.error());
  if (bool* flag = flag_field(saved, field)) {
    if (!value->is_boolean()) return std::unexpected(reader.error_here(invalid_type_message(*value, "a boolean")));
    *flag = value->get<bool>();
    return {};
  }
  // Only the three optional fields accept null, which clears them. A null for a plain text field
  // falls through to read_json_text like any other value.
  if (auto* optional = optional_text_field(saved, field); optional && value->is_null()) {
    optional->reset();
    return {};
  }
  auto text = read_json_text(*value);
  if (!text) return std::unexpected(reader.error_here(text.error()));
  // At this point the field is not config, local_user or a flag. So when it is not optional,
  // text_field returns a non-null pointer for one of the remaining six text fields.
  if (auto* optional = optional_text_field(saved, field)) *optional = std::move(*text);
  else *text_field(saved, field) = std::move(*text);
  return {};
}

// has_installation_id tells a stored id apart from the empty default. The caller fills a missing
// id from the random source only after the read succeeds.
struct ReadSettings {
  Saved saved;
  bool has_installation_id = false;
};

std::expected<ReadSettings, std::string> read_settings(std::string_view text) {
  JsonPullReader reader(text);
  ReadSettings read{defaults_without_id(), false};
  auto kind = reader.peek_value();
  if (!kind) return std::unexpected(kind.error());
  if (*kind == JsonPullReader::Kind::kObject) {
    // One flag per SavedField, so a repeated known key fails the read instead of letting the later
    // value win. Unknown keys are skipped without being tracked, so they may repeat.
    std::array<bool, kSavedKeys.size()> seen{};
    if (auto begun = reader.begin_object(); !begun) return std::unexpected(begun.error());
    for (bool first = true;; first = false) {
      auto key = reader.next_key(first);
      if (!key) return std::unexpected(key.error());
      if (!key->has_value()) break;
      auto field = identify_saved_field(**key);
      if (!field) {
        if (auto skipped = reader.skip_value(); !skipped) return std::unexpected(skipped.error());
        continue;
      }
      auto index = static_cast<std::size_t>(*field);
      if (seen[index]) return std::unexpected(reader.error_here(duplicate_field_message(**key)));
      seen[index] = true;
      if (auto ok = read_field(reader, *field, read.saved); !ok) return std::unexpected(ok.error());
    }
    read.has_installation_id = seen[static_cast<std::size_t>(SavedField::kInstallationId)];
  } else if (*kind == JsonPullReader::Kind::kArray) {
    if (auto begun = reader.begin_array(); !begun) return std::unexpected(begun.error());
    std::size_t count = 0;
    for (; count < kSavedKeys.size(); ++count) {
      auto more = reader.next_element(count == 0);
      if (!more) return std::unexpected(more.error());
      if (!*more) break;
      if (auto ok = read_field(reader, static_cast<SavedField>(count), read.saved); !ok)
        return std::unexpected(ok.error());
    }
    // After 13 elements the loop stops without reaching the closing bracket, so end_array_early is
    // asked to close the array itself.
    if (count == kSavedKeys.size()) {
      if (auto closed = reader.end_array_early(); !closed) return std::unexpected(closed.error());
    }
    // The id is at position 1, so it counts as present once at least two elements were read. For
    // [cfg] alone, count is 1 and a new id is made later.
    read.has_installation_id = count > static_cast<std::size_t>(SavedField::kInstallationId);
  } else {
    // Any other top-level value is read only so the error message can name its type.
    auto value = reader.read_value();
    if (!value) return std::unexpected(value.error());
    return std::unexpected(reader.error_here(invalid_type_message(*value, kSavedStruct)));
  }
  // finish is the last check. A failure there discards everything read so far.
  if (auto done = reader.finish(); !done) return std::unexpected(done.error());
  return read;
}

void write_text_entry(std::string& out, std::string_view key, std::string_view value) {
  out += "  ";
  append_json_string(out, key);
  out += ": ";
  append_json_string(out, value);
  out += ",\n";
}

// last drops the trailing comma. Only local_password_hash, the final key, passes true.
void write_optional_entry(std::string& out, std::string_view key, const std::optional<std::string>& value,
                          bool last = false) {
  out += "  ";
  append_json_string(out, key);
  out += ": ";
  if (value) append_json_string(out, *value);
  else out += "null";
  out += last ? "\n" : ",\n";
}

// Always ends with a comma, so it is never used for the final key.
void write_flag_entry(std::string& out, std::string_view key, bool value) {
  out += "  ";
  append_json_string(out, key);
  out += value ? ": true,\n" : ": false,\n";
}

bool is_blank(std::string_view text) { return trim_white_space(text).empty(); }

// Values written by older builds give way to today's defaults; a blank portal address stays blank.
void replace_retired_values(Config& config) {
  // Client id and update key are also reset when blank, which the portal URL is not.
  const Config defaults = default_connection_settings();
  if (is_blank(config.google_client_id) || config.google_client_id == kRetiredGoogleClientId)
    config.google_client_id = defaults.google_client_id;
  if (config.portal_url == kRetiredPortalUrl) config.portal_url = defaults.portal_url;
  if (is_blank(config.update_public_key) || config.update_public_key == kRetiredUpdatePublicKey)
    config.update_public_key = defaults.update_public_key;
}

}  // namespace

std::expected<std::string, std::string> new_installation_id(Random& random) {
  auto bytes = random.bytes(32);
  if (!bytes) return std::unexpected(bytes.error());
  return base64url_encode(*bytes);
}

std::expected<Saved, std::string> default_account_settings(Random& random) {
  Saved saved = defaults_without_id();
  auto id = new_installation_id(random);
  if (!id) return std::unexpected(id.error());
  saved.installation_id = std::move(*id);
  return saved;
}

// Exact byte comparison, so "Owner" or a key with extra spaces is skipped as unknown.
std::optional<SavedField> identify_saved_field(std::string_view key) {
  for (std::size_t i = 0; i < kSavedKeys.size(); ++i)
    if (key == kSavedKeys[i]) return static_cast<SavedField>(i);
  return std::nullopt;
}

std::expected<std::optional<User>, std::string> read_local_user(JsonPullReader& reader) {
  auto kind = reader.peek_value();
  if (!kind) return std::unexpected(kind.error());
  // A null is consumed with read_value so the reader moves past it. Anything else goes to
  // pull_user and fails the whole read if it is not a valid user.
  if (*kind == JsonPullReader::Kind::kNull) {
    auto value = reader.read_value();
    if (!value) return std::unexpected(value.error());
    return std::optional<User>();
  }
  auto user = pull_user(reader);
  if (!user) return std::unexpected(user.error());
  return std::optional<User>(std::move(*user));
}

// Same reading as load_access_store, but it returns the reader's detailed message. It does not
// strip a byte-order mark, apply migrations or save.
std::expected<Saved, std::string> deserialize_account_settings(std::string_view text, Random& random) {
  auto read = read_settings(text);
  if (!read) return std::unexpected(read.error());
  if (!read->has_installation_id) {
    auto id = new_installation_id(random);
    if (!id) return std::unexpected(id.error());
    read->saved.installation_id = std::move(*id);
  }
  return std::move(read->saved);
}

std::string serialize_account_settings(const Saved& s) {
  // Keys appear in kSavedKeys order. config and local_user are nested at indent 2 by their own
  // pretty writers.
  std::string out = "{\n  \"config\": ";
  serialize_config_pretty(s.config, out, 2);
  out += ",\n";
  write_text_entry(out, "installation_id", s.installation_id);
  write_optional_entry(out, "owner", s.owner);
  write_text_entry(out, "business_name", s.business_name);
  write_text_entry(out, "phone", s.phone);
  write_text_entry(out, "country", s.country);
  write_text_entry(out, "business_type", s.business_type);
  write_text_entry(out, "address", s.address);
  write_flag_entry(out, "onboarding_complete", s.onboarding_complete);
  write_flag_entry(out, "needs_onboarding", s.needs_onboarding);
  out += "  \"local_user\": ";
  if (s.local_user) serialize_user_pretty(*s.local_user, out, 2);
  else out += "null";
  out += ",\n";
  write_optional_entry(out, "local_salt", s.local_salt);
  write_optional_entry(out, "local_password_hash", s.local_password_hash, true);
  out += "}";
  return out;
}

// replace_extension swaps only the last extension: "account-settings.json" with "tmp" gives
// "account-settings.tmp".
std::filesystem::path settings_sibling_path(const std::filesystem::path& settings_path, std::string_view extension) {
  auto path = settings_path;
  path.replace_extension(std::filesystem::path(std::string(extension)));
  return path;
}

std::expected<AccessStore, std::string> load_access_store(const std::filesystem::path& settings_path, Random& random,
                                                          const RestoreSession& restore_session) {
  Saved settings;
  struct stat st {};
  // Any stat failure, not only a missing file, leads to fresh defaults with a new id. The save at
  // the end then writes them to the path.
  if (::stat(settings_path.c_str(), &st) != 0) {
    auto defaults = default_account_settings(random);
    if (!defaults) return std::unexpected(std::string(kCannotMakeInstallationId));
    settings = std::move(*defaults);
  } else {
    auto bytes = read_whole_file(settings_path);
    // Read and parse failures collapse into fixed messages, and the parser's own detail is dropped
    // here.
    if (!bytes) return std::unexpected(std::string(kCannotReadSettings));
    std::string_view text = *bytes;
    // Skips a three-byte UTF-8 byte-order mark so the reader sees the JSON from its first byte.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    auto read = read_settings(text);
    if (!read) return std::unexpected(std::string(kSettingsDamaged));
    settings = std::move(read->saved);
    if (!read->has_installation_id) {
      auto id = new_installation_id(random);
      if (!id) return std::unexpected(std::string(kCannotMakeInstallationId));
      settings.installation_id = std::move(*id);
    }
  }

  replace_retired_values(settings.config);
  // Migration: an owner plus a non-blank business name marks onboarding as done, unless onboarding
  // is still required. This step never clears the flag.
  if (settings.owner.has_value() && !is_blank(settings.business_name) && !settings.needs_onboarding)
    settings.onboarding_complete = true;

  AccessStore store;
  store.settings_path = settings_path;
  store.settings = std::move(settings);

  // The remembered sign-in comes back here, before the save, so a rewrite it needs is part of this start.
  if (restore_session) restore_session(store);

  // The file is rewritten on every start, so defaults, a new id and migrations all reach disk. A
  // failed save fails the whole load even though the store was already built.
  if (auto saved = save_account_settings(store); !saved) return std::unexpected(saved.error());
  return store;
}

std::expected<void, std::string> save_account_settings(const AccessStore& store) {
  auto temp = settings_sibling_path(store.settings_path, "tmp");
  auto saved = replace_file_atomically(store.settings_path, temp, serialize_account_settings(store.settings));
  if (saved) return {};
  // Only a failure at the replace stage gets the "cannot finish" message. Every other stage
  // reports the plain save failure.
  return std::unexpected(std::string(saved.error().stage == SaveStage::kReplace ? kCannotFinishSavingSettings
                                                                                : kCannotSaveSettings));
}

}  // namespace quillon
