/*
 * Tests semantic version parsing and ordering through the order helper. The tests check strict
 * precedence in both directions, that build metadata plays no part in comparison, and which texts
 * are refused or accepted as versions.
 */
#include "updates/semver.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

// Dereferences both parse results without checking, so every text passed here must parse. A
// negative result means a sorts before b.
int order(const char* a, const char* b) { return compare_versions(*parse_semantic_version(a), *parse_semantic_version(b)); }

TEST(SemanticVersion, OrderFollowsPrecedenceRules) {
  struct Case {
    const char* lower;
    const char* higher;
  };
  // Numeric parts compare as numbers, so "1.0.9" comes before "1.0.10". A pre-release sorts before
  // its release, and numeric identifiers sort before alphanumeric ones. A longer pre-release list
  // sorts after its own prefix.
  const Case cases[] = {
      {"1.0.0", "1.0.1"},        {"1.0.9", "1.0.10"},          {"1.9.0", "1.10.0"},
      {"1.99.99", "2.0.0"},      {"1.0.0-alpha", "1.0.0"},     {"1.0.0-alpha", "1.0.0-alpha.1"},
      {"1.0.0-alpha.1", "1.0.0-alpha.beta"}, {"1.0.0-beta.2", "1.0.0-beta.11"}, {"1.0.0-rc.1", "1.0.0"},
  };
  for (const auto& c : cases) {
    EXPECT_LT(order(c.lower, c.higher), 0) << c.lower << " < " << c.higher;
    EXPECT_GT(order(c.higher, c.lower), 0) << c.higher << " > " << c.lower;
  }
  // Build metadata after '+' is ignored, so two versions that differ only there compare equal.
  EXPECT_EQ(order("1.0.0+build.5", "1.0.0+other"), 0);
  EXPECT_EQ(order("2.1.0", "2.1.0"), 0);
}

TEST(SemanticVersion, RefusesTextsThatAreNotVersions) {
  // Refused are missing or extra parts, a leading "v", leading zeros in numbers, empty
  // identifiers, and surrounding spaces. Also refused are a negative part, a number too large, and
  // an underscore in an identifier.
  for (const char* text : {"", "1", "1.0", "1.0.0.0", "v1.0.0", "01.0.0", "1.0.0-", "1.0.0-01", "1.0.0+", "1.0.0-a..b",
                           " 1.0.0", "1.0.0 ", "1.-1.0", "99999999999999999999.0.0", "1.0.0-beta_1"}) {
    EXPECT_FALSE(parse_semantic_version(text).has_value()) << '"' << text << '"';
  }
  // Zero parts, hyphens inside identifiers, and build metadata with or without a pre-release are
  // all valid.
  for (const char* text : {"0.0.0", "1.0.0-0.3.7", "1.0.0-x-y.7z.92", "1.0.0+20130313144700", "1.0.0-beta+exp.sha.5114f85"}) {
    EXPECT_TRUE(parse_semantic_version(text).has_value()) << text;
  }
}

}  // namespace
}  // namespace quillon
