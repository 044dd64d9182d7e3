/*
 * Tests the connection settings: their defaults, the validation rules and the order they are
 * checked in, the compact and indented JSON writers, and the two readers.
 * deserialize_connection_settings reads text and read_config_value reads parsed Json. Both accept
 * an object with keys missing or unknown, or an array of strings taken in field order, and they
 * fill the gaps from default_connection_settings. Reading never validates, so
 * validate_connection_settings is run on its own and answers only the first broken rule: portal
 * address, then channel, then client id.
 */
#include "account/config.h"

#include <gtest/gtest.h>

#include <string>

#include "common/base64.h"

namespace quillon {
namespace {

// Expected error texts, compared whole, so changing a message in the code means changing it here
// too.
const std::string kOrigin = "Use the portal's HTTPS origin, without a path, password, query, or fragment.";
const std::string kInvalid = "Enter a valid HTTPS portal address.";
const std::string kChannel = "Choose stable or beta updates.";
const std::string kClient = "Enter a Google Desktop OAuth client ID, not an API key or client secret.";
const std::string kSuffix = ".apps.googleusercontent.com";

// Checks the shape of the defaults rather than their values: the lengths, a portal address with no
// trailing slash, the stable channel, and an update key that Base64-decodes to a two-line text
// file.
TEST(ConnectionSettings, DefaultsHaveTheirFormsAndPass) {
  Config c = default_connection_settings();
  EXPECT_TRUE(validate_connection_settings(c).has_value());
  EXPECT_EQ(c.portal_url.size(), 33u);
  EXPECT_FALSE(c.portal_url.ends_with("/"));
  EXPECT_EQ(c.google_client_id.size(), 72u);
  EXPECT_EQ(c.update_channel, "stable");
  // The update key decodes to a two-line minisign public-key file of 114 bytes.
  ASSERT_EQ(c.update_public_key.size(), 152u);
  auto file = base64_decode(c.update_public_key);
  ASSERT_TRUE(file.has_value()) << file.error();
  ASSERT_EQ(file->size(), 114u);
  EXPECT_TRUE(file->starts_with("untrusted comment: "));
  // The first line ends at offset 56, so the key line starts at 57.
  EXPECT_EQ(file->find('\n'), 56u);
  EXPECT_EQ(file->substr(57, 2), "RW");  // Ed25519 signature algorithm tag, Base64 encoded
  EXPECT_EQ(file->back(), '\n');
}

// One row of the validation table. The update key is the fixed text key in every row, so it plays
// no part here.
struct ValidationCase {
  std::string portal_url;
  std::string channel;
  std::string client_id;
  std::string message;  // empty: valid
};

class Validation : public ::testing::TestWithParam<ValidationCase> {};

// A row that lists a message must get exactly that message, even where later fields are broken as
// well.
TEST_P(Validation, AnswersTheFirstBrokenRule) {
  const auto& v = GetParam();
  // The aggregate order is portal address, client id, update key, channel, which differs from the
  // row's order.
  Config c{v.portal_url, v.client_id, "key", v.channel};
  auto result = validate_connection_settings(c);
  if (v.message.empty()) {
    EXPECT_TRUE(result.has_value()) << result.error();
  } else {
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), v.message);
  }
}

const std::string kId = "1234-abc" + kSuffix;

// Accepted portal forms include surrounding spaces, an upper-case scheme and host, one trailing
// slash, a lone /. path and a port. Any other path, user info, an empty query or fragment, or a
// scheme other than https is not an origin; empty, scheme-less, host-less, port 99999 and a space
// in the host are invalid. The channel must be exactly stable or beta in lower case. A client id
// may be empty, or must end in the lower-case suffix with at most 250 characters: 223 ones plus
// the 27-character suffix pass, 224 fail.
INSTANTIATE_TEST_SUITE_P(
    Table, Validation,
    ::testing::Values(
        ValidationCase{"https://portal.example", "stable", kId, ""},
        ValidationCase{"https://portal.example/", "beta", "", ""},
        ValidationCase{"https://portal.example:8443", "stable", kId, ""},
        ValidationCase{" HTTPS://Portal.Example/ ", "stable", kId, ""},
        ValidationCase{"https://portal.example/.", "stable", kId, ""},
        ValidationCase{"https://portal.example/api", "stable", kId, kOrigin},
        ValidationCase{"https://portal.example//", "stable", kId, kOrigin},
        ValidationCase{"https://user@portal.example", "stable", kId, kOrigin},
        ValidationCase{"https://:secret@portal.example", "stable", kId, kOrigin},
        ValidationCase{"https://portal.example?", "stable", kId, kOrigin},
        ValidationCase{"https://portal.example/?a=1", "stable", kId, kOrigin},
        ValidationCase{"https://portal.example#", "stable", kId, kOrigin},
        ValidationCase{"http://portal.example", "stable", kId, kOrigin},
        ValidationCase{"ftp://portal.example", "stable", kId, kOrigin},
        ValidationCase{"mailto:a@portal.example", "stable", kId, kOrigin},
        ValidationCase{"", "stable", kId, kInvalid},
        ValidationCase{"portal.example", "stable", kId, kInvalid},
        ValidationCase{"https://", "stable", kId, kInvalid},
        ValidationCase{"https://portal.example:99999", "stable", kId, kInvalid},
        ValidationCase{"https://por tal.example", "stable", kId, kInvalid},
        // The portal address is checked before the channel, the channel before the client id.
        ValidationCase{"https://portal.example/x", "Stable", "AIza", kOrigin},
        ValidationCase{"https://portal.example", "Stable", kId, kChannel},
        ValidationCase{"https://portal.example", "stable ", kId, kChannel},
        ValidationCase{"https://portal.example", "", kId, kChannel},
        ValidationCase{"https://portal.example", "beta", "AIzaSyA-123456789012345678901234567890", kClient},
        ValidationCase{"https://portal.example", "beta", kSuffix, ""},
        ValidationCase{"https://portal.example", "beta", kSuffix.substr(1), kClient},
        ValidationCase{"https://portal.example", "beta", std::string(224, '1') + kSuffix, kClient},
        ValidationCase{"https://portal.example", "beta", std::string(223, '1') + kSuffix, ""},
        ValidationCase{"https://portal.example", "beta", "1234-ABC.APPS.GOOGLEUSERCONTENT.COM", kClient}));

