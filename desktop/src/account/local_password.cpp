/*
 * Derives and checks the local password: a salt drawn from random bytes, PBKDF2-HMAC-SHA256 of the
 * password with the raw salt, and a comparison of the Base64 results that always runs over the
 * whole shorter text. verify_local_password decodes the stored salt, hashes the offered password
 * the same way and compares the result with the stored hash.
 */
#include "account/local_password.h"

#include <openssl/evp.h>

#include <array>

#include "common/base64.h"

namespace quillon {
namespace {

// Looks at every byte of the shorter text whatever it finds, so the time says nothing about
// where two texts first differ.
bool equal_in_constant_time(std::string_view a, std::string_view b) {
  // A length difference starts the result as unequal while the loop still runs over the shorter
  // length, so texts of different sizes are never equal.
  unsigned char difference = a.size() == b.size() ? 0 : 1;
  std::size_t shorter = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < shorter; ++i)
    difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  return difference == 0;
}

}  // namespace

std::expected<std::string, std::string> new_password_salt(Random& random) {
  auto bytes = random.bytes(kLocalPasswordBytes);
  if (!bytes) return std::unexpected(bytes.error());
  return base64url_encode(*bytes);
}

std::expected<std::string, std::string> hash_local_password(std::string_view password, std::string_view salt) {
  std::array<unsigned char, kLocalPasswordBytes> key{};
  // An empty password still needs a valid pointer.
  static constexpr char kEmpty[] = "";
  const char* pass = password.empty() ? kEmpty : password.data();
  const unsigned char* salt_bytes = reinterpret_cast<const unsigned char*>(salt.empty() ? kEmpty : salt.data());
  if (PKCS5_PBKDF2_HMAC(pass, static_cast<int>(password.size()), salt_bytes, static_cast<int>(salt.size()),
                        static_cast<int>(kLocalPasswordIterations), EVP_sha256(), static_cast<int>(key.size()),
                        key.data()) != 1) {
    return std::unexpected(std::string(kCannotDerivePassword));
  }
  return base64url_encode(std::string_view(reinterpret_cast<const char*>(key.data()), key.size()));
}

std::expected<bool, std::string> verify_local_password(const Saved& settings, std::string_view password) {
  if (!settings.local_salt) return std::unexpected(std::string(kLocalCredentialDamaged));
  // The stored salt is Base64 text, so it is decoded first and the derivation gets the raw salt
  // bytes rather than their text.
  auto salt = base64url_decode(*settings.local_salt);
  if (!salt) return std::unexpected(std::string(kLocalCredentialDamaged));
  if (!settings.local_password_hash) return std::unexpected(std::string(kLocalCredentialDamaged));
  auto computed = hash_local_password(password, *salt);
  if (!computed) return std::unexpected(computed.error());
  // Both sides are Base64 text of the 32-byte key, 43 characters when well formed; a stored hash
  // of another length starts the comparison as unequal.
  return equal_in_constant_time(*computed, *settings.local_password_hash);
}

}  // namespace quillon
