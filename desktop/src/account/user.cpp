/*
 * Reads and writes User records as JSON, either as an object keyed id, name, email, picture or as
 * an array of positional values in that order. The Json-value path and the pulling path share
 * assign_member for each field and finish_object for the required-key check. A key's index in
 * kUserKeys is its field number throughout: 0–2 go through kRequired and 3 is the optional
 * picture. Writing walks the same key list and skips an absent picture; the compact and pretty
 * forms differ only in the text before each key and after its colon.
 */
#include "account/user.h"

#include <array>

namespace quillon {
namespace {

constexpr std::string_view kUserStruct = "struct User";
constexpr std::array<std::string_view, 4> kUserKeys = {"id", "name", "email", "picture"};
// Its order must match the first three entries of kUserKeys, since both are indexed by the same
// field number.
constexpr std::array<std::string User::*, 3> kRequired = {&User::id, &User::name, &User::email};

std::optional<std::size_t> user_field(std::string_view key) {
  for (std::size_t i = 0; i < kUserKeys.size(); ++i)
    if (key == kUserKeys[i]) return i;
  return std::nullopt;
}

// Stores one member's value; picture may also be null.
std::expected<void, std::string> assign_member(User& user, std::size_t field, const Json& value) {
  // Only picture accepts null; a null id, name or email falls through to read_json_text, which
  // reports it.
  if (field == 3 && value.is_null()) {
    user.picture.reset();
    return {};
  }
  auto text = read_json_text(value);
  if (!text) return std::unexpected(text.error());
  if (field == 3) user.picture = std::move(*text);
  else user.*kRequired[field] = std::move(*text);
  return {};
}

std::expected<User, std::string> read_user_array(const Json& value) {
  // Three elements leave picture empty and four set it; e.g. a 2- or 5-element array gets the
  // length message.
  if (value.size() < 3 || value.size() > 4)
    return std::unexpected(invalid_length_message(value.size(), "struct User with 4 elements"));
  User user;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (auto ok = assign_member(user, i, value[i]); !ok) return std::unexpected(ok.error());
  }
  return user;
}

std::expected<User, std::string> finish_object(User user, const std::array<bool, 4>& seen) {
  // Only the first three flags are checked, so an absent picture is allowed and stays empty.
  for (std::size_t i = 0; i < kRequired.size(); ++i) {
    if (!seen[i]) return std::unexpected(missing_field_message(kUserKeys[i]));
  }
  return user;
}

std::expected<User, std::string> pull_user_object(JsonPullReader& reader) {
  User user;
  auto seen = pull_object_members<kUserKeys.size()>(reader, user_field, [&](std::size_t field, const Json& value) {
    return assign_member(user, field, value);
  });
  if (!seen) return std::unexpected(seen.error());
  auto done = finish_object(std::move(user), *seen);
  // error_here adds the reader's current position to the missing-field text.
  if (!done) return std::unexpected(reader.error_here(done.error()));
  return done;
}

void write_members(const User& user, std::string& out, std::string_view before_key, std::string_view colon) {
  for (std::size_t i = 0; i < kUserKeys.size(); ++i) {
    // Index 0 (id) is always written, so the comma before every later key never follows a skipped
    // picture.
    const std::string* text = i < 3 ? &(user.*kRequired[i]) : (user.picture ? &*user.picture : nullptr);
    if (!text) continue;
    if (i) out.push_back(',');
    out += before_key;
    append_json_string(out, kUserKeys[i]);
    out += colon;
    append_json_string(out, *text);
  }
}

}  // namespace

void serialize_user(const User& user, std::string& out) {
  out.push_back('{');
  write_members(user, out, "", ":");
  out.push_back('}');
}

std::string serialize_user(const User& user) {
  std::string out;
  serialize_user(user, out);
  return out;
}

void serialize_user_pretty(const User& user, std::string& out, int indent) {
  out.push_back('{');
  // Each key starts on its own line at indent + 2 spaces; e.g. indent 2 gives "\n    \"id\":
  // \"u1\"", and the brace then closes on a new line at 2 spaces.
  write_members(user, out, "\n" + std::string(static_cast<std::size_t>(indent + 2), ' '), ": ");
  out.push_back('\n');
  out.append(static_cast<std::size_t>(indent), ' ');
  out.push_back('}');
}

std::expected<User, std::string> read_user_value(const Json& value) {
  if (value.is_array()) return read_user_array(value);
  if (!value.is_object()) return std::unexpected(invalid_type_message(value, kUserStruct));
  User user;
  std::array<bool, 4> seen{};
  // Keys outside the four known names are skipped, and their values are never read.
  for (const auto& [key, member] : value.items()) {
    auto field = user_field(key);
    if (!field) continue;
    seen[*field] = true;
    if (auto ok = assign_member(user, *field, member); !ok) return std::unexpected(ok.error());
  }
  return finish_object(std::move(user), seen);
}

std::expected<User, std::string> pull_user(JsonPullReader& reader) {
  return pull_structure<User>(reader, pull_user_object, read_user_value);
}

std::expected<User, std::string> deserialize_user(std::string_view text) { return deserialize_whole(text, pull_user); }

}  // namespace quillon
