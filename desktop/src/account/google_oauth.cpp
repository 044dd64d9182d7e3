#include "account/google_oauth.h"

#include <openssl/sha.h>

#include <array>
#include <cstdint>
#include <string>

#include "common/base64.h"
#include "common/text.h"

namespace quillon {

namespace {

// -1 marks a non-hex character, so "%G1" is kept as literal text.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "+" is a space, a valid %XX is its byte, anything else stays as it is; then invalid UTF-8 is
// replaced, as a browser's form decoder does.
std::string form_decode(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      bytes += ' ';
    } else if (c == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
      bytes += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      bytes += c;
    }
  }
  // Percent-decoding works on bytes first, so "%C3%A9" becomes the two bytes of "é" before the
  // UTF-8 check.
  return utf8_lossy(bytes);
}

// Length of the valid sequence at `pos`, or 0 with `consumed` set to the maximal invalid prefix.
std::size_t valid_sequence(std::string_view s, std::size_t pos, std::size_t& consumed) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char lead = byte(pos);
  // ASCII bytes are always one-byte sequences.
  if (lead < 0x80) return 1;
  std::size_t need = 0;
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2;
    // E0 needs a second byte of at least A0 and ED at most 9F; F0 and F4 bound the four-byte range
    // the same way. Lead bytes C0, C1 and F5–FF fall to the else and consume one byte.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    consumed = 1;
    return 0;
  }
  for (std::size_t k = 1; k <= need; ++k) {
    const std::size_t at = pos + k;
    const unsigned char lo = k == 1 ? low : 0x80;
    const unsigned char hi = k == 1 ? high : 0xBF;
    // Only the second byte uses the narrowed range; a bad or missing continuation at k marks the k
    // bytes before it as one invalid prefix, e.g. E2 82 41 gives one U+FFFD and then "A".
    if (at >= s.size() || byte(at) < lo || byte(at) > hi) {
      consumed = k;
      return 0;
    }
  }
  return need + 1;
}

}  // namespace

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t consumed = 0;
    const std::size_t length = valid_sequence(bytes, pos, consumed);
    if (length > 0) {
      out.append(bytes.substr(pos, length));
      pos += length;
    } else {
      // Each maximal invalid prefix becomes one U+FFFD, appended as its UTF-8 bytes.
      out += "\xEF\xBF\xBD";
      pos += consumed;
    }
  }
  return out;
}

std::string make_code_challenge(std::string_view verifier) {
  std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
  // PKCE S256 challenge: SHA-256 of the verifier bytes, then base64url.
  SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest.data());
  return base64url_encode(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
}

std::string google_redirect_uri(std::uint16_t port) {
  // The local listener must be on this port and serve /callback for the redirect to reach it.
  return "http://127.0.0.1:" + std::to_string(port) + "/callback";
}

std::string form_urlencode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    // Kept as is: A–Z, a–z, 0–9 and * - . _; space becomes "+", anything else %XX in upper-case
    // hex, e.g. "a b/c" gives "a+b%2Fc".
    if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '*' || b == '-' ||
        b == '.' || b == '_') {
      out += c;
    } else if (b == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 0x0F];
    }
  }
  return out;
}

std::string build_google_authorization_url(std::string_view client_id, std::string_view redirect_uri,
                                           std::string_view state, std::string_view code_challenge) {
  // Parameters go out in this fixed order; prompt=select_account asks Google to show the account
  // chooser.
  const std::pair<std::string_view, std::string_view> query[] = {
      {"client_id", client_id},
      {"redirect_uri", redirect_uri},
      {"response_type", "code"},
      {"scope", "openid email profile"},
      {"state", state},
      {"code_challenge", code_challenge},
      {"code_challenge_method", "S256"},
      {"prompt", "select_account"},
  };
  std::string url(kGoogleAuthorizationEndpoint);
  char separator = '?';
  for (const auto& [key, value] : query) {
    url += separator;
    url += form_urlencode(key);
    url += '=';
    url += form_urlencode(value);
    separator = '&';
  }
  return url;
}

