/*
 * Turns JSON text into Json values, writes Json values back as text, and builds the error messages
 * that report mismatched values. All reading goes through JsonParserCore, a short-lived helper
 * that each JsonPullReader method builds over the reader. The helper keeps no state of its own and
 * advances the reader's pos_ and depth_, so progress carries from one pull call to the next.
 * parse_json and read_value parse a whole value recursively. begin_array/next_element and
 * begin_object/next_key let a caller walk a container one step at a time, and each container must
 * be closed to bring depth_ back down. Writing escapes strings through one byte table, and
 * end_of_written_json_string accepts only the string forms that escaping produces.
 */
#include "common/json.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "common/text.h"

namespace quillon {

// ---------------------------------------------------------------------------------------------
// Reading

class JsonParserCore {
 public:
  // The core holds a reference to the reader and a view of its text. Position and depth stay in
  // the reader, so any number of cores built over one reader share the same progress.
  explicit JsonParserCore(JsonPullReader& reader) : r_(reader), text_(reader.text_) {}

  // `examined` is how many bytes of the text the reader had looked at when it found the fault.
  std::string error_at(std::size_t examined, std::string_view message) const {
    if (examined > text_.size()) examined = text_.size();
    std::size_t line = 1;
    std::size_t line_start = 0;
    const char* data = text_.data();
    const char* end = data + examined;
    for (const char* p = data; p < end;) {
      // memchr searches only up to `examined`, so newlines after the fault never raise the line
      // count.
      const auto* newline = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
      if (newline == nullptr) break;
      ++line;
      line_start = static_cast<std::size_t>(newline - data) + 1;
      p = newline + 1;
    }
    std::string out(message);
    out.append(" at line ").append(std::to_string(line)).append(" column ").append(std::to_string(examined - line_start));
    return out;
  }

  std::unexpected<std::string> fail_at(std::size_t examined, std::string_view message) const {
    return std::unexpected(error_at(examined, message));
  }
  // A fault found on the character at the current position (or at the end of the text).
  std::unexpected<std::string> fail_here(std::string_view message) const {
    // Passing pos_ + 1 makes the column 1-based for the current character, so a fault on the first
    // byte of a line reports column 1.
    return fail_at(r_.pos_ < text_.size() ? r_.pos_ + 1 : text_.size(), message);
  }

  void skip_white_space() {
    std::size_t p = r_.pos_;
    const std::size_t n = text_.size();
    while (p < n) {
      const char c = text_[p];
      // Only the four whitespace bytes JSON allows are skipped; anything else, including a form
      // feed, stops the scan.
      if (c != ' ' && c != '\n' && c != '\t' && c != '\r') break;
      ++p;
    }
    r_.pos_ = p;
  }

  bool at_end() const { return r_.pos_ >= text_.size(); }
  // peek does no bounds check, so every caller tests at_end first.
  char peek() const { return text_[r_.pos_]; }

  std::expected<void, std::string> enter() {
    // The depth is raised before the test and lowered only when the matching `]` or `}` is
    // consumed. The error position is pos_, just past the opening bracket, so the reported column
    // points at that bracket.
    if (++r_.depth_ > kJsonNestingLimit) return fail_at(r_.pos_, "recursion limit exceeded");
    return {};
  }

  // Dispatches on the first byte after whitespace. Every branch overwrites `out`, which lets
  // parse_object parse into an existing member again when a key repeats.
  std::expected<void, std::string> parse_value(Json& out) {
    skip_white_space();
    if (at_end()) return fail_at(text_.size(), "EOF while parsing a value");
    switch (peek()) {
      case 'n':
        if (auto ok = parse_ident("null"); !ok) return ok;
        out = nullptr;
        return {};
      case 't':
        if (auto ok = parse_ident("true"); !ok) return ok;
        out = true;
        return {};
      case 'f':
        if (auto ok = parse_ident("false"); !ok) return ok;
        out = false;
        return {};
      case '"':
        ++r_.pos_;
        // Read straight into the value's own string.
        out = Json::value_t::string;
        return parse_string_body(*out.get_ptr<Json::string_t*>());
      case '[':
        return parse_array(out);
      case '{':
        return parse_object(out);
      default:
        if (peek() == '-' || (peek() >= '0' && peek() <= '9')) return parse_number(out);
        return fail_here("expected value");
    }
  }

  // Only the letters of the word are checked; whatever follows is judged by the caller. So `truex`
  // passes here and fails at the next `,`/`]` test, or in finish as trailing characters.
  std::expected<void, std::string> parse_ident(std::string_view word) {
    ++r_.pos_;  // the first letter was already matched
    for (std::size_t i = 1; i < word.size(); ++i) {
      if (at_end()) return fail_at(text_.size(), "EOF while parsing a value");
      if (peek() != word[i]) return fail_here("expected ident");
      ++r_.pos_;
    }
    return {};
  }

