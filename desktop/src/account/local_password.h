// The local password: a random salt, PBKDF2-HMAC-SHA256 derivation and the check against the stored
// hash. Never stores or returns the password, and never compares hashes in a time that leaks where they differ.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "account/access_store.h"
#include "common/random.h"

namespace quillon {

// Stored hashes do not record their iteration count, so it can never change.
inline constexpr unsigned kLocalPasswordIterations = 210000;
inline constexpr std::size_t kLocalPasswordBytes = 32;

inline constexpr std::string_view kLocalCredentialDamaged = "Local credential is damaged.";
inline constexpr std::string_view kCannotDerivePassword = "Could not derive the local password.";

// 32 random bytes as URL-safe Base64 without padding (43 characters), or the random source's failure.
std::expected<std::string, std::string> new_password_salt(Random& random);

// PBKDF2-HMAC-SHA256 of the password's bytes exactly as given, with the raw salt bytes, 210,000
// iterations and a 32-byte key, as URL-safe Base64 without padding. Fails only when the crypto
// library itself fails (kCannotDerivePassword), so a caller never stores an empty hash.
std::expected<std::string, std::string> hash_local_password(std::string_view password, std::string_view salt);

// True when the password gives the stored hash; "Local credential is damaged." when the salt or the
// hash is missing or the salt is not strict URL-safe Base64. A malformed stored hash never matches.
std::expected<bool, std::string> verify_local_password(const Saved& settings, std::string_view password);

}  // namespace quillon
