// The one JSON reader and writer of the program: parsing with positioned messages, compact writing,
// value descriptions and the messages of typed record readers. Every module reads and writes JSON here.
// Must never throw, never recurse past kJsonNestingLimit, and never let nlohmann's own parse/dump decide a message.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace quillon {

using Json = nlohmann::json;

// Arrays and objects nested deeper than this fail with "recursion limit exceeded".
inline constexpr int kJsonNestingLimit = 128;

// Parses one JSON text into a value: objects hold each key once (the last duplicate wins) in ascending
// byte order; non-negative integers are unsigned, negative ones signed, the rest doubles. Failures read
// like "expected value at line 1 column 3": line from 1, column = byte column of the offending character
// (or of the last character read, at the end of the text), 0 for empty input.
std::expected<Json, std::string> parse_json(std::string_view text);

// Compact JSON text: generic objects in ascending key order, integers as integers, floats in their
// shortest round-trip form (always with a fraction or exponent), non-finite floats as null.
std::string write_json(const Json& value);
void append_json(std::string& out, const Json& value);
// Two-space indented form of the same value (files meant to be read by people).
std::string write_json_pretty(const Json& value);

// Appends `s` as a JSON string: \" \\ \b \f \n \r \t, other controls as \u00xx (lower case),
// everything else (slash, DEL, well-formed non-ASCII) as it is; a byte that is not part of a
// well-formed UTF-8 character as U+FFFD, so the result is always valid JSON.
void append_json_string(std::string& out, std::string_view s);
// For a JSON string whose opening quote stands at text[pos]: the position after its closing quote when
// it is written exactly as append_json_string writes it (so it can be copied through unchanged), else npos.
std::size_t end_of_written_json_string(std::string_view text, std::size_t pos);

// Shortest decimal text that reads back to `value`, with ".0" added when it would look like an integer.
std::string format_json_float(double value);

// What a value is, for "invalid type" messages: null, boolean `true`, integer `5`,
// floating point `2.5`, string "text" (a long text shortened as shorten_echoed_value does), sequence, map.
std::string describe_json_value(const Json& value);

// The messages of typed reads, exactly as callers pass them on.
// `found` is already a description (as describe_json_value gives).
std::string invalid_type_message_text(std::string_view found, std::string_view expected);
std::string invalid_type_message(const Json& found, std::string_view expected);
std::string invalid_length_message(std::size_t length, std::string_view expected);
std::string missing_field_message(std::string_view field);
std::string duplicate_field_message(std::string_view field);
// "unknown variant `x`, expected one of `A`, `B`" (or "expected `A`" / "there are no variants"); a long
// `x` is shortened as shorten_echoed_value does.
std::string unknown_variant_message(std::string_view variant, std::initializer_list<std::string_view> expected);

// A text field: a JSON string, else "invalid type: ..., expected a string".
std::expected<std::string, std::string> read_json_text(const Json& value);

// The texts with which a command answers a malformed argument.
std::string invalid_args_message(std::string_view key, std::string_view command, std::string_view message);
std::string missing_args_key_message(std::string_view command, std::string_view key);
std::string bytes_payload_message(std::string_view command, std::string_view key);

// Reads a JSON text token by token in text order, so a record reader can see every member as it stands
// (duplicates included). Every failure message already ends with " at line L column C". After a
// failure the reader must not be used further.
class JsonPullReader {
 public:
  enum class Kind { kNull, kBoolean, kNumber, kString, kArray, kObject };

  explicit JsonPullReader(std::string_view text) : text_(text) {}

  // Skips white space and tells what the next value is, without consuming it.
  // At the end of the text: "EOF while parsing a value"; on any other character: "expected value".
  std::expected<Kind, std::string> peek_value();

  // Consumes "[" (after peek_value said kArray); counts towards the nesting limit.
  std::expected<void, std::string> begin_array();
  // Before each element: true when another element follows, false when "]" was consumed.
  // `first` is true before the first element.
  std::expected<bool, std::string> next_element(bool first);

  // Consumes "{" (after peek_value said kObject).
  std::expected<void, std::string> begin_object();
  // Reads the next key and its ":"; nullopt when "}" was consumed.
  std::expected<std::optional<std::string>, std::string> next_key(bool first);

  // Reads a string value (after peek_value said kString).
  std::expected<std::string, std::string> read_string();
  // Reads any value into a generic JSON value.
  std::expected<Json, std::string> read_value();
  // Reads and drops any value; it must still be well-formed.
  std::expected<void, std::string> skip_value();

  // Only white space may remain: else "trailing characters".
  std::expected<void, std::string> finish();

  // For an array read element by element when the reader wants no more elements: "]" must follow
  // (else "trailing comma" when only a comma stands before "]", else "trailing characters").
  std::expected<void, std::string> end_array_early();

  // `message` with the position of the last character read appended.
  std::string error_here(std::string_view message) const;

 private:
  friend class JsonParserCore;
  std::string_view text_;
  std::size_t pos_ = 0;
  int depth_ = 0;
};

// Pulls an object's members after peek_value said kObject: `field`(key) names the member's index (nullopt:
// the member is skipped), a key seen twice is refused, and `take`(index, value) stores each value, its
// failure reported at the reader's position. Answers which of the N members were present.
template <std::size_t N, class Field, class Take>
std::expected<std::array<bool, N>, std::string> pull_object_members(JsonPullReader& reader, Field field, Take take) {
  std::array<bool, N> seen{};
  if (auto begun = reader.begin_object(); !begun) return std::unexpected(begun.error());
  for (bool first = true;; first = false) {
    auto key = reader.next_key(first);
    if (!key) return std::unexpected(key.error());
    if (!key->has_value()) break;
    std::optional<std::size_t> index = field(**key);
    if (!index) {
      if (auto skipped = reader.skip_value(); !skipped) return std::unexpected(skipped.error());
      continue;
    }
    if (seen[*index]) return std::unexpected(reader.error_here(duplicate_field_message(**key)));
    seen[*index] = true;
    auto value = reader.read_value();
    if (!value) return std::unexpected(value.error());
    if (auto taken = take(*index, *value); !taken) return std::unexpected(reader.error_here(taken.error()));
  }
  return seen;
}

// A structure that is read member by member when it is an object (`pull_object`), and otherwise read
// whole as a value and checked by `read_value` (its failure reported at the reader's position).
template <class T, class PullObject, class ReadValue>
std::expected<T, std::string> pull_structure(JsonPullReader& reader, PullObject pull_object, ReadValue read_value) {
  auto kind = reader.peek_value();
  if (!kind) return std::unexpected(kind.error());
  if (*kind == JsonPullReader::Kind::kObject) return pull_object(reader);
  auto value = reader.read_value();
  if (!value) return std::unexpected(value.error());
  std::expected<T, std::string> read = read_value(*value);
  if (!read) return std::unexpected(reader.error_here(read.error()));
  return read;
}

// A whole text that holds one value read by `pull` and nothing after it.
template <class Pull>
auto deserialize_whole(std::string_view text, Pull pull) -> decltype(pull(std::declval<JsonPullReader&>())) {
  JsonPullReader reader(text);
  auto read = pull(reader);
  if (!read) return read;
  if (auto done = reader.finish(); !done) return std::unexpected(done.error());
  return read;
}

}  // namespace quillon
