/*
 * Parses URL text into a Url with the URL standard's state machine and writes it back with href.
 * parse_url repairs invalid UTF-8, trims controls and spaces, drops tabs and line breaks, then
 * feeds one character per step through states that collect into a shared buffer, percent-encode by
 * set and hand host text to parse_host. Hosts become bracketed IPv6, opaque percent-encoded text
 * for non-special schemes, or for special schemes a domain run through ICU's UTS #46 processing
 * and then an IPv4 check. Path segments gather in a vector, dot segments resolved, and are joined
 * into url.path at the end.
 */
#include "url.h"

#include <unicode/uidna.h>

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace quillon {
namespace {

// ASCII-only helpers that do not depend on the locale; bytes above 0x7F never match.
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
char to_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
// Called only on characters that passed is_hex, so letters map to 10..15 in either case.
int hex_value(char c) {
  if (is_digit(c)) return c - '0';
  return to_lower(c) - 'a' + 10;
}

bool is_special_scheme(std::string_view s) {
  return s == "http" || s == "https" || s == "ws" || s == "wss" || s == "ftp" || s == "file";
}

// The port state drops a port equal to one of these, so href never prints it; other schemes have
// no default.
std::optional<std::uint16_t> default_port(std::string_view s) {
  if (s == "http" || s == "ws") return 80;
  if (s == "https" || s == "wss") return 443;
  if (s == "ftp") return 21;
  return std::nullopt;
}

// Invalid UTF-8 becomes U+FFFD, as decoding the input into code points would do.
std::string repair_utf8(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  std::size_t i = 0;
  while (i < in.size()) {
    auto b = static_cast<unsigned char>(in[i]);
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
      ++i;
      continue;
    }
    std::size_t len = 0;
    std::uint32_t min = 0;
    if (b >= 0xC2 && b <= 0xDF) { len = 2; min = 0x80; }
    else if (b >= 0xE0 && b <= 0xEF) { len = 3; min = 0x800; }
    else if (b >= 0xF0 && b <= 0xF4) { len = 4; min = 0x10000; }
    // Uses the same acceptance rules as decode_utf8_at; a lead byte outside C2..F4 leaves len at 0
    // and fails here.
    bool ok = len != 0 && i + len <= in.size();
    // When len is 0 the value computed here is never used.
    std::uint32_t cp = len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (std::size_t k = 1; ok && k < len; ++k) {
      auto c = static_cast<unsigned char>(in[i + k]);
      if ((c & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (c & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are replaced like any other malformed
    // sequence.
    if (ok && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
    if (ok) {
      out.append(in.substr(i, len));
      i += len;
    } else {
      out.append("\xEF\xBF\xBD");
      ++i;
      // Skip the continuation bytes of the broken sequence so one fault gives one replacement.
      while (i < in.size() && (static_cast<unsigned char>(in[i]) & 0xC0) == 0x80 && len > 1) {
        ++i;
        --len;
      }
    }
  }
  return out;
}

// Each set starts from the C0 set (controls and bytes above 0x7E); special-query and path extend
// query, and userinfo extends path.
enum class EncodeSet { kC0, kFragment, kQuery, kSpecialQuery, kPath, kUserinfo };

// Every byte outside printable ASCII, including each byte of a multi-byte UTF-8 character, is
// encoded in every set.
bool in_set(unsigned char c, EncodeSet set) {
  if (c < 0x20 || c > 0x7E) return true;
  switch (set) {
    case EncodeSet::kC0:
      return false;
    case EncodeSet::kFragment:
      return c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
    case EncodeSet::kQuery:
      return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
    case EncodeSet::kSpecialQuery:
      return in_set(c, EncodeSet::kQuery) || c == '\'';
    case EncodeSet::kPath:
      return in_set(c, EncodeSet::kQuery) || c == '?' || c == '^' || c == '`' || c == '{' || c == '}';
    case EncodeSet::kUserinfo:
      return in_set(c, EncodeSet::kPath) || c == '/' || c == ':' || c == ';' || c == '=' || c == '@' ||
             (c >= '[' && c <= ']') || c == '|';
  }
  return false;
}

void percent_encode_append(std::string& out, std::string_view bytes, EncodeSet set) {
  // Upper-case hex digits: a space in the path set becomes %20 and byte 0xC3 becomes %C3.
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (char ch : bytes) {
    auto c = static_cast<unsigned char>(ch);
    if (in_set(c, set)) {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xF]);
    } else {
      out.push_back(ch);
    }
  }
}

// A '%' without two hex digits after it is copied unchanged: "a%2Eb" gives "a.b" while "%2" stays
// "%2".
std::string percent_decode(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i] == '%' && i + 2 < in.size() && is_hex(in[i + 1]) && is_hex(in[i + 2])) {
      out.push_back(static_cast<char>(hex_value(in[i + 1]) * 16 + hex_value(in[i + 2])));
      i += 2;
    } else {
      out.push_back(in[i]);
    }
  }
  return out;
}

// Characters that may never appear in a host, whatever the scheme.
bool is_forbidden_host_code_point(unsigned char c) {
  switch (c) {
    case 0x00: case '\t': case '\n': case '\r': case ' ': case '#': case '/': case ':': case '<':
    case '>': case '?': case '@': case '[': case '\\': case ']': case '^': case '|':
      return true;
    default:
      return false;
  }
}

// Domains also refuse C0 controls, '%' and DEL; the check runs on the text after percent-decoding
// and IDNA.
bool is_forbidden_domain_code_point(unsigned char c) {
  return is_forbidden_host_code_point(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

// Always returns at least one part: "a..b." gives "a", "", "b" and "", and an empty input gives
// one empty part.
std::vector<std::string_view> split_dots(std::string_view s) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    auto dot = s.find('.', start);
    if (dot == std::string_view::npos) {
      parts.push_back(s.substr(start));
      return parts;
    }
    parts.push_back(s.substr(start, dot - start));
    start = dot + 1;
  }
}

// The IPv4 number parser; values are capped well above 2^32 so that overflow cannot wrap.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view in) {
  // An empty part is refused. A "0x" prefix means hex and a lone leading 0 means octal, so "0x1F"
  // is 31, "010" is 8 and "0" is 0.
  if (in.empty()) return std::nullopt;
  int radix = 10;
  if (in.size() >= 2 && in[0] == '0' && (in[1] == 'x' || in[1] == 'X')) {
    in.remove_prefix(2);
    radix = 16;
  } else if (in.size() >= 2 && in[0] == '0') {
    in.remove_prefix(1);
    radix = 8;
  }
  std::uint64_t value = 0;
  for (char c : in) {
    int digit;
    if (radix == 16 && is_hex(c)) digit = hex_value(c);
    else if (is_digit(c) && c - '0' < radix) digit = c - '0';
    else return std::nullopt;
    value = value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(digit);
    // Once a value is capped it still exceeds every limit in parse_ipv4, so it is rejected there.
    if (value > (std::uint64_t{1} << 40)) value = std::uint64_t{1} << 40;
  }
  return value;
}

