/*
 * Decodes UTF-8 one character at a time and builds white-space trimming, character counting,
 * validation, shortening and encoding on that decoder. decode_utf8_at is the shared step: each
 * malformed byte becomes a one-byte U+FFFD marked invalid, so every loop that advances by its
 * length moves forward at least one byte and ends at the text's end.
 */
#include "common/text.h"

namespace quillon {

bool is_white_space(char32_t c) {
  switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20:
    case 0x85: case 0xA0: case 0x1680:
    case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

// Precondition: pos < text.size(). Lead bytes C0, C1 and F5..FF are refused at once. Example: C3
// A9 gives (0x03 << 6) | 0x29 = 0xE9 with length 2.
DecodedChar decode_utf8_at(std::string_view text, std::size_t pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char b0 = byte(pos);
  if (b0 < 0x80) return {b0, 1, true};
  std::size_t length = 0;
  char32_t value = 0;
  char32_t minimum = 0;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2; value = b0 & 0x1F; minimum = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3; value = b0 & 0x0F; minimum = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4; value = b0 & 0x07; minimum = 0x10000;
  } else {
    return {0xFFFD, 1, false};
  }
  // A sequence cut short by the end of the text gives a one-byte replacement instead of reading
  // beyond the end.
  if (text.size() - pos < length) return {0xFFFD, 1, false};
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char b = byte(pos + i);
    if ((b & 0xC0) != 0x80) return {0xFFFD, 1, false};
    value = (value << 6) | (b & 0x3F);
  }
  // Overlong forms (E0 80 80 decodes to 0, below the 0x800 minimum), surrogates and values past
  // U+10FFFF all count as malformed.
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return {0xFFFD, 1, false};
  }
  return {value, length, true};
}

namespace {

// Length of the white-space character that ends just before `end`, or 0.
std::size_t white_space_suffix(std::string_view text, std::size_t end) {
  // Nothing precedes position 0, so there is no suffix to trim.
  if (end == 0) return 0;
  const unsigned char last = static_cast<unsigned char>(text[end - 1]);
  if (last < 0x80) return is_white_space(last) ? 1 : 0;
  // Walk back over continuation bytes to the start of the last character (at most 4 bytes).
  std::size_t start = end - 1;
  while (start > 0 && end - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  // The decoded character must end exactly at `end`; if the trailing bytes do not form one whole
  // white-space character, nothing is trimmed.
  const DecodedChar d = decode_utf8_at(text, start);
  if (d.valid && start + d.length == end && is_white_space(d.value)) return d.length;
  return 0;
}

}  // namespace

std::string_view trim_white_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const DecodedChar d = decode_utf8_at(text, begin);
    if (!d.valid || !is_white_space(d.value)) break;
    begin += d.length;
  }
  std::size_t end = text.size();
  while (end > begin) {
    const std::size_t n = white_space_suffix(text, end);
    // The suffix may not reach back into the prefix already skipped, so begin <= end always holds
    // for substr.
    if (n == 0 || end - n < begin) break;
    end -= n;
  }
  return text.substr(begin, end - begin);
}

bool contains_white_space(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const DecodedChar d = decode_utf8_at(text, i);
    if (d.valid && is_white_space(d.value)) return true;
    i += d.length;
  }
  return false;
}

bool is_valid_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    // ASCII bytes skip the decoder; every other byte must start a well-formed sequence.
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    const DecodedChar d = decode_utf8_at(text, i);
    if (!d.valid) return false;
    i += d.length;
  }
  return true;
}

namespace {

// Where the character that starts at `pos` ends (a malformed byte is a character of its own).
std::size_t next_character(std::string_view text, std::size_t pos) {
  // ASCII steps one byte; otherwise the decoder's length is used, which is 1 for a malformed byte.
  return pos + (static_cast<unsigned char>(text[pos]) < 0x80 ? 1 : decode_utf8_at(text, pos).length);
}

}  // namespace

std::size_t count_characters(std::string_view text) {
  std::size_t count = 0;
  // Example: "a" followed by a lone byte C3 counts 2; "é" as C3 A9 counts 1.
  for (std::size_t i = 0; i < text.size(); i = next_character(text, i)) ++count;
  return count;
}

std::string shorten_echoed_value(std::string_view text, std::size_t limit) {
  std::size_t end = 0;
  // At most `limit` characters are stepped over and `end` always falls on a character boundary.
  // Example: limit 3 on "abcdef" gives "abc…", while "abc" reaches the end and comes back whole.
  for (std::size_t count = 0; end < text.size() && count < limit; ++count) end = next_character(text, end);
  if (end == text.size()) return std::string(text);
  std::string out(text.substr(0, end));
  out.append("\u2026");
  return out;
}

// The byte count follows the value's range; e.g. U+20AC is below 0x10000 and becomes E2 82 AC.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace quillon
