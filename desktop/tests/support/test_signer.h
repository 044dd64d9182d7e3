// A minisign key pair made in the test process with libsodium, and signatures in minisign's file
// format, so the update tests sign their own releases. The secret key never leaves the process.
#pragma once

#include <sodium.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/base64.h"

namespace quillon::testing {

// Makes a fresh Ed25519 key pair with a random 8-byte key id, and writes public keys and
// signatures in minisign's text format.
class TestSigner {
 public:
  // sodium_init must succeed before any other libsodium call; if it fails, the process aborts.
  TestSigner() {
    if (sodium_init() < 0) std::abort();
    crypto_sign_keypair(public_key_.data(), secret_key_.data());
    randombytes_buf(key_id_.data(), key_id_.size());
  }

  // Signs with this key pair but claims another key id (a forged id).
  void set_key_id(const std::array<std::uint8_t, 8>& id) { key_id_ = id; }
  const std::array<std::uint8_t, 8>& key_id() const { return key_id_; }

  // The raw key is the "Ed" tag, then the 8-byte id, then the public key. It is base64-encoded
  // under a comment line that shows the id in hex.
  std::string public_key_file() const {
    std::string raw = "Ed" + bytes(key_id_) + bytes(public_key_);
    return "untrusted comment: minisign public key: " + key_id_hex() + "\n" + base64_encode(raw) + "\n";
  }
  // This encodes the whole text file, comment line included, not only the key line.
  std::string public_key_base64() const { return base64_encode(public_key_file()); }

  // With prehashed set, the data is first reduced to a 64-byte BLAKE2b digest, the digest is
  // signed, and the signature is tagged "ED". Otherwise the raw data is signed and tagged "Ed". A
  // second signature covers the first signature followed by the trusted comment, so any change to
  // that comment breaks it.
  std::string signature_file(std::string_view data, std::string_view trusted_comment, bool prehashed = true) const {
    std::array<std::uint8_t, 64> signature{};
    if (prehashed) {
      unsigned char digest[64];
      crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(data.data()), data.size(),
                         nullptr, 0);
      crypto_sign_detached(signature.data(), nullptr, digest, sizeof digest, secret_key_.data());
    } else {
      crypto_sign_detached(signature.data(), nullptr, reinterpret_cast<const unsigned char*>(data.data()),
                           data.size(), secret_key_.data());
    }
    std::string global_input = bytes(signature) + std::string(trusted_comment);
    std::array<std::uint8_t, 64> global{};
    crypto_sign_detached(global.data(), nullptr, reinterpret_cast<const unsigned char*>(global_input.data()),
                         global_input.size(), secret_key_.data());
    std::string raw = std::string(prehashed ? "ED" : "Ed") + bytes(key_id_) + bytes(signature);
    return "untrusted comment: signature from minisign secret key\n" + base64_encode(raw) + "\ntrusted comment: " +
           std::string(trusted_comment) + "\n" + base64_encode(bytes(global)) + "\n";
  }
  std::string sign_base64(std::string_view data, std::string_view trusted_comment, bool prehashed = true) const {
    return base64_encode(signature_file(data, trusted_comment, prehashed));
  }

 private:
  template <std::size_t N>
  static std::string bytes(const std::array<std::uint8_t, N>& array) {
    return std::string(reinterpret_cast<const char*>(array.data()), N);
  }
  std::string key_id_hex() const {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Example: id bytes 01 02 … 08 print as "0807060504030201".
    for (std::size_t i = key_id_.size(); i-- > 0;) {  // minisign prints the id as a little-endian number
      out += kHex[key_id_[i] >> 4];
      out += kHex[key_id_[i] & 15];
    }
    return out;
  }

  std::array<std::uint8_t, crypto_sign_PUBLICKEYBYTES> public_key_{};
  std::array<std::uint8_t, crypto_sign_SECRETKEYBYTES> secret_key_{};
  std::array<std::uint8_t, 8> key_id_{};
};

}  // namespace quillon::testing