  static int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  std::expected<std::uint32_t, std::string> read_hex4() {
    std::uint32_t n = 0;
    for (int i = 0; i < 4; ++i) {
      if (at_end()) return fail_at(text_.size(), "EOF while parsing a string");
      const int v = hex_value(peek());
      if (v < 0) return fail_here("invalid escape");
      // Four digits build the value high nibble first: "00e9" gives 0xE9 and "D83D" gives 0xD83D.
      // Letters in either case are accepted.
      n = (n << 4) | static_cast<std::uint32_t>(v);
      ++r_.pos_;
    }
    return n;
  }

  // The bytes a string copies as they stand: printable ASCII but the quote and the backslash.
  static constexpr std::array<bool, 256> kPlainByte = [] {
    std::array<bool, 256> plain{};
    // Bytes 0x20 to 0x7F count as plain, DEL included, except the quote and the backslash. Every
    // byte at 0x80 or above stays false, so multi-byte characters are validated one by one.
    for (int c = 0x20; c < 0x80; ++c) plain[c] = c != '"' && c != '\\';
    return plain;
  }();

  // Whether none of the eight bytes is a control byte, a quote, a backslash or a non-ASCII byte.
  static bool all_plain(std::uint64_t word) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
    const auto has_zero_byte = [](std::uint64_t v) { return (v - kOnes) & ~v & kHigh; };
    // The first term flags any byte with the high bit set and the second any byte below 0x20. The
    // XORs turn a quote or backslash into a zero byte for has_zero_byte to find. A word that fails
    // is then rescanned byte by byte through kPlainByte.
    const std::uint64_t special = (word & kHigh) | ((word - kOnes * 0x20) & ~word & kHigh) |
                                  has_zero_byte(word ^ (kOnes * '"')) | has_zero_byte(word ^ (kOnes * '\\'));
    return special == 0;
  }

  // After the opening quote; consumes the closing quote.
  std::expected<void, std::string> parse_string_body(std::string& out) {
    const std::size_t n = text_.size();
    const char* data = text_.data();
    for (;;) {
      std::size_t p = r_.pos_;
      // Copy runs of plain ASCII in one go, found eight bytes at a time while they last.
      while (p + 8 <= n) {
        std::uint64_t word = 0;
        // memcpy reads the eight bytes without depending on their alignment.
        std::memcpy(&word, data + p, 8);
        if (!all_plain(word)) break;
        p += 8;
      }
      while (p < n && kPlainByte[static_cast<unsigned char>(data[p])]) ++p;
      // The run from pos_ to p is appended in one call, even when it is empty.
      out.append(data + r_.pos_, p - r_.pos_);
      r_.pos_ = p;
      if (p >= n) return fail_at(n, "EOF while parsing a string");
      const unsigned char c = static_cast<unsigned char>(data[p]);
      if (c == '"') {
        ++r_.pos_;
        return {};
      }
      if (c < 0x20) return fail_here("control character (\\u0000-\\u001F) found while parsing a string");
      if (c >= 0x80) {
        const std::size_t len = utf8_length_at(p);
        if (len == 0) return fail_here("invalid unicode code point");
        out.append(data + p, len);
        r_.pos_ = p + len;
        continue;
      }
      // Backslash.
      ++r_.pos_;
      if (at_end()) return fail_at(n, "EOF while parsing a string");
      const char e = peek();
      ++r_.pos_;
      switch (e) {
        case '"': out.push_back('"'); break;
        case '\\': out.push_back('\\'); break;
        case '/': out.push_back('/'); break;
        case 'b': out.push_back('\b'); break;
        case 'f': out.push_back('\f'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        case 'u': {
          auto first = read_hex4();
          if (!first) return std::unexpected(first.error());
          std::uint32_t cp = *first;
          // A value in DC00..DFFF is the second half of a surrogate pair and is refused when it
          // comes first.
          if (cp >= 0xDC00 && cp <= 0xDFFF) return fail_at(r_.pos_, "lone leading surrogate in hex escape");
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (at_end()) return fail_at(n, "unexpected end of hex escape");
            if (peek() != '\\') return fail_here("unexpected end of hex escape");
            ++r_.pos_;
            if (at_end()) return fail_at(n, "unexpected end of hex escape");
            if (peek() != 'u') return fail_here("unexpected end of hex escape");
            ++r_.pos_;
            auto second = read_hex4();
            if (!second) return std::unexpected(second.error());
            if (*second < 0xDC00 || *second > 0xDFFF) return fail_at(r_.pos_, "lone leading surrogate in hex escape");
            cp = 0x10000 + ((cp - 0xD800) << 10) + (*second - 0xDC00);
          }
          append_utf8(out, static_cast<char32_t>(cp));
          break;
        }
        default:
          // pos_ is already past the escape letter, so the reported column is that letter's.
          return fail_at(r_.pos_, "invalid escape");
      }
    }
  }

