/*
 * Maps the four connection settings to and from JSON through one ordered key table and a parallel
 * table of member pointers, so index i names the same field in readers, writers and ConfigField.
 * Reading starts from the build defaults and overwrites only the fields given, from an object by
 * key or from an array by position. validate_connection_settings is a separate step that no reader
 * here calls. pull_config hands both the streaming object reader and the parsed-value reader to
 * pull_structure.
 */
#include "account/config.h"

#include <array>

#include "common/url.h"

namespace quillon {
namespace {

// Position i is the array index, the ConfigField value and the output order, so reordering changes
// all three.
constexpr std::array<std::string_view, 4> kConfigKeys = {"portalUrl", "googleClientId", "updatePublicKey",
                                                         "updateChannel"};
// Type name placed in the wrong-type message.
constexpr std::string_view kConfigStruct = "struct Config";

// The fields in table order, so readers and writers share one list.
constexpr std::array<std::string Config::*, 4> kConfigMembers = {&Config::portal_url, &Config::google_client_id,
                                                                 &Config::update_public_key, &Config::update_channel};

// ConfigField's enumerators must stay in the order of kConfigMembers for this cast to reach the
// right member.
std::string& field_of(Config& config, ConfigField field) {
  return config.*kConfigMembers[static_cast<std::size_t>(field)];
}

// Index form for the writers; the index must be below four.
const std::string& field_of(const Config& config, std::size_t index) { return config.*kConfigMembers[index]; }

std::expected<Config, std::string> read_config_array(const Json& value) {
  if (value.size() > kConfigKeys.size())
    return std::unexpected(invalid_length_message(value.size(), "fewer elements in array"));
  Config config = default_connection_settings();
  for (std::size_t i = 0; i < value.size(); ++i) {
    auto text = read_json_text(value[i]);
    if (!text) return std::unexpected(text.error());
    field_of(config, static_cast<ConfigField>(i)) = std::move(*text);
  }
  return config;
}

// Keys identify_config_field does not know map to nothing; each known key's value must be a JSON
// string.
std::expected<Config, std::string> pull_config_object(JsonPullReader& reader) {
  Config config = default_connection_settings();
  auto seen = pull_object_members<kConfigKeys.size()>(
      reader,
      [](std::string_view key) -> std::optional<std::size_t> {
        auto field = identify_config_field(key);
        if (!field) return std::nullopt;
        return static_cast<std::size_t>(*field);
      },
      [&](std::size_t index, const Json& value) -> std::expected<void, std::string> {
        auto text = read_json_text(value);
        if (!text) return std::unexpected(text.error());
        field_of(config, static_cast<ConfigField>(index)) = std::move(*text);
        return {};
      });
  if (!seen) return std::unexpected(seen.error());
  return config;
}

}  // namespace

Config default_connection_settings() {
  return Config{std::string(kDefaultPortalUrl), std::string(kDefaultGoogleClientId),
                std::string(kDefaultUpdatePublicKey), std::string(kDefaultUpdateChannel)};
}

std::expected<void, std::string> validate_connection_settings(const Config& config) {
  auto url = parse_url(config.portal_url);
  if (!url) return std::unexpected(std::string(kInvalidPortalAddress));
  bool origin = url->scheme == "https" && url->host.has_value() && !url->host->empty() && url->username.empty() &&
                url->password.empty() && !url->opaque_path && url->path == "/" && !url->query.has_value() &&
                !url->fragment.has_value();
  if (!origin) return std::unexpected(std::string(kPortalNotAnOrigin));
  // Exact and case-sensitive, so "Stable" fails.
  if (config.update_channel != "stable" && config.update_channel != "beta")
    return std::unexpected(std::string(kInvalidUpdateChannel));
  const auto& id = config.google_client_id;
  // An empty client id passes; otherwise it needs the suffix and at most 250 bytes, e.g.
  // "abc.apps.googleusercontent.com" passes.
  if (!id.empty() && (id.size() < kGoogleClientIdSuffix.size() || id.size() > 250 || !id.ends_with(kGoogleClientIdSuffix)))
    return std::unexpected(std::string(kInvalidGoogleClientId));
  return {};
}

void serialize_config(const Config& config, std::string& out) {
  out.push_back('{');
  for (std::size_t i = 0; i < kConfigKeys.size(); ++i) {
    if (i) out.push_back(',');
    append_json_string(out, kConfigKeys[i]);
    out.push_back(':');
    append_json_string(out, field_of(config, i));
  }
  out.push_back('}');
}

std::string serialize_config(const Config& config) {
  std::string out;
  serialize_config(config, out);
  return out;
}

void serialize_config_pretty(const Config& config, std::string& out, int indent) {
  out += "{\n";
  for (std::size_t i = 0; i < kConfigKeys.size(); ++i) {
    out.append(static_cast<std::size_t>(indent + 2), ' ');
    append_json_string(out, kConfigKeys[i]);
    out += ": ";
    append_json_string(out, field_of(config, i));
    // A comma follows every key but the last, each on its own line.
    out += i + 1 < kConfigKeys.size() ? ",\n" : "\n";
  }
  out.append(static_cast<std::size_t>(indent), ' ');
  out.push_back('}');
}

// Linear scan over the four keys; the index found is the ConfigField.
std::optional<ConfigField> identify_config_field(std::string_view key) {
  for (std::size_t i = 0; i < kConfigKeys.size(); ++i) {
    if (key == kConfigKeys[i]) return static_cast<ConfigField>(i);
  }
  return std::nullopt;
}

std::expected<Config, std::string> read_config_value(const Json& value) {
  // A parsed array follows the same positional rule as read_config_array.
  if (value.is_array()) return read_config_array(value);
  if (!value.is_object()) return std::unexpected(invalid_type_message(value, kConfigStruct));
  Config config = default_connection_settings();
  // Unknown keys are skipped; a known key with a non-string value fails the whole read.
  for (const auto& [key, member] : value.items()) {
    auto field = identify_config_field(key);
    if (!field) continue;
    auto text = read_json_text(member);
    if (!text) return std::unexpected(text.error());
    field_of(config, *field) = std::move(*text);
  }
  return config;
}

std::expected<Config, std::string> pull_config(JsonPullReader& reader) {
  return pull_structure<Config>(reader, pull_config_object, read_config_value);
}

std::expected<Config, std::string> deserialize_connection_settings(std::string_view text) {
  return deserialize_whole(text, pull_config);
}

}  // namespace quillon