// One trailing empty label from a final dot is ignored; the host counts as IPv4 when its last
// label is all digits or parses as a number, as in "1.2.3." or "example.0x10", while "example.com"
// does not.
bool ends_in_a_number(std::string_view domain) {
  auto parts = split_dots(domain);
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  auto last = parts.back();
  if (!last.empty()) {
    bool digits = true;
    for (char c : last) digits = digits && is_digit(c);
    if (digits) return true;
  }
  return parse_ipv4_number(last).has_value();
}

// All parts but the last must be at most 255, and the last fills the remaining bytes. Example:
// "1.65535" has two parts, so the limit is 2^24 and the address is (1 << 24) + 65535, printed as
// 1.0.255.255.
std::expected<std::string, std::string> parse_ipv4(std::string_view in) {
  auto parts = split_dots(in);
  // A single trailing dot is allowed, as in "1.2.3.4.".
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  // More than four parts remain after the trailing dot is dropped.
  if (parts.size() > 4) return std::unexpected("IPv4 address with too many parts");
  std::vector<std::uint64_t> numbers;
  for (auto part : parts) {
    auto n = parse_ipv4_number(part);
    // An empty middle part, as in "1..2", fails here because parse_ipv4_number refuses empty text.
    if (!n) return std::unexpected("invalid IPv4 address");
    numbers.push_back(*n);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (numbers[i] > 255) return std::unexpected("invalid IPv4 address");
  }
  // One part may use all 32 bits, four parts leave 8 bits for the last: limit = 2^(8 × (5 −
  // count)).
  std::uint64_t limit = std::uint64_t{1} << (8 * (5 - numbers.size()));
  if (numbers.back() >= limit) return std::unexpected("invalid IPv4 address");
  std::uint64_t address = numbers.back();
  // Leading parts fill bytes from the top down; part i is shifted by 8 × (3 − i) bits.
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> shift) & 0xFF);
    if (shift) out.push_back('.');
  }
  return out;
}