  // Length of the well-formed UTF-8 sequence at `p`, or 0.
  std::size_t utf8_length_at(std::size_t p) const {
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(text_[i]); };
    const unsigned char b0 = b(p);
    const std::size_t left = text_.size() - p;
    const auto cont = [&](std::size_t i) { return (b(i) & 0xC0) == 0x80; };
    // C0 and C1 are never accepted as lead bytes. `left` is checked before any continuation byte
    // is read, so a sequence cut off by the end of the text returns 0. C3 A9 returns 2.
    if (b0 >= 0xC2 && b0 <= 0xDF) return left >= 2 && cont(p + 1) ? 2 : 0;
    if (b0 >= 0xE0 && b0 <= 0xEF) {
      if (left < 3 || !cont(p + 1) || !cont(p + 2)) return 0;
      if (b0 == 0xE0 && b(p + 1) < 0xA0) return 0;   // overlong
      if (b0 == 0xED && b(p + 1) >= 0xA0) return 0;  // surrogate
      return 3;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
      if (left < 4 || !cont(p + 1) || !cont(p + 2) || !cont(p + 3)) return 0;
      if (b0 == 0xF0 && b(p + 1) < 0x90) return 0;   // overlong
      if (b0 == 0xF4 && b(p + 1) >= 0x90) return 0;  // past U+10FFFF
      return 4;
    }
    // Stray continuation bytes 80..BF, as well as C0, C1 and F5..FF, give 0.
    return 0;
  }

  static bool is_digit(char c) { return c >= '0' && c <= '9'; }

  // The grammar is checked during the scan, and the integer digits are also accumulated into a
  // 64-bit magnitude with an overflow flag. Text with no fraction, no exponent and no overflow
  // becomes an unsigned integer, or a signed one when negative. Everything else is converted by
  // from_chars over the whole text, sign included.
  std::expected<void, std::string> parse_number(Json& out) {
    const std::size_t start = r_.pos_;
    const std::size_t n = text_.size();
    bool negative = false;
    if (peek() == '-') {
      negative = true;
      ++r_.pos_;
    }
    if (at_end() || !is_digit(peek())) return fail_here("invalid number");
    std::uint64_t magnitude = 0;
    bool overflow = false;
    if (peek() == '0') {
      ++r_.pos_;
      // A leading zero may not be followed by another digit, so "01" and "-00" fail, while "0",
      // "0.5" and "0e1" pass.
      if (!at_end() && is_digit(peek())) return fail_here("invalid number");
    } else {
      while (!at_end() && is_digit(peek())) {
        const auto digit = static_cast<std::uint64_t>(peek() - '0');
        // Once the flag is set the magnitude keeps wrapping but is no longer used as an integer:
        // "18446744073709551616" (2^64) sets it and is read as a double.
        if (magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) overflow = true;
        magnitude = magnitude * 10 + digit;
        ++r_.pos_;
      }
    }
    bool is_float = false;
    if (!at_end() && peek() == '.') {
      is_float = true;
      ++r_.pos_;
      // The fraction and the exponent each need at least one digit, so "1." and "1e+" fail.
      if (at_end()) return fail_at(n, "EOF while parsing a value");
      if (!is_digit(peek())) return fail_here("invalid number");
      while (!at_end() && is_digit(peek())) ++r_.pos_;
    }
    if (!at_end() && (peek() == 'e' || peek() == 'E')) {
      is_float = true;
      ++r_.pos_;
      if (!at_end() && (peek() == '+' || peek() == '-')) ++r_.pos_;
      if (at_end()) return fail_at(n, "EOF while parsing a value");
      if (!is_digit(peek())) return fail_here("invalid number");
      while (!at_end() && is_digit(peek())) ++r_.pos_;
    }
    if (!is_float && !overflow) {
      if (!negative) {
        out = magnitude;
        return {};
      }
      // The negative range reaches 2^63: "-9223372036854775808" has magnitude 2^63 and becomes the
      // smallest int64, while anything larger in magnitude falls through to a double.
      if (magnitude != 0 && magnitude <= (std::uint64_t{1} << 63)) {
        // Subtracting from 0 in unsigned arithmetic gives the two's-complement bits, which the
        // cast turns into the negative value.
        out = static_cast<std::int64_t>(0 - magnitude);
        return {};
      }
      // "-0" has no integer form of its own; like other non-integers it becomes a double.
    }
    const char* first = text_.data() + start;
    const char* last = text_.data() + r_.pos_;
    double value = 0;
    const auto result = std::from_chars(first, last, value);
    // from_chars reports out of range both when the value is too large and when it is too small,
    // so magnitude_exponent decides which. "1e400" gives 401 and fails; "1e-400" gives -399 and
    // reads as zero.
    if (result.ec == std::errc::result_out_of_range) {
      if (magnitude_exponent(std::string_view(first, static_cast<std::size_t>(last - first))) > 0) {
        return fail_at(r_.pos_, "number out of range");
      }
      // The sign of the text is kept, so "-1e-400" reads as -0.0.
      value = negative ? -0.0 : 0.0;  // too small to represent: it reads as zero
    } else if (result.ec != std::errc() || result.ptr != last) {
      return fail_at(r_.pos_, "invalid number");
    }
    out = value;
    return {};
  }

  // Rough decimal exponent of a well-formed number text: > 0 means large, <= 0 means small.
  static long long magnitude_exponent(std::string_view t) {
    std::size_t i = 0;
    if (i < t.size() && t[i] == '-') ++i;
    long long integer_digits = 0;
    bool seen_nonzero = false;
    long long leading_fraction_zeros = 0;
    for (; i < t.size() && is_digit(t[i]); ++i) {
      if (t[i] != '0') seen_nonzero = true;
      if (seen_nonzero) ++integer_digits;
    }
    if (i < t.size() && t[i] == '.') {
      ++i;
      for (; i < t.size() && is_digit(t[i]); ++i) {
        if (!seen_nonzero) {
          if (t[i] == '0') {
            ++leading_fraction_zeros;
          } else {
            seen_nonzero = true;
          }
        }
      }
    }
    long long exponent = 0;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
      ++i;
      bool neg = false;
      if (i < t.size() && (t[i] == '+' || t[i] == '-')) neg = t[i++] == '-';
      for (; i < t.size() && is_digit(t[i]); ++i) {
        // Exponent digits stop being added once the value reaches a billion, so a very long
        // exponent cannot overflow the long long.
        if (exponent < 1'000'000'000) exponent = exponent * 10 + (t[i] - '0');
      }
      if (neg) exponent = -exponent;
    }
    if (integer_digits > 0) return integer_digits + exponent;
    return exponent - leading_fraction_zeros;
  }

  // Consumes the `[` before entering, so a depth error points at it. Each element is parsed
  // straight into a slot appended to items, and the depth comes back down only on `]`.
  std::expected<void, std::string> parse_array(Json& out) {
    ++r_.pos_;
    if (auto ok = enter(); !ok) return ok;
    out = Json::array();
    auto& items = *out.get_ptr<Json::array_t*>();
    skip_white_space();
    if (at_end()) return fail_at(text_.size(), "EOF while parsing a list");
    if (peek() == ']') {
      ++r_.pos_;
      --r_.depth_;
      return {};
    }
    for (;;) {
      items.emplace_back();
      if (auto ok = parse_value(items.back()); !ok) return ok;
      skip_white_space();
      if (at_end()) return fail_at(text_.size(), "EOF while parsing a list");
      const char c = peek();
      if (c == ',') {
        ++r_.pos_;
        skip_white_space();
        // A `,` directly before `]` is refused, as in "[1,]".
        if (!at_end() && peek() == ']') return fail_here("trailing comma");
        continue;
      }
      if (c == ']') {
        ++r_.pos_;
        --r_.depth_;
        return {};
      }
      return fail_here("expected `,` or `]`");
    }
  }

  // Reads a key and its colon; the opening quote has not been consumed yet.
  std::expected<void, std::string> parse_key(std::string& key) {
    // Consumes the opening quote the caller has already seen, then, after the body, any whitespace
    // and the `:`.
    ++r_.pos_;
    if (auto ok = parse_string_body(key); !ok) return ok;
    skip_white_space();
    if (at_end()) return fail_at(text_.size(), "EOF while parsing an object");
    if (peek() != ':') return fail_here("expected `:`");
    ++r_.pos_;
    return {};
  }

  std::expected<void, std::string> parse_object(Json& out) {
    ++r_.pos_;
    if (auto ok = enter(); !ok) return ok;
    out = Json::object();
    auto& members = *out.get_ptr<Json::object_t*>();
    skip_white_space();
    if (at_end()) return fail_at(text_.size(), "EOF while parsing an object");
    if (peek() == '}') {
      ++r_.pos_;
      --r_.depth_;
      return {};
    }
    for (;;) {
      // Whitespace before the first key is skipped here; after a comma it has already been skipped
      // and this pass does nothing.
      skip_white_space();
      if (at_end()) return fail_at(text_.size(), "EOF while parsing a value");
      if (peek() != '"') return fail_here("key must be a string");
      std::string key;
      if (auto ok = parse_key(key); !ok) return ok;
      // Keys usually arrive in ascending order: a key after the last one goes straight to the end.
      // Otherwise the last duplicate wins.
      auto it = members.end();
      // members is searched with lower_bound, so it holds keys in sorted order. A key that sorts
      // after the last member goes in at the end without a search. For keys "b", "a", "b": the
      // first "b" is appended and "a" is placed before it. The second "b" finds the existing
      // member, whose value parse_value then overwrites.
      if (!members.empty() && !(members.rbegin()->first < key)) {
        it = members.lower_bound(key);
      }
      if (it == members.end() || it->first != key) it = members.emplace_hint(it, std::move(key), Json());
      if (auto ok = parse_value(it->second); !ok) return ok;
      skip_white_space();
      if (at_end()) return fail_at(text_.size(), "EOF while parsing an object");
      const char c = peek();
      if (c == ',') {
        ++r_.pos_;
        skip_white_space();
        if (!at_end() && peek() == '}') return fail_here("trailing comma");
        continue;
      }
      if (c == '}') {
        ++r_.pos_;
        --r_.depth_;
        return {};
      }
      return fail_here("expected `,` or `}`");
    }
  }

 private:
  JsonPullReader& r_;
  std::string_view text_;
};

