// Strict Base64: the standard alphabet with padding and the URL-safe alphabet without padding.
// Decoding must never accept white space, a non-canonical form or non-zero spare bits.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace quillon {

// Bytes are carried in std::string; every byte value is allowed.
std::string base64_encode(std::string_view bytes);
std::string base64url_encode(std::string_view bytes);

// Standard alphabet (+ and /), "=" padding required so the length is a multiple of four.
std::expected<std::string, std::string> base64_decode(std::string_view text);
// URL-safe alphabet (- and _), no padding at all.
std::expected<std::string, std::string> base64url_decode(std::string_view text);

}  // namespace quillon
