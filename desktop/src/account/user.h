// The account record (id, name, e-mail, picture) with its compact and settings-file JSON forms.
// Never writes an absent picture as null, and never accepts a record without id, name and e-mail.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "common/json.h"

namespace quillon {

struct User {
  std::string id;
  std::string name;
  std::string email;
  std::optional<std::string> picture;

  bool operator==(const User&) const = default;
};

// Appends {"id":…,"name":…,"email":…[,"picture":…]} without white space.
void serialize_user(const User& user, std::string& out);
std::string serialize_user(const User& user);
// The same object laid out for the settings file: keys at `indent` + 2 spaces, the closing brace
// at `indent` spaces; the opening brace is written where the caller stands.
void serialize_user_pretty(const User& user, std::string& out, int indent);

// An object (id, name, email strings required; picture a string, null or missing; other keys
// ignored) or an array of three or four strings. The JSON reader's message otherwise.
std::expected<User, std::string> read_user_value(const Json& value);
// The same rules on JSON text, where a key given twice is also refused.
std::expected<User, std::string> deserialize_user(std::string_view text);
// The same rules on the next value of a larger text.
std::expected<User, std::string> pull_user(JsonPullReader& reader);

}  // namespace quillon