// Reads one value and then allows nothing but whitespace after it, so "1 2" fails with trailing
// characters. A failure in either step returns only its message.
std::expected<Json, std::string> parse_json(std::string_view text) {
  JsonPullReader reader(text);
  auto value = reader.read_value();
  if (!value) return value;
  if (auto ok = reader.finish(); !ok) return std::unexpected(ok.error());
  return value;
}

// Classifies the next value by its first byte only, consuming whitespace but nothing else. `n`
// gives kNull even if the letters after it do not spell null; a later read_value reports that.
std::expected<JsonPullReader::Kind, std::string> JsonPullReader::peek_value() {
  JsonParserCore core(*this);
  core.skip_white_space();
  if (core.at_end()) return core.fail_at(text_.size(), "EOF while parsing a value");
  switch (core.peek()) {
    case 'n': return Kind::kNull;
    case 't': case 'f': return Kind::kBoolean;
    case '"': return Kind::kString;
    case '[': return Kind::kArray;
    case '{': return Kind::kObject;
    default:
      if (core.peek() == '-' || (core.peek() >= '0' && core.peek() <= '9')) return Kind::kNumber;
      return core.fail_here("expected value");
  }
}

// Consumes `[` and raises the depth. The caller then calls next_element(true) once, and
// next_element(false) after each element, until one returns false; that call consumes the `]` and
// lowers the depth again.
std::expected<void, std::string> JsonPullReader::begin_array() {
  JsonParserCore core(*this);
  core.skip_white_space();
  if (core.at_end()) return core.fail_at(text_.size(), "EOF while parsing a value");
  if (core.peek() != '[') return core.fail_here("expected value");
  ++pos_;
  return core.enter();
}

