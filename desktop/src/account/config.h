// The connection settings (portal origin, Google client id, update key and channel): defaults,
// JSON forms and the one check every user of them runs first. Never validates while reading.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "common/json.h"

namespace quillon {

struct Config {
  std::string portal_url;         // "portalUrl"
  std::string google_client_id;   // "googleClientId"
  std::string update_public_key;  // "updatePublicKey"
  std::string update_channel;     // "updateChannel"

  bool operator==(const Config&) const = default;
};

// Deployment values of this build.
inline constexpr std::string_view kDefaultPortalUrl = "https://portal.quillonapp.example";
inline constexpr std::string_view kDefaultGoogleClientId =
    "000000000000-corvanequillonplaceholder0000001.apps.googleusercontent.com";
// Standard Base64 (no padding) of the minisign public-key file that verifies downloaded updates.
inline constexpr std::string_view kDefaultUpdatePublicKey =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXk6IDQzNzEwRjhCQkE0QzZGNjMKUldSamIweTZpdzl4UTM4VnBncHVzUUIv"
    "Mi9BQ0pGeVdXa05nb21TWmY4SzNFYkJtcG1oRDZEVUcK";
inline constexpr std::string_view kDefaultUpdateChannel = "stable";

// Every Google OAuth client id ends with this.
inline constexpr std::string_view kGoogleClientIdSuffix = ".apps.googleusercontent.com";

// The four messages of validate_connection_settings.
inline constexpr std::string_view kInvalidPortalAddress = "Enter a valid HTTPS portal address.";
inline constexpr std::string_view kPortalNotAnOrigin =
    "Use the portal's HTTPS origin, without a path, password, query, or fragment.";
inline constexpr std::string_view kInvalidUpdateChannel = "Choose stable or beta updates.";
inline constexpr std::string_view kInvalidGoogleClientId =
    "Enter a Google Desktop OAuth client ID, not an API key or client secret.";

Config default_connection_settings();

// Success, or the message of the first rule broken (portal address, channel, client id, in that order).
std::expected<void, std::string> validate_connection_settings(const Config& config);

// Compact JSON object, keys portalUrl, googleClientId, updatePublicKey, updateChannel in that order.
void serialize_config(const Config& config, std::string& out);
std::string serialize_config(const Config& config);
// The same object laid out for the settings file: keys at `indent` + 2 spaces, the closing brace
// at `indent` spaces; the opening brace is written where the caller stands.
void serialize_config_pretty(const Config& config, std::string& out, int indent);

enum class ConfigField { kPortalUrl, kGoogleClientId, kUpdatePublicKey, kUpdateChannel };
// The field a key names (exact, case-sensitive), or nothing for a key to skip.
std::optional<ConfigField> identify_config_field(std::string_view key);

// Reads Config from JSON text: an object (known keys must be strings, duplicates refused, unknown
// keys skipped, missing keys defaulted) or an array of up to four strings. The JSON reader's message.
std::expected<Config, std::string> deserialize_connection_settings(std::string_view text);
// The same rules on an already parsed value (duplicates are gone from a parsed value).
std::expected<Config, std::string> read_config_value(const Json& value);
// The same rules on the next value of a larger text (the settings file).
std::expected<Config, std::string> pull_config(JsonPullReader& reader);

}  // namespace quillon