// Fills eight 16-bit pieces; compress records the piece index where "::" stood. Example "1::2": 1
// goes to piece 0 and its colon is consumed, the second colon sets piece and compress to 2, 2
// lands in piece 2, and the swap loop below moves it to piece 7, giving 1:0:0:0:0:0:0:2.
std::expected<std::string, std::string> parse_ipv6(std::string_view in) {
  std::array<std::uint16_t, 8> address{};
  int piece = 0;
  int compress = -1;
  std::size_t p = 0;
  auto at = [&](std::size_t i) -> char { return i < in.size() ? in[i] : '\0'; };
  auto fail = [] { return std::unexpected<std::string>("invalid IPv6 address"); };
  if (at(p) == ':') {
    if (at(p + 1) != ':') return fail();
    p += 2;
    compress = ++piece;
  }
  while (p < in.size()) {
    if (piece == 8) return fail();
    if (in[p] == ':') {
      if (compress != -1) return fail();
      ++p;
      compress = ++piece;
      continue;
    }
    unsigned value = 0;
    int length = 0;
    while (length < 4 && p < in.size() && is_hex(in[p])) {
      value = value * 16 + static_cast<unsigned>(hex_value(in[p]));
      ++p;
      ++length;
    }
    if (at(p) == '.' && p < in.size()) {
      if (length == 0) return fail();
      p -= static_cast<std::size_t>(length);
      if (piece > 6) return fail();
      int numbers_seen = 0;
      while (p < in.size()) {
        int ipv4_piece = -1;
        if (numbers_seen > 0) {
          if (in[p] == '.' && numbers_seen < 4) ++p;
          else return fail();
        }
        if (p >= in.size() || !is_digit(in[p])) return fail();
        while (p < in.size() && is_digit(in[p])) {
          int number = in[p] - '0';
          // A digit after a leading 0 fails, so "01" is refused as an embedded IPv4 number.
          if (ipv4_piece == -1) ipv4_piece = number;
          else if (ipv4_piece == 0) return fail();
          else ipv4_piece = ipv4_piece * 10 + number;
          // Each dotted number is checked against 255 as its digits accumulate, so long digit runs
          // fail before growing large.
          if (ipv4_piece > 255) return fail();
          ++p;
        }
        address[static_cast<std::size_t>(piece)] =
            static_cast<std::uint16_t>(address[static_cast<std::size_t>(piece)] * 0x100 + ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece;
      }
      if (numbers_seen != 4) return fail();
      break;
    } else if (at(p) == ':' && p < in.size()) {
      ++p;
      if (p >= in.size()) return fail();
    } else if (p < in.size()) {
      return fail();
    }
    address[static_cast<std::size_t>(piece)] = static_cast<std::uint16_t>(value);
    ++piece;
  }
  if (compress != -1) {
    // Moves the pieces read after "::" to the end of the address, last one first; the zeros
    // swapped forward fill the gap.
    int swaps = piece - compress;
    piece = 7;
    while (piece != 0 && swaps > 0) {
      std::swap(address[static_cast<std::size_t>(piece)],
                address[static_cast<std::size_t>(compress + swaps - 1)]);
      --piece;
      --swaps;
    }
  } else if (piece != 8) {
    // Without "::" exactly eight pieces must have been read.
    return fail();
  }
  // Serialise, compressing the first longest run of two or more zero pieces.
  int best_start = -1, best_len = 1;
  // best_len starts at 1, so a single zero piece is never compressed, and only a strictly longer
  // run replaces the best one, so ties keep the first run.
  for (int i = 0; i < 8;) {
    if (address[static_cast<std::size_t>(i)] != 0) {
      ++i;
      continue;
    }
    int j = i;
    while (j < 8 && address[static_cast<std::size_t>(j)] == 0) ++j;
    if (j - i > best_len) {
      best_start = i;
      best_len = j - i;
    }
    i = j;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "[";
  bool ignore0 = false;
  for (int i = 0; i < 8; ++i) {
    if (ignore0 && address[static_cast<std::size_t>(i)] == 0) continue;
    ignore0 = false;
    if (i == best_start) {
      // At index 0 both colons are written; elsewhere the previous piece has already written one.
      out += i == 0 ? "::" : ":";
      ignore0 = true;
      continue;
    }
    unsigned v = address[static_cast<std::size_t>(i)];
    std::string digits;
    do {
      // Lower-case hex without leading zeros, so 0x00ff prints as "ff".
      digits.insert(digits.begin(), kHex[v & 0xF]);
      v >>= 4;
    } while (v);
    out += digits;
    if (i != 7) out.push_back(':');
  }
  out.push_back(']');
  return out;
}

// The ICU UTS #46 object is opened once on first use and shared; a failed open stays null, and
// every later domain that needs IDNA then fails with "IDNA is unavailable".
const UIDNA* uts46() {
  static const UIDNA* idna = [] {
    UErrorCode err = U_ZERO_ERROR;
    UIDNA* made = uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII |
                                      UIDNA_NONTRANSITIONAL_TO_UNICODE,
                                  &err);
    return U_SUCCESS(err) ? made : nullptr;
  }();
  return idna;
}

// Pure ASCII domains without an xn-- label are only lower-cased; anything else goes through ICU's
// ToASCII, which also checks the existing xn-- labels.
std::expected<std::string, std::string> domain_to_ascii(const std::string& domain) {
  bool ascii = true;
  for (char c : domain) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  bool punycode_label = false;
  if (ascii) {
    for (auto label : split_dots(domain)) {
      if (label.size() >= 4 && to_lower(label[0]) == 'x' && to_lower(label[1]) == 'n' && label[2] == '-' &&
          label[3] == '-')
        punycode_label = true;
    }
  }
  std::string result;
  if (ascii && !punycode_label) {
    result = domain;
    for (auto& c : result) c = to_lower(c);
  } else {
    const UIDNA* idna = uts46();
    if (!idna) return std::unexpected("IDNA is unavailable");
    // With CheckHyphens and VerifyDnsLength off, these findings are not failures.
    constexpr std::uint32_t kIgnored = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                       UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                       UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;
    // First guess at the output size; on overflow ICU reports the length it needs, which sizes the
    // one retry.
    std::string out(domain.size() * 4 + 64, '\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
      UErrorCode err = U_ZERO_ERROR;
      UIDNAInfo info = UIDNA_INFO_INITIALIZER;
      int32_t n = uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()), out.data(),
                                         static_cast<int32_t>(out.size()), &info, &err);
      if (err == U_BUFFER_OVERFLOW_ERROR && attempt == 0) {
        out.assign(static_cast<std::size_t>(n) + 1, '\0');
        continue;
      }
      // Any ICU failure or any finding outside kIgnored refuses the domain.
      if (U_FAILURE(err) || (info.errors & ~kIgnored) != 0) return std::unexpected("invalid domain name");
      out.resize(static_cast<std::size_t>(n));
      break;
    }
    result = out;
  }
  // An empty result, such as one from an empty input, is refused.
  if (result.empty()) return std::unexpected("empty host");
  return result;
}