// With first set no comma is wanted, so an immediate `]` ends an empty array. Later calls need a
// `,` before each further element and refuse one directly before `]`.
std::expected<bool, std::string> JsonPullReader::next_element(bool first) {
  JsonParserCore core(*this);
  core.skip_white_space();
  if (core.at_end()) return core.fail_at(text_.size(), "EOF while parsing a list");
  const char c = core.peek();
  if (c == ']') {
    ++pos_;
    --depth_;
    return false;
  }
  if (first) return true;
  if (c != ',') return core.fail_here("expected `,` or `]`");
  ++pos_;
  core.skip_white_space();
  if (!core.at_end() && core.peek() == ']') return core.fail_here("trailing comma");
  return true;
}

// For a caller that stops reading elements before the end: only a `]` as the next token succeeds
// and closes the array. A `,` followed by more elements, or anything else, fails as trailing
// characters.
std::expected<void, std::string> JsonPullReader::end_array_early() {
  JsonParserCore core(*this);
  core.skip_white_space();
  if (core.at_end()) return core.fail_at(text_.size(), "EOF while parsing a list");
  const char c = core.peek();
  if (c == ']') {
    ++pos_;
    --depth_;
    return {};
  }
  if (c == ',') {
    ++pos_;
    core.skip_white_space();
    if (!core.at_end() && core.peek() == ']') return core.fail_here("trailing comma");
  }
  return core.fail_here("trailing characters");
}

// Follows the same order as begin_array, with next_key in place of next_element.
std::expected<void, std::string> JsonPullReader::begin_object() {
  JsonParserCore core(*this);
  core.skip_white_space();
  if (core.at_end()) return core.fail_at(text_.size(), "EOF while parsing a value");
  if (core.peek() != '{') return core.fail_here("expected value");
  ++pos_;
  return core.enter();
}

// Returns an empty optional once `}` is consumed, which lowers the depth. Otherwise it returns the
// key with its colon consumed, leaving the value for the caller to read. Unlike parse_object it
// does nothing about repeated keys and hands each one over as it comes.
std::expected<std::optional<std::string>, std::string> JsonPullReader::next_key(bool first) {
  JsonParserCore core(*this);
  core.skip_white_space();
  if (core.at_end()) return core.fail_at(text_.size(), "EOF while parsing an object");
  char c = core.peek();
  if (c == '}') {
    ++pos_;
    --depth_;
    return std::optional<std::string>();
  }
  if (!first) {
    if (c != ',') return core.fail_here("expected `,` or `}`");
    ++pos_;
    core.skip_white_space();
    if (core.at_end()) return core.fail_at(text_.size(), "EOF while parsing a value");
    c = core.peek();
    if (c == '}') return core.fail_here("trailing comma");
  }
  if (c != '"') return core.fail_here("key must be a string");
  std::string key;
  if (auto ok = core.parse_key(key); !ok) return std::unexpected(ok.error());
  return std::optional<std::string>(std::move(key));
}

