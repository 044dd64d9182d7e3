// A minimal PNG data URL (signature and IHDR only) of a chosen size, for image checks in store tests.
#pragma once

#include <cstdint>
#include <string>

namespace quillon::testing {

// Standard base64 with padding: each full 3-byte group becomes 4 characters, and a leftover 1 or 2
// bytes becomes 2 or 3 characters followed by `==` or `=`. Bytes are cast to uint8_t first so high
// bytes, such as the signature's first, do not sign-extend into the shifts.
inline std::string base64(const std::string& bytes) {
  static const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  // The condition i + 2 < size keeps all three reads in bounds; for a 5-byte input the loop
  // handles bytes 0 to 2 and leaves i at 3 for the tail.
  for (; i + 2 < bytes.size(); i += 3) {
    std::uint32_t n = (std::uint8_t(bytes[i]) << 16) | (std::uint8_t(bytes[i + 1]) << 8) | std::uint8_t(bytes[i + 2]);
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += kAlphabet[(n >> 6) & 63];
    out += kAlphabet[n & 63];
  }
  // Worked case: a single byte 'M' (0x4D) gives n = 0x4D0000, whose top two 6-bit groups are 19
  // and 16, so the output is "TQ==".
  if (i + 1 == bytes.size()) {
    std::uint32_t n = std::uint8_t(bytes[i]) << 16;
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += "==";
  } else if (i + 2 == bytes.size()) {
    std::uint32_t n = (std::uint8_t(bytes[i]) << 16) | (std::uint8_t(bytes[i + 1]) << 8);
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += kAlphabet[(n >> 6) & 63];
    out += '=';
  }
  return out;
}

// The length prefix of 13 covers the data written after the type: two 4-byte dimensions plus five
// bytes. Width and height are written big-endian, so a width of 300 (0x12C) becomes the bytes 00
// 00 01 2C.
inline std::string png_data_url(std::uint32_t width, std::uint32_t height) {
  std::string bytes("\x89PNG\r\n\x1a\n", 8);
  bytes += std::string("\0\0\0\x0d", 4);
  bytes += "IHDR";
  for (std::uint32_t value : {width, height}) {
    bytes += char(value >> 24);
    bytes += char((value >> 16) & 0xff);
    bytes += char((value >> 8) & 0xff);
    bytes += char(value & 0xff);
  }
  bytes += std::string("\x08\x06\0\0\0", 5);
  bytes += std::string("\0\0\0\0", 4);  // checksum, not inspected
  return "data:image/png;base64," + base64(bytes);
}

}  // namespace quillon::testing
