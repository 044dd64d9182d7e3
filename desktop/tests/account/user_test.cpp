/*
 * Checks the user record's text forms. serialize_user writes compact JSON and leaves out an absent
 * picture, and serialize_user_pretty indents from a given depth. deserialize_user and
 * read_user_value accept an object or a positional array of three or four elements, and the table
 * test requires both readers to agree.
 */
#include "account/user.h"

#include <gtest/gtest.h>

#include <string>

namespace quillon {
namespace {

TEST(UserRecord, WritersLeaveAnAbsentPictureOut) {
  User plain{"u1", "Nimal \"N\"", "n@example.com", std::nullopt};
  EXPECT_EQ(serialize_user(plain), R"({"id":"u1","name":"Nimal \"N\"","email":"n@example.com"})");
  User pictured{"u1", "", "n@example.com", "https://img.example/a.png"};
  EXPECT_EQ(serialize_user(pictured), R"({"id":"u1","name":"","email":"n@example.com","picture":"https://img.example/a.png"})");
  std::string pretty;
  // 2 is the starting depth: the fields get four spaces and the closing brace two.
  serialize_user_pretty(pictured, pretty, 2);
  EXPECT_EQ(pretty,
            "{\n    \"id\": \"u1\",\n    \"name\": \"\",\n    \"email\": \"n@example.com\",\n"
            "    \"picture\": \"https://img.example/a.png\"\n  }");
}

TEST(UserRecord, WrittenTextReadsBackTheSameUser) {
  // A newline, a backslash and non-ASCII text survive the write and read back.
  for (const User& u : {User{"u", "n", "e", std::nullopt}, User{"u\n", "\xE2\x9C\x93", "e\\", "p"}}) {
    auto read = deserialize_user(serialize_user(u));
    ASSERT_TRUE(read.has_value()) << read.error();
    EXPECT_EQ(*read, u);
  }
}

struct ReadCase {
  std::string text;
  bool ok;
  std::optional<std::string> picture = std::nullopt;
};

class ReadUser : public ::testing::TestWithParam<ReadCase> {};

// Extra keys are ignored, picture may be null or absent, and key names are case-sensitive, so
// "Email" does not count.
TEST_P(ReadUser, TextAndValueReadersAgree) {
  const auto& c = GetParam();
  auto from_text = deserialize_user(c.text);
  EXPECT_EQ(from_text.has_value(), c.ok) << (from_text ? "read" : from_text.error());
  if (from_text) {
    EXPECT_EQ(from_text->picture, c.picture);
  }
  // A parsed value has lost any duplicate key, so only texts without duplicates are compared.
  if (c.text.find("\"id\":\"a\",\"id\"") == std::string::npos) {
    auto parsed = parse_json(c.text);
    if (parsed) {
      auto from_value = read_user_value(*parsed);
      EXPECT_EQ(from_value.has_value(), c.ok) << c.text;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReadUser,
    ::testing::Values(ReadCase{R"({"id":"a","name":"b","email":"c"})", true},
                      ReadCase{R"({"id":"a","name":"b","email":"c","picture":null})", true},
                      ReadCase{R"({"id":"a","name":"b","email":"c","picture":"p","x":[1]})", true, "p"},
                      ReadCase{R"(["a","b","c"])", true},
                      ReadCase{R"(["a","b","c","p"])", true, "p"},
                      ReadCase{R"(["a","b","c",null])", true},
                      ReadCase{R"(["a","b"])", false},
                      ReadCase{R"(["a","b","c","d","e"])", false},
                      ReadCase{R"({"id":"a","name":"b","email":5})", false},
                      ReadCase{R"({"id":"a","email":"c"})", false},
                      ReadCase{R"({"id":"a","name":"b","Email":"c"})", false},
                      ReadCase{R"({"id":"a","name":"b","email":"c","picture":1})", false},
                      ReadCase{R"({"id":"a","id":"a","name":"b","email":"c"})", false},
                      ReadCase{"null", false}, ReadCase{"\"a\"", false}, ReadCase{"", false}));

// The error names the first missing field in id, name, email order, and a non-object input
// mentions struct User.
TEST(UserRecord, MissingKeysAreNamedInOrder) {
  auto none = deserialize_user("{}");
  ASSERT_FALSE(none.has_value());
  EXPECT_NE(none.error().find("missing field `id`"), std::string::npos) << none.error();
  auto no_email = read_user_value(*parse_json(R"({"id":"a","name":"b"})"));
  ASSERT_FALSE(no_email.has_value());
  EXPECT_NE(no_email.error().find("missing field `email`"), std::string::npos) << no_email.error();
  auto other = deserialize_user("7");
  ASSERT_FALSE(other.has_value());
  EXPECT_NE(other.error().find("struct User"), std::string::npos) << other.error();
}

}  // namespace
}  // namespace quillon