// Reads a string value only; any other value fails as "expected value" at its first byte.
std::expected<std::string, std::string> JsonPullReader::read_string() {
  JsonParserCore core(*this);
  core.skip_white_space();
  if (core.at_end()) return core.fail_at(text_.size(), "EOF while parsing a value");
  if (core.peek() != '"') return core.fail_here("expected value");
  ++pos_;
  std::string s;
  if (auto ok = core.parse_string_body(s); !ok) return std::unexpected(ok.error());
  return s;
}

// Builds a full Json value through parse_value. skip_value uses it too and discards the result, so
// skipping still checks the whole value and its nesting depth.
std::expected<Json, std::string> JsonPullReader::read_value() {
  JsonParserCore core(*this);
  Json value;
  if (auto ok = core.parse_value(value); !ok) return std::unexpected(ok.error());
  return value;
}

std::expected<void, std::string> JsonPullReader::skip_value() {
  auto value = read_value();
  if (!value) return std::unexpected(value.error());
  return {};
}

// Only whitespace may remain.
std::expected<void, std::string> JsonPullReader::finish() {
  JsonParserCore core(*this);
  core.skip_white_space();
  if (!core.at_end()) return core.fail_here("trailing characters");
  return {};
}

std::string JsonPullReader::error_here(std::string_view message) const {
  // The core needs a non-const reader, though error_at only reads the text. Passing pos_ as the
  // examined count puts the column on the last byte already consumed rather than on the next one.
  JsonParserCore core(const_cast<JsonPullReader&>(*this));
  return core.error_at(pos_, message);
}

// ---------------------------------------------------------------------------------------------
// Writing