// Bracketed text goes to the IPv6 parser without its brackets; opaque hosts (non-special schemes)
// must avoid forbidden code points and are only C0-percent-encoded; the rest go to domain
// processing.
std::expected<std::string, std::string> parse_host(std::string_view input, bool opaque) {
  if (!input.empty() && input.front() == '[') {
    if (input.size() < 2 || input.back() != ']') return std::unexpected("invalid IPv6 address");
    return parse_ipv6(input.substr(1, input.size() - 2));
  }
  if (opaque) {
    for (char c : input) {
      if (is_forbidden_host_code_point(static_cast<unsigned char>(c))) return std::unexpected("invalid host");
    }
    std::string out;
    percent_encode_append(out, input, EncodeSet::kC0);
    return out;
  }
  return parse_special_host(input);
}

// '|' counts only when normalized_only is false; "C|" is later written as "C:" when it becomes the
// first file path segment.
bool is_windows_drive_letter(std::string_view s, bool normalized_only) {
  return s.size() == 2 && is_alpha(s[0]) && (s[1] == ':' || (!normalized_only && s[1] == '|'));
}

bool ascii_iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (to_lower(a[i]) != to_lower(b[i])) return false;
  return true;
}

// Dot segments also match percent-encoded dots in either case, so "%2E%2e" is a double dot.
bool is_single_dot(std::string_view s) { return s == "." || ascii_iequals(s, "%2e"); }
bool is_double_dot(std::string_view s) {
  return s == ".." || ascii_iequals(s, ".%2e") || ascii_iequals(s, "%2e.") || ascii_iequals(s, "%2e%2e");
}

