// Unicode text helpers shared by every field rule: white-space trimming, character counts, UTF-8 checks.
// Must never change the text it is given or depend on the locale; invalid UTF-8 never crashes it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quillon {

// The Unicode White_Space characters (tab, LF, VT, FF, CR, space, U+0085, U+00A0, U+1680,
// U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+3000) and nothing else.
bool is_white_space(char32_t c);

// The text without white space at either end; nothing inside is touched.
std::string_view trim_white_space(std::string_view text);

// True when any character of the text is white space.
bool contains_white_space(std::string_view text);

// True when the text is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool is_valid_utf8(std::string_view text);

// Number of Unicode scalar values; each byte of a malformed sequence counts as one character.
std::size_t count_characters(std::string_view text);

// A value from a request as a message echoes it: at most `limit` characters, cut between two characters
// and marked with "…" when cut, so that a huge value never makes a huge message.
inline constexpr std::size_t kEchoedValueLimit = 100;
std::string shorten_echoed_value(std::string_view text, std::size_t limit = kEchoedValueLimit);

// Number of UTF-8 bytes.
inline std::size_t count_bytes(std::string_view text) { return text.size(); }

// Decodes the character that starts at `pos`; a malformed byte decodes as U+FFFD of length 1.
struct DecodedChar {
  char32_t value;
  std::size_t length;
  bool valid;
};
DecodedChar decode_utf8_at(std::string_view text, std::size_t pos);

// Appends the UTF-8 form of a scalar value.
void append_utf8(std::string& out, char32_t c);

}  // namespace quillon