namespace {

// 0: written as it is; 1: two-character escape; 2: \u00xx; 3: the start of a multi-byte character,
// checked (text from the database may hold bytes that are not UTF-8).
constexpr std::array<char, 256> make_escape_table() {
  std::array<char, 256> table{};
  for (int c = 0; c < 0x20; ++c) table[static_cast<std::size_t>(c)] = 2;
  for (int c = 0x80; c < 0x100; ++c) table[static_cast<std::size_t>(c)] = 3;
  // This loop runs after the control-byte loop, so \b, \f, \n, \r and \t end as 1 rather than 2.
  // Other bytes below 0x20 stay 2, and 0x7F stays 0.
  for (const char c : {'\b', '\f', '\n', '\r', '\t', '"', '\\'}) table[static_cast<unsigned char>(c)] = 1;
  return table;
}
constexpr auto kEscape = make_escape_table();

// Called only for bytes whose table entry is 1; the two characters that escape to themselves fall
// to the default.
char short_escape(char c) {
  switch (c) {
    case '\b': return 'b';
    case '\f': return 'f';
    case '\n': return 'n';
    case '\r': return 'r';
    case '\t': return 't';
    default: return c;  // '"' and '\\'
  }
}

void append_integer(std::string& out, auto value) {
  // Twenty-four bytes hold any 64-bit integer: at most 20 digits plus a sign.
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

// Indents two spaces per level and writes ": " after keys. Empty containers and scalars go to
// append_json, so [] and {} stay on one line. {"a":[1]} becomes `{`, `"a": [` indented 2, `1`
// indented 4, `]` indented 2, then `}`, with no final newline.
void write_pretty(std::string& out, const Json& value, int indent) {
  const auto newline = [&](int level) {
    out.push_back('\n');
    out.append(static_cast<std::size_t>(level) * 2, ' ');
  };
  if (value.is_array() && !value.empty()) {
    out.push_back('[');
    bool first = true;
    for (const auto& item : *value.get_ptr<const Json::array_t*>()) {
      if (!first) out.push_back(',');
      first = false;
      newline(indent + 1);
      write_pretty(out, item, indent + 1);
    }
    newline(indent);
    out.push_back(']');
  } else if (value.is_object() && !value.empty()) {
    out.push_back('{');
    bool first = true;
    for (const auto& [key, item] : *value.get_ptr<const Json::object_t*>()) {
      if (!first) out.push_back(',');
      first = false;
      newline(indent + 1);
      append_json_string(out, key);
      out.append(": ");
      write_pretty(out, item, indent + 1);
    }
    newline(indent);
    out.push_back('}');
  } else {
    append_json(out, value);
  }
}

}  // namespace

// `run` marks the first byte not yet copied. Plain bytes and well-formed UTF-8 sequences are
// skipped over and stay in the pending run. Only a byte that must change flushes the run before it
// and writes its replacement. So a, newline, b becomes "a\nb" with the newline as backslash and n.
void append_json_string(std::string& out, std::string_view s) {
  out.push_back('"');
  std::size_t run = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char kind = kEscape[static_cast<unsigned char>(s[i])];
    if (kind == 0) continue;
    if (kind == 3) {
      const DecodedChar decoded = decode_utf8_at(s, i);
      if (decoded.valid) {
        // i jumps to the last byte of the sequence, and the loop's ++i moves past it.
        i += decoded.length - 1;
        continue;
      }
    }
    out.append(s.data() + run, i - run);
    run = i + 1;
    if (kind == 3) {
      // A byte that is not part of a well-formed character is written as U+FFFD, so the answer is
      // always valid JSON.
      out.append("\xEF\xBF\xBD");
    } else if (kind == 1) {
      out.push_back('\\');
      out.push_back(short_escape(s[i]));
    } else {
      static constexpr char kHex[] = "0123456789abcdef";
      const auto c = static_cast<unsigned char>(s[i]);
      const char escape[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
      out.append(escape, 6);
    }
  }
  out.append(s.data() + run, s.size() - run);
  out.push_back('"');
}

std::size_t end_of_written_json_string(std::string_view text, std::size_t pos) {
  constexpr std::size_t kNo = std::string_view::npos;
  if (pos >= text.size() || text[pos] != '"') return kNo;
  for (std::size_t i = pos + 1; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    const char kind = kEscape[c];
    if (kind == 0) continue;
    // The quote has table entry 1, so it reaches this test and ends the string here.
    if (c == '"') return i + 1;
    if (kind == 3) {
      const DecodedChar decoded = decode_utf8_at(text, i);
      if (!decoded.valid) return kNo;
      i += decoded.length - 1;
      continue;
    }
    // Past the quote test, a table entry of 1 or 2 is allowed only for a backslash that has a
    // character after it.
    if (c != '\\' || i + 1 >= text.size()) return kNo;  // a raw control character
    const char escaped = text[++i];
    if (escaped == 'u') {
      // Only \u00xx in lower case, for a control character without a two-character escape.
      if (i + 4 >= text.size() || text[i + 1] != '0' || text[i + 2] != '0') return kNo;
      const char high = text[i + 3];
      const char low = text[i + 4];
      const int low_value = low >= '0' && low <= '9' ? low - '0' : low >= 'a' && low <= 'f' ? low - 'a' + 10 : -1;
      // high - '0' and low_value rebuild the byte ("1f" gives 0x1F), and the table must mark that
      // byte 2.
      if ((high != '0' && high != '1') || low_value < 0 || kEscape[(high - '0') * 16 + low_value] != 2) return kNo;
      i += 4;
    } else if (escaped != '"' && escaped != '\\' && escaped != 'b' && escaped != 'f' && escaped != 'n' &&
               escaped != 'r' && escaped != 't') {
      return kNo;
    }
  }
  return kNo;
}

// to_chars gives the shortest text that reads back as the same double. ".0" is added only when
// that text looks like an integer: 3.0 gives "3" and then "3.0", while 1e21 gives "1e+21" and
// stays as is. "inf" and "nan" contain an 'n' and also stay as is.
std::string format_json_float(double value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string text(buffer, result.ptr);
  if (text.find_first_of(".eEn") == std::string::npos) text.append(".0");  // 'n': inf and nan
  return text;
}

// Writes compact output with no spaces; object members come out in the member map's iteration
// order.
void append_json(std::string& out, const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
    // Discarded values are written as null.
    case Json::value_t::discarded:
      out.append("null");
      return;
    case Json::value_t::boolean:
      out.append(value.get<bool>() ? "true" : "false");
      return;
    case Json::value_t::number_integer:
      append_integer(out, value.get<std::int64_t>());
      return;
    case Json::value_t::number_unsigned:
      append_integer(out, value.get<std::uint64_t>());
      return;
    case Json::value_t::number_float: {
      const double d = value.get<double>();
      // Infinity and NaN have no JSON form and are written as null, so they do not read back as
      // the same value.
      if (!std::isfinite(d)) {
        out.append("null");
      } else {
        out.append(format_json_float(d));
      }
      return;
    }
    case Json::value_t::string:
      append_json_string(out, *value.get_ptr<const std::string*>());
      return;
    case Json::value_t::array: {
      out.push_back('[');
      bool first = true;
      for (const auto& item : *value.get_ptr<const Json::array_t*>()) {
        if (!first) out.push_back(',');
        first = false;
        append_json(out, item);
      }
      out.push_back(']');
      return;
    }
    case Json::value_t::object: {
      out.push_back('{');
      bool first = true;
      for (const auto& [key, item] : *value.get_ptr<const Json::object_t*>()) {
        if (!first) out.push_back(',');
        first = false;
        append_json_string(out, key);
        out.push_back(':');
        append_json(out, item);
      }
      out.push_back('}');
      return;
    }
    case Json::value_t::binary: {
      // Never produced by the reader; written as its bytes so nothing is lost silently.
      out.push_back('[');
      bool first = true;
      for (const auto byte : *value.get_ptr<const Json::binary_t*>()) {
        if (!first) out.push_back(',');
        first = false;
        append_integer(out, static_cast<unsigned>(byte));
      }
      out.push_back(']');
      return;
    }
  }
}

std::string write_json(const Json& value) {
  std::string out;
  append_json(out, value);
  return out;
}