enum class State {
  kSchemeStart, kScheme, kSpecialAuthoritySlashes, kSpecialAuthorityIgnoreSlashes, kPathOrAuthority,
  kAuthority, kHost, kPort, kFile, kFileSlash, kFileHost, kPathStart, kPath, kOpaquePath, kQuery, kFragment
};

}  // namespace

bool Url::is_special() const { return is_special_scheme(scheme); }

// Userinfo is written only when username or password is non-empty, and an empty password drops its
// colon.
std::string Url::href() const {
  std::string out = scheme + ":";
  if (host) {
    out += "//";
    if (!username.empty() || !password.empty()) {
      out += username;
      if (!password.empty()) out += ":" + password;
      out += "@";
    }
    out += *host;
    if (port) out += ":" + std::to_string(*port);
  } else if (!opaque_path && path.size() > 1 && path[0] == '/' && path[1] == '/') {
    out += "/.";
  }
  out += path;
  if (query) out += "?" + *query;
  if (fragment) out += "#" + *fragment;
  return out;
}

std::expected<std::string, std::string> parse_special_host(std::string_view input) {
  // parse_host handles the bracket case itself and never comes back here for it, so the two
  // functions do not loop.
  if (!input.empty() && input.front() == '[') return parse_host(input, false);
  // Percent-decoding comes first, so "%41" becomes "A" before being lower-cased; decoded bytes
  // that are not UTF-8 become U+FFFD before IDNA sees them.
  std::string domain = repair_utf8(percent_decode(input));
  auto ascii = domain_to_ascii(domain);
  if (!ascii) return ascii;
  for (char c : *ascii) {
    if (is_forbidden_domain_code_point(static_cast<unsigned char>(c))) return std::unexpected("invalid host");
  }
  if (ends_in_a_number(*ascii)) return parse_ipv4(*ascii);
  return ascii;
}