// Fields are written as portalUrl, googleClientId, updatePublicKey, updateChannel, with quotes and
// backslashes escaped. The indented writer takes the indent of the enclosing level: with 2, keys
// sit at four spaces and the closing brace at two, with no trailing line feed.
TEST(ConnectionSettings, WritersKeepTheFieldOrder) {
  Config c{"https://p.example", "id\"1", "k\\ey", "beta"};
  EXPECT_EQ(serialize_config(c),
            R"({"portalUrl":"https://p.example","googleClientId":"id\"1","updatePublicKey":"k\\ey","updateChannel":"beta"})");
  std::string pretty;
  serialize_config_pretty(c, pretty, 2);
  EXPECT_EQ(pretty,
            "{\n    \"portalUrl\": \"https://p.example\",\n    \"googleClientId\": \"id\\\"1\",\n"
            "    \"updatePublicKey\": \"k\\\\ey\",\n    \"updateChannel\": \"beta\"\n  }");
}

// An empty object gives the defaults. Unknown keys are skipped whatever their value, and keys
// match case-sensitively, so PortalUrl holding a number is ignored rather than refused.
TEST(ConnectionSettings, ReadingFillsMissingKeysSkipsUnknownOnes) {
  auto empty = deserialize_connection_settings("{}");
  ASSERT_TRUE(empty.has_value()) << empty.error();
  EXPECT_EQ(*empty, default_connection_settings());

  auto beta = deserialize_connection_settings(R"({"updateChannel":"beta","PortalUrl":5,"extra":{"a":[1,2]}})");
  ASSERT_TRUE(beta.has_value()) << beta.error();
  Config expected = default_connection_settings();
  expected.update_channel = "beta";
  EXPECT_EQ(*beta, expected);

  // An array fills fields in order and leaves the rest at their defaults.
  auto array = deserialize_connection_settings(R"(["https://a.example","id"])");
  ASSERT_TRUE(array.has_value()) << array.error();
  EXPECT_EQ(array->portal_url, "https://a.example");
  EXPECT_EQ(array->google_client_id, "id");
  EXPECT_EQ(array->update_channel, "stable");

  // Reading never validates.
  auto invalid = deserialize_connection_settings(R"({"portalUrl":"nonsense","updateChannel":"x"})");
  ASSERT_TRUE(invalid.has_value());
  EXPECT_EQ(invalid->portal_url, "nonsense");
}

// Refused input: a key with the wrong type or null, a repeated key, an array of five items or one
// holding a non-string, a top-level null, string or boolean, trailing text, and empty input.
TEST(ConnectionSettings, ReadingRefusesWrongTypesDuplicatesAndOtherValues) {
  const char* bad[] = {
      R"({"portalUrl":5})",
      R"({"updateChannel":null})",
      R"({"portalUrl":"a","portalUrl":"b"})",
      R"(["a","b","c","d","e"])",
      R"(["a",1])",
      "null",
      "\"https://a.example\"",
      "true",
      "{} x",
      "",
  };
  for (const char* text : bad) EXPECT_FALSE(deserialize_connection_settings(text).has_value()) << text;
  auto dup = deserialize_connection_settings(R"({"portalUrl":"a","portalUrl":"b"})");
  // The duplicate error names the repeated key, and the wrong-shape error names struct Config.
  EXPECT_NE(dup.error().find("portalUrl"), std::string::npos) << dup.error();
  auto other = deserialize_connection_settings("null");
  EXPECT_NE(other.error().find("struct Config"), std::string::npos) << other.error();
}

// read_config_value applies the text reader's rules to Json that is already parsed.
// identify_config_field maps a JSON key to its field and matches case-sensitively.
TEST(ConnectionSettings, ValueReaderFollowsTheSameRules) {
  auto beta = read_config_value(*parse_json(R"({"updateChannel":"beta","other":1})"));
  ASSERT_TRUE(beta.has_value());
  EXPECT_EQ(beta->update_channel, "beta");
  EXPECT_EQ(beta->portal_url, default_connection_settings().portal_url);
  EXPECT_FALSE(read_config_value(*parse_json(R"({"portalUrl":1})")).has_value());
  EXPECT_FALSE(read_config_value(Json(nullptr)).has_value());
  EXPECT_FALSE(read_config_value(*parse_json(R"(["a","b","c","d","e"])")).has_value());
  EXPECT_EQ(identify_config_field("updatePublicKey"), ConfigField::kUpdatePublicKey);
  EXPECT_EQ(identify_config_field("portalurl"), std::nullopt);
}

}  // namespace
}  // namespace quillon
