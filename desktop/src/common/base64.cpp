/*
 * Encodes and strictly decodes Base64 by hand: encoding packs three bytes into four 6-bit indices,
 * and both decoders share one loop over compile-time reverse tables, differing only in alphabet
 * and padding.
 */
#include "common/base64.h"

#include <array>
#include <cstdint>

namespace quillon {
namespace {

constexpr std::string_view kStandard = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view kUrlSafe = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
constexpr std::uint8_t kInvalid = 0xFF;

// Every byte starts as kInvalid and each alphabet character gets its 6-bit index, so one lookup
// both validates and decodes.
constexpr std::array<std::uint8_t, 256> make_table(std::string_view alphabet) {
  std::array<std::uint8_t, 256> table{};
  for (auto& entry : table) entry = kInvalid;
  for (std::size_t i = 0; i < alphabet.size(); ++i) {
    table[static_cast<unsigned char>(alphabet[i])] = static_cast<std::uint8_t>(i);
  }
  return table;
}

constexpr auto kStandardTable = make_table(kStandard);
constexpr auto kUrlSafeTable = make_table(kUrlSafe);

std::string encode(std::string_view bytes, std::string_view alphabet, bool pad) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  const auto at = [&](std::size_t k) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[k])); };
  for (; i + 3 <= bytes.size(); i += 3) {
    // Three bytes form a 24-bit number, read out as four 6-bit indices from the top.
    const std::uint32_t n = (at(i) << 16) | (at(i + 1) << 8) | at(i + 2);
    out.push_back(alphabet[(n >> 18) & 63]);
    out.push_back(alphabet[(n >> 12) & 63]);
    out.push_back(alphabet[(n >> 6) & 63]);
    out.push_back(alphabet[n & 63]);
  }
  // One leftover byte gives 2 characters and two give 3; padding fills to 4, so 4 bytes encode to
  // 8 characters padded or 6 unpadded.
  const std::size_t rest = bytes.size() - i;
  if (rest == 1) {
    const std::uint32_t n = at(i) << 16;
    out.push_back(alphabet[(n >> 18) & 63]);
    out.push_back(alphabet[(n >> 12) & 63]);
    if (pad) out.append("==");
  } else if (rest == 2) {
    const std::uint32_t n = (at(i) << 16) | (at(i + 1) << 8);
    out.push_back(alphabet[(n >> 18) & 63]);
    out.push_back(alphabet[(n >> 12) & 63]);
    out.push_back(alphabet[(n >> 6) & 63]);
    if (pad) out.push_back('=');
  }
  return out;
}

// Decodes `text` (no padding characters left in it) with the given table.
std::expected<std::string, std::string> decode_unpadded(std::string_view text, const std::array<std::uint8_t, 256>& table) {
  // A single leftover character carries 6 bits, less than one byte, so no valid input has this
  // length.
  if (text.size() % 4 == 1) return std::unexpected("Invalid Base64 length.");
  std::string out;
  out.reserve(text.size() / 4 * 3 + 2);
  std::uint32_t buffer = 0;
  int bits = 0;
  for (const char c : text) {
    const std::uint8_t v = table[static_cast<unsigned char>(c)];
    if (v == kInvalid) return std::unexpected("Invalid Base64 character.");
    // Bits shifted off the top of the 32-bit buffer were already emitted, so the wraparound is
    // harmless.
    buffer = (buffer << 6) | v;
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((buffer >> bits) & 0xFF));
    }
  }
  // Canonical form: the bits left over after the last whole byte must all be zero.
  if (bits > 0 && (buffer & ((1u << bits) - 1)) != 0) return std::unexpected("Invalid Base64 trailing bits.");
  return out;
}

}  // namespace

std::string base64_encode(std::string_view bytes) { return encode(bytes, kStandard, true); }
std::string base64url_encode(std::string_view bytes) { return encode(bytes, kUrlSafe, false); }

std::expected<std::string, std::string> base64_decode(std::string_view text) {
  // Up to two trailing "=" are stripped; any "=" left elsewhere has no table entry and fails as an
  // invalid character. An empty text decodes to empty bytes.
  if (text.size() % 4 != 0) return std::unexpected("Invalid Base64 length.");
  std::size_t padding = 0;
  if (!text.empty() && text.back() == '=') {
    padding = 1;
    if (text[text.size() - 2] == '=') padding = 2;
  }
  return decode_unpadded(text.substr(0, text.size() - padding), kStandardTable);
}

// No padding is stripped here, so any "=" is rejected as an invalid character.
std::expected<std::string, std::string> base64url_decode(std::string_view text) {
  return decode_unpadded(text, kUrlSafeTable);
}

}  // namespace quillon