// Accepts only absolute URLs: there is no base, so text without a scheme fails.
std::expected<Url, std::string> parse_url(std::string_view raw) {
  // Leading and trailing C0 controls and spaces go; tabs and line breaks go everywhere.
  std::string repaired = repair_utf8(raw);
  // The repaired string owns the bytes and must outlive the trimmed view and `in`.
  std::string_view trimmed = repaired;
  while (!trimmed.empty() && static_cast<unsigned char>(trimmed.front()) <= 0x20) trimmed.remove_prefix(1);
  while (!trimmed.empty() && static_cast<unsigned char>(trimmed.back()) <= 0x20) trimmed.remove_suffix(1);
  std::string in;
  in.reserve(trimmed.size());
  for (char c : trimmed)
    if (c != '\t' && c != '\n' && c != '\r') in.push_back(c);

  Url url;
  // Segments stay apart until the end so ".." can drop one; url.path is built from them unless the
  // path is opaque.
  std::vector<std::string> path;
  State state = State::kSchemeStart;
  std::string buffer;
  bool at_sign_seen = false, inside_brackets = false, password_token_seen = false;
  auto fail = [](const char* why) { return std::unexpected<std::string>(why); };

  auto shorten_path = [&] {
    if (url.scheme == "file" && path.size() == 1 && is_windows_drive_letter(path[0], true)) return;
    if (!path.empty()) path.pop_back();
  };

  // As in the standard's state machine, a state may step the pointer back (unsigned wrap-around
  // before 0 is undone by the increment), and the end of input is processed until nothing steps back.
  for (std::size_t p = 0;; ++p) {
    // Lets the loop see whether this step moved p back, which decides when end-of-input handling
    // is finished.
    const std::size_t at_start = p;
    const bool eof = p >= in.size();
    const char c = eof ? '\0' : in[p];
    // Recomputed every step because the scheme is only set partway through the parse.
    const bool special = is_special_scheme(url.scheme);
    auto remaining_starts_with = [&](char want) { return p + 1 < in.size() && in[p + 1] == want; };
    switch (state) {
      case State::kSchemeStart:
        // A first character that is not a letter fails at once, so relative references are
        // refused.
        if (!eof && is_alpha(c)) {
          buffer.push_back(to_lower(c));
          state = State::kScheme;
        } else {
          return fail("missing scheme");
        }
        break;
      case State::kScheme:
        // Scheme characters are lower-cased as they are collected, so "HTTP:" gives scheme "http".
        if (!eof && (is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.')) {
          buffer.push_back(to_lower(c));
        } else if (!eof && c == ':') {
          url.scheme = buffer;
          buffer.clear();
          // "file", the other special schemes, "x:/..." forms and everything else (an opaque path,
          // as in "mailto:a") each take their own state.
          if (url.scheme == "file") {
            state = State::kFile;
          } else if (is_special_scheme(url.scheme)) {
            state = State::kSpecialAuthoritySlashes;
          } else if (remaining_starts_with('/')) {
            state = State::kPathOrAuthority;
            // Skips the '/' so kPathOrAuthority looks at the character after it.
            ++p;
          } else {
            url.opaque_path = true;
            state = State::kOpaquePath;
          }
        } else {
          return fail("missing scheme");
        }
        break;
      case State::kSpecialAuthoritySlashes:
        state = State::kSpecialAuthorityIgnoreSlashes;
        if (c == '/' && !eof && remaining_starts_with('/')) ++p;
        else --p;
        break;
      case State::kSpecialAuthorityIgnoreSlashes:
        if (eof || (c != '/' && c != '\\')) {
          state = State::kAuthority;
          --p;
        }
        break;
      case State::kPathOrAuthority:
        if (!eof && c == '/') {
          state = State::kAuthority;
        } else {
          state = State::kPath;
          --p;
        }
        break;
      case State::kAuthority:
        if (!eof && c == '@') {
          if (at_sign_seen) buffer.insert(0, "%40");
          at_sign_seen = true;
          for (char b : buffer) {
            if (b == ':' && !password_token_seen) {
              password_token_seen = true;
              continue;
            }
            percent_encode_append(password_token_seen ? url.password : url.username, std::string_view(&b, 1),
                                  EncodeSet::kUserinfo);
          }
          buffer.clear();
        } else if (eof || c == '/' || c == '?' || c == '#' || (special && c == '\\')) {
          if (at_sign_seen && buffer.empty()) return fail("missing host");
          // Steps back to the first character after the last '@' (or after the slashes) so the
          // host state rereads the buffered text; the extra 1 offsets the loop's increment.
          p -= buffer.size() + 1;
          buffer.clear();
          state = State::kHost;
        } else {
          buffer.push_back(c);
        }
        break;
      case State::kHost:
        // A ':' inside brackets belongs to an IPv6 address, not a port.
        if (!eof && c == ':' && !inside_brackets) {
          if (buffer.empty()) return fail("missing host");
          auto host = parse_host(buffer, !special);
          if (!host) return std::unexpected(host.error());
          url.host = *host;
          buffer.clear();
          state = State::kPort;
        } else if (eof || c == '/' || c == '?' || c == '#' || (special && c == '\\')) {
          --p;
          if (special && buffer.empty()) return fail("missing host");
          auto host = parse_host(buffer, !special);
          if (!host) return std::unexpected(host.error());
          url.host = *host;
          buffer.clear();
          state = State::kPathStart;
        } else {
          if (c == '[') inside_brackets = true;
          if (c == ']') inside_brackets = false;
          buffer.push_back(c);
        }
        break;
      case State::kPort:
        if (!eof && is_digit(c)) {
          buffer.push_back(c);
        } else if (eof || c == '/' || c == '?' || c == '#' || (special && c == '\\')) {
          if (!buffer.empty()) {
            // Digits accumulate with a range check at each step, so "99999" fails before any
            // overflow and "0080" is 80, which for http equals the default and leaves no port.
            unsigned long value = 0;
            for (char d : buffer) {
              value = value * 10 + static_cast<unsigned long>(d - '0');
              if (value > 65535) return fail("port out of range");
            }
            auto def = default_port(url.scheme);
            if (def && *def == value) url.port.reset();
            else url.port = static_cast<std::uint16_t>(value);
            buffer.clear();
          }
          state = State::kPathStart;
          --p;
        } else {
          // A non-digit other than a delimiter, as in "h:8a", fails.
          return fail("invalid port");
        }
        break;
      case State::kFile:
        // File URLs always get a host, empty unless a file host is read later.
        url.host = "";
        if (!eof && (c == '/' || c == '\\')) {
          state = State::kFileSlash;
        } else {
          state = State::kPath;
          --p;
        }
        break;
      case State::kFileSlash:
        if (!eof && (c == '/' || c == '\\')) {
          state = State::kFileHost;
        } else {
          state = State::kPath;
          --p;
        }
        break;
      case State::kFileHost:
        if (eof || c == '/' || c == '\\' || c == '?' || c == '#') {
          --p;
          // The step back above lets kPath see the delimiter next, so it pushes the buffered "C:"
          // or "C|" and rewrites '|' to ':' there.
          if (is_windows_drive_letter(buffer, false)) {
            state = State::kPath;  // the buffer becomes the first path segment
          } else if (buffer.empty()) {
            url.host = "";
            state = State::kPathStart;
          } else {
            auto host = parse_host(buffer, false);
            if (!host) return std::unexpected(host.error());
            // "localhost" as a file host becomes the empty host.
            url.host = *host == "localhost" ? "" : *host;
            buffer.clear();
            state = State::kPathStart;
          }
        } else {
          buffer.push_back(c);
        }
        break;
      case State::kPathStart:
        // Special schemes always enter the path and consume one leading slash or backslash, so it
        // does not make an empty first segment.
        if (special) {
          state = State::kPath;
          if (eof || (c != '/' && c != '\\')) --p;
        } else if (!eof && c == '?') {
          url.query = "";
          state = State::kQuery;
        } else if (!eof && c == '#') {
          url.fragment = "";
          state = State::kFragment;
        } else if (!eof) {
          state = State::kPath;
          if (c != '/') --p;
        }
        break;
      case State::kPath:
        // A delimiter or the end of input closes the current segment.
        if (eof || c == '/' || (special && c == '\\') || c == '?' || c == '#') {
          bool slash = !eof && (c == '/' || (special && c == '\\'));
          // ".." removes the previous segment; when it ends the path an empty segment is added, so
          // "/a/b/.." gives "/a/" while "/a/./b" gives "/a/b".
          if (is_double_dot(buffer)) {
            shorten_path();
            if (!slash) path.emplace_back();
          } else if (is_single_dot(buffer)) {
            if (!slash) path.emplace_back();
          } else {
            if (url.scheme == "file" && path.empty() && is_windows_drive_letter(buffer, false)) buffer[1] = ':';
            path.push_back(buffer);
          }
          buffer.clear();
          if (!eof && c == '?') {
            url.query = "";
            state = State::kQuery;
          } else if (!eof && c == '#') {
            url.fragment = "";
            state = State::kFragment;
          }
        } else {
          // Each byte is encoded into the pending segment on its own, so a multi-byte character
          // becomes one %XX per byte.
          percent_encode_append(buffer, std::string_view(&in[p], 1), EncodeSet::kPath);
        }
        break;
      case State::kOpaquePath:
        if (!eof && c == '?') {
          url.query = "";
          state = State::kQuery;
        } else if (!eof && c == '#') {
          url.fragment = "";
          state = State::kFragment;
        } else if (!eof) {
          // The opaque path is written directly into url.path, encoding only controls and
          // non-ASCII bytes.
          percent_encode_append(url.path, std::string_view(&in[p], 1), EncodeSet::kC0);
        }
        break;
      case State::kQuery:
        if (eof || c == '#') {
          // The query is collected raw and encoded once at its end; special schemes also encode
          // the apostrophe.
          percent_encode_append(*url.query, buffer, special ? EncodeSet::kSpecialQuery : EncodeSet::kQuery);
          buffer.clear();
          if (!eof) {
            url.fragment = "";
            state = State::kFragment;
          }
        } else {
          buffer.push_back(c);
        }
        break;
      case State::kFragment:
        // Everything after the first '#' belongs to the fragment, later '#' characters included.
        if (!eof) percent_encode_append(*url.fragment, std::string_view(&in[p], 1), EncodeSet::kFragment);
        break;
    }
    if (eof && p == at_start) break;
  }

  if (!url.opaque_path) {
    url.path.clear();
    for (const auto& segment : path) url.path += "/" + segment;
  }
  return url;
}

}  // namespace quillon
