/*
 * Tests the local password functions. `hash_local_password` is checked against fixed known
 * answers, and `new_password_salt` for its output format and its failure on a broken random
 * source. `verify_local_password` is checked on the salt and hash stored in a `Saved` record. A
 * stored salt that is missing or badly encoded, or a missing hash, is reported as damage. A
 * malformed hash only fails to match. The verify tests use the salt's text form with hashes
 * derived from its raw bytes, so they also cover the decoding step.
 */
#include "account/local_password.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "common/base64.h"
#include "fake_random.h"

namespace quillon {
namespace {

// 32 bytes with values 0 through 31.
std::string salt_bytes() {
  std::string s;
  for (int i = 0; i < 32; ++i) s.push_back(static_cast<char>(i));
  return s;
}

// Text form of `salt_bytes()`; verifying with it accepts the hash derived from those raw bytes.
constexpr char kSaltText[] = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8";

// A password and its expected hash for the 32-byte salt.
struct Vector {
  std::string password;
  std::string hash;
};

// Expected values computed independently (HMAC-SHA-256 iterated 210,000 times, salt bytes 00..1F).
class KnownAnswers : public ::testing::TestWithParam<Vector> {};

TEST_P(KnownAnswers, DerivationMatches) {
  auto hash = hash_local_password(GetParam().password, salt_bytes());
  ASSERT_TRUE(hash.has_value());
  EXPECT_EQ(*hash, GetParam().hash);
}

INSTANTIATE_TEST_SUITE_P(
    Pbkdf2Sha256, KnownAnswers,
    ::testing::Values(Vector{"correct horse battery staple", "dg7agt-y14k2K9a3oAG-Nmdds4gpbpeD93RWPvzZ_II"},
                      Vector{"correct horse battery staple ", "kudK0e7no09ZYnSduhyksiJWJxCbMLd2Y4hxQ3MdWsE"},
                      Vector{"", "2n4JN5bKOf7YcXmnKhHoSKPe0J7gPDZjcBBVh1UrPt8"},
                      Vector{"p\xC3\xA4ssw\xC3\xB6rd \xE2\x9C\x93", "OjvuvSqIASvRnnjC7_lXSlu7H1u6V07VvCRKvmPgqK4"},
                      // Longer than the HMAC block: the key is hashed first.
                      Vector{std::string(100, 'x'), "9IuXWD7nd4gRB7idNIdH2d5yBxA7yB74f4DOk3m1Cgk"}));

// The four bytes of "salt" are used as given, not decoded as base64url text.
TEST(LocalPassword, SaltTextSaltIsTheRawBytesNotTheText) {
  auto hash = hash_local_password("password", "salt");
  ASSERT_TRUE(hash.has_value());
  EXPECT_EQ(*hash, "nV9od0MG6u5secW006JjkH-BxV1NqhxQWF4ehJBl4JA");
}

// Each salt is 43 URL-safe characters that decode to 32 bytes, and four draws give four different
// salts.
TEST(LocalPassword, SaltsAreFreshUrlSafeAndUnpadded) {
  auto& random = system_random();
  std::set<std::string> seen;
  for (int i = 0; i < 4; ++i) {
    auto salt = new_password_salt(random);
    ASSERT_TRUE(salt.has_value());
    EXPECT_EQ(salt->size(), 43u);
    EXPECT_EQ(salt->find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
              std::string::npos);
    auto decoded = base64url_decode(*salt);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->size(), 32u);
    seen.insert(*salt);
  }
  EXPECT_EQ(seen.size(), 4u);
}

TEST(LocalPassword, RandomFailureIsReported) {
  // A random source that fails must yield no salt.
  testing_support::FailingRandom random;
  EXPECT_FALSE(new_password_salt(random).has_value());
}

// Builds a `Saved` record holding only the local salt and hash.
Saved stored(std::optional<std::string> salt, std::optional<std::string> hash) {
  Saved saved;
  saved.local_salt = std::move(salt);
  saved.local_password_hash = std::move(hash);
  return saved;
}

TEST(VerifyLocalPassword, MatchesOnlyTheExactPassword) {
  auto saved = stored(kSaltText, "dg7agt-y14k2K9a3oAG-Nmdds4gpbpeD93RWPvzZ_II");
  EXPECT_EQ(verify_local_password(saved, "correct horse battery staple"), true);
  EXPECT_EQ(verify_local_password(saved, "correct horse battery staple "), false);
  EXPECT_EQ(verify_local_password(saved, "Correct horse battery staple"), false);
}

TEST(VerifyLocalPassword, MalformedStoredHashNeverMatchesAndIsNotDamage) {
  const std::string good = "dg7agt-y14k2K9a3oAG-Nmdds4gpbpeD93RWPvzZ_II";
  // A hash one character too long, one too short, not base64url at all, or empty only fails to
  // match; it is not reported as damage.
  for (const std::string& hash : {good + "A", good.substr(0, 42), std::string("not base64 at all!"), std::string()}) {
    EXPECT_EQ(verify_local_password(stored(kSaltText, hash), "correct horse battery staple"), false) << hash;
  }
}

TEST(VerifyLocalPassword, MissingOrMalformedSaltIsDamaged) {
  const std::string hash = "dg7agt-y14k2K9a3oAG-Nmdds4gpbpeD93RWPvzZ_II";
  const std::optional<std::string> bad_salts[] = {
      std::nullopt,
      std::string(kSaltText) + "=",                    // padding
      "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh+",   // '+' is not URL-safe
      "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh/",   // nor '/'
      "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh9",   // non-zero spare bits
  };
  for (const auto& salt : bad_salts) {
    auto result = verify_local_password(stored(salt, hash), "x");
    ASSERT_FALSE(result.has_value()) << salt.value_or("null");
    EXPECT_EQ(result.error(), "Local credential is damaged.");
  }
  // A missing hash counts as damage, unlike a malformed one.
  auto no_hash = verify_local_password(stored(kSaltText, std::nullopt), "x");
  ASSERT_FALSE(no_hash.has_value());
  EXPECT_EQ(no_hash.error(), "Local credential is damaged.");
}

TEST(VerifyLocalPassword, SaltOfAnotherLengthIsUsedAsItIs) {
  auto hash = hash_local_password("pw", "salt");
  ASSERT_TRUE(hash.has_value());
  // A 4-byte salt is accepted; verification does not require 32 bytes.
  EXPECT_EQ(verify_local_password(stored(base64url_encode("salt"), *hash), "pw"), true);
}

}  // namespace
}  // namespace quillon