std::string write_json_pretty(const Json& value) {
  std::string out;
  write_pretty(out, value, 0);
  return out;
}

// ---------------------------------------------------------------------------------------------
// Messages

namespace {

// A string as the messages quote it: between double quotes, with quotes, backslashes and control
// characters escaped.
std::string quote_for_message(std::string_view s) {
  std::string out = "\"";
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    switch (ch) {
      case '"': out.append("\\\""); break;
      case '\\': out.append("\\\\"); break;
      case '\n': out.append("\\n"); break;
      case '\r': out.append("\\r"); break;
      case '\t': out.append("\\t"); break;
      case '\0': out.append("\\0"); break;
      default:
        if (c < 0x20 || c == 0x7F) {
          static constexpr char kHex[] = "0123456789abcdef";
          out.append("\\u{");
          if (c >= 0x10) out.push_back(kHex[c >> 4]);
          out.push_back(kHex[c & 15]);
          out.push_back('}');
        } else {
          out.push_back(ch);
        }
    }
  }
  out.push_back('"');
  return out;
}

}  // namespace

// Produces text such as "integer `5`", "boolean `true`" or "floating point `2.5`". A string is
// first passed through shorten_echoed_value and then quoted, and containers are named only by
// kind.
std::string describe_json_value(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
      return "null";
    case Json::value_t::boolean:
      return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case Json::value_t::number_integer:
      return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case Json::value_t::number_unsigned:
      return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case Json::value_t::number_float:
      // format_json_float keeps inf and nan as text here, unlike append_json, which writes them as
      // null.
      return "floating point `" + format_json_float(value.get<double>()) + "`";
    case Json::value_t::string:
      return "string " + quote_for_message(shorten_echoed_value(*value.get_ptr<const std::string*>()));
    case Json::value_t::array:
    case Json::value_t::binary:
      return "sequence";
    case Json::value_t::object:
      return "map";
  }
  // Reached only if type() holds a value that none of the cases name.
  return "null";
}

// Builds, for example, "invalid type: integer `5`, expected a string".
std::string invalid_type_message_text(std::string_view found, std::string_view expected) {
  std::string out = "invalid type: ";
  out.append(found).append(", expected ").append(expected);
  return out;
}

std::string invalid_type_message(const Json& found, std::string_view expected) {
  return invalid_type_message_text(describe_json_value(found), expected);
}

// Length 3 with "a tuple of size 2" gives "invalid length 3, expected a tuple of size 2".
std::string invalid_length_message(std::size_t length, std::string_view expected) {
  std::string out = "invalid length " + std::to_string(length) + ", expected ";
  out.append(expected);
  return out;
}

std::string missing_field_message(std::string_view field) { return "missing field `" + std::string(field) + "`"; }

std::string duplicate_field_message(std::string_view field) { return "duplicate field `" + std::string(field) + "`"; }

// The expected names are worded by count: none gives "there are no variants", one gives "expected
// `a`", two give "expected `a` or `b`", and three or more give "expected one of `a`, `b`, `c`".
// Only the unknown variant passes through shorten_echoed_value.
std::string unknown_variant_message(std::string_view variant, std::initializer_list<std::string_view> expected) {
  std::string out = "unknown variant `" + shorten_echoed_value(variant) + "`, ";
  if (expected.size() == 0) {
    out.append("there are no variants");
    return out;
  }
  out.append("expected ");
  if (expected.size() == 1) {
    out.append("`").append(*expected.begin()).append("`");
  } else if (expected.size() == 2) {
    out.append("`").append(*expected.begin()).append("` or `").append(*(expected.begin() + 1)).append("`");
  } else {
    out.append("one of ");
    bool first = true;
    for (const auto name : expected) {
      if (!first) out.append(", ");
      first = false;
      out.append("`").append(name).append("`");
    }
  }
  return out;
}

// Copies the string out; any other type, null included, gives an invalid-type message naming "a
// string".
std::expected<std::string, std::string> read_json_text(const Json& value) {
  if (const auto* s = value.get_ptr<const std::string*>()) return *s;
  return std::unexpected(invalid_type_message(value, "a string"));
}

// Key "path", command "open" and message m give "invalid args `path` for command `open`: m".
std::string invalid_args_message(std::string_view key, std::string_view command, std::string_view message) {
  std::string out = "invalid args `";
  out.append(key).append("` for command `").append(command).append("`: ").append(message);
  return out;
}

// Here the command and key are written without backticks, unlike in invalid_args_message.
std::string missing_args_key_message(std::string_view command, std::string_view key) {
  std::string out = "command ";
  out.append(command).append(" missing required key ").append(key);
  return out;
}

// Reports that the call carried a bytes payload where a value under the named key was expected.
std::string bytes_payload_message(std::string_view command, std::string_view key) {
  std::string out = "command ";
  out.append(command).append(" expected a value for key ").append(key).append(" but the IPC call used a bytes payload");
  return out;
}

}  // namespace quillon