QueryPairs decode_form_pairs(std::string_view query) {
  QueryPairs pairs;
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view piece = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
    // Empty pieces from "&&" or a trailing "&" are dropped; a piece without "=" gets an empty
    // value.
    if (piece.empty()) continue;
    const std::size_t eq = piece.find('=');
    if (eq == std::string_view::npos) {
      pairs.emplace_back(form_decode(piece), std::string());
    } else {
      // Only the first "=" splits, so "a=b=c" gives key "a" and value "b=c".
      pairs.emplace_back(form_decode(piece.substr(0, eq)), form_decode(piece.substr(eq + 1)));
    }
  }
  return pairs;
}

std::optional<QueryPair> find_code_pair(const QueryPairs& pairs) {
  for (const QueryPair& pair : pairs) {
    // The first "code" with a non-empty value; a "code" with an empty value is passed over.
    if (pair.first == "code" && !pair.second.empty()) return pair;
  }
  return std::nullopt;
}

std::expected<std::string, std::string> read_google_callback(std::string_view query,
                                                             std::string_view expected_state) {
  const QueryPairs pairs = decode_form_pairs(query);
  const auto count = [&](std::string_view key) {
    std::size_t n = 0;
    for (const QueryPair& pair : pairs) n += pair.first == key ? 1 : 0;
    return n;
  };
  const auto value_of = [&](std::string_view key) -> const std::string* {
    for (const QueryPair& pair : pairs) {
      if (pair.first == key) return &pair.second;
    }
    return nullptr;
  };

  // Nothing in the callback is believed until its state proves it answers this sign-in.
  if (count("state") != 1 || *value_of("state") != expected_state) {
    return std::unexpected(std::string(kGoogleStateMismatch));
  }
  // An error key is reported as cancelled even when a code is also present.
  if (count("error") > 0) return std::unexpected(std::string(kGoogleCancelled));
  if (count("code") != 1) return std::unexpected(std::string(kGoogleInvalidCode));
  const std::optional<QueryPair> code = find_code_pair(pairs);
  // Reached when the single code key has an empty value.
  if (!code) return std::unexpected(std::string(kGoogleNoCode));
  return code->second;
}

CallbackRequest parse_callback_request(std::string_view bytes) {
  // The request line is the text before the first newline, without a trailing carriage return;
  // with no newline the whole text is the line.
  const std::string text = utf8_lossy(bytes);
  std::string_view line(text);
  const std::size_t newline = line.find('\n');
  if (newline != std::string_view::npos) {
    line = line.substr(0, newline);
    if (line.ends_with('\r')) line.remove_suffix(1);
  }
  // Empty only when no bytes arrived at all.
  if (text.empty()) return {CallbackRequest::Kind::empty, {}};
  if (!line.starts_with("GET ")) return {CallbackRequest::Kind::other, {}};

  // The request target is the first word after the method, words split at Unicode white space.
  std::string_view rest = line.substr(4);
  // Leading white space after "GET " is skipped; the target ends at the next white space or the
  // end of the line, e.g. "GET /callback?code=x HTTP/1.1" gives "/callback?code=x".
  std::size_t pos = 0;
  std::size_t start = std::string_view::npos;
  std::size_t end = rest.size();
  while (pos < rest.size()) {
    const DecodedChar c = decode_utf8_at(rest, pos);
    const bool space = is_white_space(c.value);
    if (start == std::string_view::npos) {
      if (!space) start = pos;
    } else if (space) {
      end = pos;
      break;
    }
    pos += c.length;
  }
  if (start == std::string_view::npos) return {CallbackRequest::Kind::other, {}};
  const std::string_view target = rest.substr(start, end - start);
  constexpr std::string_view kPrefix = "/callback?";
  // Only targets starting "/callback?" count, so "/callback" alone or "/favicon.ico" are other;
  // the answer is the query still form-encoded.
  if (target.size() < kPrefix.size() || !target.starts_with(kPrefix)) return {CallbackRequest::Kind::other, {}};
  return {CallbackRequest::Kind::callback, std::string(target.substr(kPrefix.size()))};
}

}  // namespace quillon
