// Minisign public keys and signatures, read from the Base64 text of their files and checked with
// libsodium. Must never report a signature as good unless the key id, the signature over the data
// and the global signature over the trusted comment all verify.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace quillon {

struct MinisignPublicKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> key{};
};

struct MinisignSignature {
  bool prehashed = false;  // "ED": signs BLAKE2b-512 of the data; "Ed": signs the data itself
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;  // the text after "trusted comment: "
  std::array<std::uint8_t, 64> global_signature{};
};

// `file_base64`: standard Base64 of the whole public-key file (untrusted comment line, key line).
// White space around the Base64 text and missing padding are tolerated.
std::expected<MinisignPublicKey, std::string> parse_minisign_public_key(std::string_view file_base64);

// `file_base64`: standard Base64 of the whole signature file (four lines).
std::expected<MinisignSignature, std::string> parse_minisign_signature(std::string_view file_base64);

// Checks `data` against the signature; answers the trusted comment when everything verifies.
std::expected<std::string, std::string> verify_minisign(const MinisignPublicKey& key,
                                                        const MinisignSignature& signature,
                                                        std::string_view data);

// The version a trusted comment names: exactly one white-space separated "version:<text>" token.
std::expected<std::string, std::string> signed_version(std::string_view trusted_comment);

}  // namespace quillon
