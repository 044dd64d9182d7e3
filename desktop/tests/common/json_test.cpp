#include "common/json.h"

#include <gtest/gtest.h>

#include <string>

namespace quillon {
namespace {

struct SyntaxCase {
  std::string text;
  std::string message;
};

TEST(ParseJson, SyntaxFaultsNameTheFaultAndItsPosition) {
  const SyntaxCase cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"   ", "EOF while parsing a value at line 1 column 3"},
      {"[", "EOF while parsing a list at line 1 column 1"},
      {"[1", "EOF while parsing a list at line 1 column 2"},
      {"[1,", "EOF while parsing a value at line 1 column 3"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"{", "EOF while parsing an object at line 1 column 1"},
      {"{\"a\"", "EOF while parsing an object at line 1 column 4"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"{\"a\":1,}", "trailing comma at line 1 column 8"},
      {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"{\"a\":1,", "EOF while parsing a value at line 1 column 7"},
      {"\"abc", "EOF while parsing a string at line 1 column 4"},
      {"\"a\\x\"", "invalid escape at line 1 column 4"},
      {"\"\\u12G4\"", "invalid escape at line 1 column 6"},
      {"\"\\uDC00\"", "lone leading surrogate in hex escape at line 1 column 7"},
      {"\"\\uD800\"", "unexpected end of hex escape at line 1 column 8"},
      {"\"\\uD800\\u0041\"", "lone leading surrogate in hex escape at line 1 column 13"},
      {"\"a\tb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"\"\xff\"", "invalid unicode code point at line 1 column 2"},
      {"\"\xed\xa0\x80\"", "invalid unicode code point at line 1 column 2"},
      {"x", "expected value at line 1 column 1"},
      {"tru", "EOF while parsing a value at line 1 column 3"},
      {"trux", "expected ident at line 1 column 4"},
      {"nul1", "expected ident at line 1 column 4"},
      {"01", "invalid number at line 1 column 2"},
      {"-", "invalid number at line 1 column 1"},
      {"-a", "invalid number at line 1 column 2"},
      {"1.", "EOF while parsing a value at line 1 column 2"},
      {"1.e5", "invalid number at line 1 column 3"},
      {"1e", "EOF while parsing a value at line 1 column 2"},
      {"1e+x", "invalid number at line 1 column 4"},
      {"1e400", "number out of range at line 1 column 5"},
      {"+1", "expected value at line 1 column 1"},
      {"[] x", "trailing characters at line 1 column 4"},
      {"1 2", "trailing characters at line 1 column 3"},
      {"[\n  1,\n  ]", "trailing comma at line 3 column 3"},
      {"[1,\n", "EOF while parsing a value at line 2 column 0"},
      {"{\"a\":\n  nul", "EOF while parsing a value at line 2 column 5"},
  };
  for (const auto& c : cases) {
    const auto parsed = parse_json(c.text);
    ASSERT_FALSE(parsed.has_value()) << c.text;
    EXPECT_EQ(parsed.error(), c.message) << c.text;
  }
}

TEST(ParseJson, ValuesHaveTheExpectedTypesAndContent) {
  const auto v = parse_json(R"( {"b":[1,-2,2.5,-0,18446744073709551615,18446744073709551616,1e-400],
      "a":"x\"\\\/\b\f\n\r\t\u00e9\ud83d\ude00", "c":true,"d":false,"e":null,"f":{}} )");
  ASSERT_TRUE(v.has_value()) << v.error();
  const auto& b = (*v)["b"];
  EXPECT_TRUE(b[0].is_number_unsigned());
  EXPECT_EQ(b[0].get<std::uint64_t>(), 1u);
  EXPECT_TRUE(b[1].is_number_integer() && !b[1].is_number_unsigned());
  EXPECT_EQ(b[1].get<std::int64_t>(), -2);
  EXPECT_TRUE(b[2].is_number_float());
  EXPECT_TRUE(b[3].is_number_float());
  EXPECT_TRUE(std::signbit(b[3].get<double>()));
  EXPECT_EQ(b[4].get<std::uint64_t>(), 18446744073709551615u);
  EXPECT_TRUE(b[5].is_number_float());
  EXPECT_EQ(b[6].get<double>(), 0.0);
  EXPECT_EQ((*v)["a"].get<std::string>(), "x\"\\/\b\f\n\r\t\xc3\xa9\xf0\x9f\x98\x80");
  EXPECT_EQ((*v)["c"], true);
  EXPECT_EQ((*v)["d"], false);
  EXPECT_TRUE((*v)["e"].is_null());
  EXPECT_TRUE((*v)["f"].is_object());
}

TEST(ParseJson, IntegerLimits) {
  EXPECT_EQ(parse_json("-9223372036854775808")->get<std::int64_t>(), INT64_MIN);
  EXPECT_TRUE(parse_json("-9223372036854775809")->is_number_float());
}

TEST(ParseJson, KeysAreUniqueSortedByByteAndTheLastDuplicateWins) {
  const auto v = parse_json(R"({"b":1,"a":2,"\u00e9":3,"Z":4,"b":5})");
  ASSERT_TRUE(v.has_value());
  EXPECT_EQ(write_json(*v), "{\"Z\":4,\"a\":2,\"b\":5,\"\xc3\xa9\":3}");
}

// Long strings are scanned several bytes at a time: a byte that needs attention is found at any offset.
TEST(ParseJson, EverySpecialByteIsSeenWhereverItStandsInALongString) {
  struct Special {
    std::string written;  // as it stands in the JSON text
    std::string read;     // what the string holds, or "" when the text is refused
  };
  const Special specials[] = {{"\\\"", "\""}, {"\\n", "\n"}, {"\xC3\xA9", "\xC3\xA9"}, {"\x7F", "\x7F"},
                              {"\x1F", ""},      {"\xFF", ""}};
  for (const Special& special : specials) {
    for (std::size_t before = 0; before < 20; ++before) {
      const std::string head(before, 'a');
      const std::string tail(17 - before % 9, 'b');
      auto parsed = parse_json("\"" + head + special.written + tail + "\"");
      if (special.read.empty()) {
        EXPECT_FALSE(parsed.has_value()) << before;
      } else {
        ASSERT_TRUE(parsed.has_value()) << before << " " << parsed.error();
        EXPECT_EQ(parsed->get<std::string>(), head + special.read + tail) << before;
      }
    }
  }
  // A key longer than a word ends where its quote stands, wherever that is.
  EXPECT_EQ(write_json(*parse_json(R"({"customer_address_1":1,"abcdefgh":2,"abcdefghi":3})")),
            R"({"abcdefgh":2,"abcdefghi":3,"customer_address_1":1})");
}

TEST(ParseJson, NestingIsLimitedAndDeepInputNeverCrashes) {
  const std::string ok = std::string(kJsonNestingLimit, '[') + std::string(kJsonNestingLimit, ']');
  EXPECT_TRUE(parse_json(ok).has_value());
  const std::string deep = std::string(kJsonNestingLimit + 1, '[') + std::string(kJsonNestingLimit + 1, ']');
  const auto failed = parse_json(deep);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error(), "recursion limit exceeded at line 1 column 129");
  std::string objects;
  for (int i = 0; i < 100000; ++i) objects += "{\"a\":";
  EXPECT_EQ(parse_json(objects).error(), "recursion limit exceeded at line 1 column 641");
  EXPECT_FALSE(parse_json(std::string(1000000, '[')).has_value());
}

TEST(WriteJson, CompactWithFixedEscapes) {
  Json v = Json::object();
  v["s"] = std::string("q\" b\\ \b\f\n\r\t \x01\x1f / \x7f \xc3\xa9 \xf0\x9f\x98\x80", 26);
  v["i"] = -5;
  v["u"] = 7u;
  v["f"] = 2.5;
  v["g"] = 10.0;
  v["h"] = 0.1;
  v["big"] = 1e300;
  v["inf"] = std::numeric_limits<double>::infinity();
  v["arr"] = Json::array({nullptr, true, false, Json::object(), Json::array()});
  EXPECT_EQ(write_json(v),
            "{\"arr\":[null,true,false,{},[]],\"big\":1e+300,\"f\":2.5,\"g\":10.0,\"h\":0.1,\"i\":-5,"
            "\"inf\":null,\"s\":\"q\\\" b\\\\ \\b\\f\\n\\r\\t \\u0001\\u001f / \x7f \xc3\xa9 \xf0\x9f\x98\x80\","
            "\"u\":7}");
}

TEST(WriteJson, ParsedTextsRoundTrip) {
  const char* texts[] = {
      R"({"a":[1,-1,0.30000000000000004,1e-7,123456789.125,"\u0000"],"b":{"c":null}})",
      R"([[],{},"",-9223372036854775808,18446744073709551615])",
  };
  for (const char* text : texts) {
    const auto first = parse_json(text);
    ASSERT_TRUE(first.has_value()) << first.error();
    const auto written = write_json(*first);
    const auto second = parse_json(written);
    ASSERT_TRUE(second.has_value()) << written;
    EXPECT_EQ(*first, *second) << written;
    EXPECT_EQ(write_json(*second), written);
  }
}

TEST(WriteJson, WrittenStringsAreRecognisedWhereTheyEnd) {
  std::string every_byte;
  for (int c = 0; c < 256; ++c) every_byte.push_back(static_cast<char>(c));
  const std::string texts[] = {"", "plain", "q\" b\\ \b\f\n\r\t \x01\x1f / \x7f \xc3\xa9 \xf0\x9f\x98\x80", every_byte};
  for (const std::string& text : texts) {
    std::string written = "x";
    append_json_string(written, text);
    EXPECT_EQ(end_of_written_json_string(written + ",\"next\"", 1), written.size()) << written;
  }

  // Valid JSON strings, but not as they are written here.
  const char* others[] = {R"("a\/b")",  R"("\u0041")", R"("\u000a")",      R"("\u001F")",
                          R"("\u0080")", R"("\u00")",   R"("\ud83d\ude00")", "\"a\tb\"",
                          "\"\xff\"",   "\"\xc3\"",    R"("open)",         R"(open")",
                          R"("\)"};
  for (const char* text : others) EXPECT_EQ(end_of_written_json_string(text, 0), std::string_view::npos) << text;
}

TEST(WriteJson, PrettyUsesTwoSpaces) {
  const auto v = parse_json(R"({"b":[1,{}],"a":{"x":"y"},"c":[]})");
  EXPECT_EQ(write_json_pretty(*v), "{\n  \"a\": {\n    \"x\": \"y\"\n  },\n  \"b\": [\n    1,\n    {}\n  ],\n  \"c\": []\n}");
}

TEST(DescribeJsonValue, NamesWhatWasFound) {
  const std::pair<Json, std::string> cases[] = {
      {nullptr, "null"},
      {true, "boolean `true`"},
      {false, "boolean `false`"},
      {5u, "integer `5`"},
      {-5, "integer `-5`"},
      {2.5, "floating point `2.5`"},
      {10.0, "floating point `10.0`"},
      {-0.5, "floating point `-0.5`"},
      {"a\"b\\c\nd\x01", "string \"a\\\"b\\\\c\\nd\\u{1}\""},
      {Json::array(), "sequence"},
      {Json::object(), "map"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(describe_json_value(value), text);
}

TEST(JsonMessages, TypedReadTexts) {
  EXPECT_EQ(invalid_type_message(Json(10u), "a string"), "invalid type: integer `10`, expected a string");
  EXPECT_EQ(invalid_length_message(3, "struct Line with 4 elements"), "invalid length 3, expected struct Line with 4 elements");
  EXPECT_EQ(missing_field_message("kind"), "missing field `kind`");
  EXPECT_EQ(duplicate_field_message("price"), "duplicate field `price`");
  EXPECT_EQ(unknown_variant_message("x", {"A", "B", "C"}), "unknown variant `x`, expected one of `A`, `B`, `C`");
  EXPECT_EQ(unknown_variant_message("x", {"A", "B"}), "unknown variant `x`, expected `A` or `B`");
  EXPECT_EQ(unknown_variant_message("x", {"A"}), "unknown variant `x`, expected `A`");
  EXPECT_EQ(invalid_args_message("mutation", "mutate", "missing field `kind`"),
            "invalid args `mutation` for command `mutate`: missing field `kind`");
  EXPECT_EQ(missing_args_key_message("mutate", "mutation"), "command mutate missing required key mutation");
  EXPECT_EQ(bytes_payload_message("mutate", "mutation"),
            "command mutate expected a value for key mutation but the IPC call used a bytes payload");
  EXPECT_EQ(read_json_text(Json("x")).value(), "x");
  EXPECT_EQ(read_json_text(Json(nullptr)).error(), "invalid type: null, expected a string");
}

// A value echoed into a message keeps its first 100 characters; escapes are written after the cut.
// Compared on a prefix longer than each message, so that a failure does not print a megabyte.
TEST(JsonMessages, EchoedValuesAreCutShort) {
  const std::string long_text(1'000'000, 'k');
  const std::string shown = std::string(100, 'k') + "\u2026";
  EXPECT_EQ(describe_json_value(Json(long_text)).substr(0, 400), "string \"" + shown + "\"");
  EXPECT_EQ(invalid_type_message(Json(long_text), "a boolean").substr(0, 400), "invalid type: string \"" + shown + "\", expected a boolean");
  EXPECT_EQ(unknown_variant_message(long_text, {"A", "B"}).substr(0, 400), "unknown variant `" + shown + "`, expected `A` or `B`");
  std::string quotes;
  for (int i = 0; i < 100; ++i) quotes += "\\\"";
  EXPECT_EQ(describe_json_value(Json(std::string(150, '"'))).substr(0, 400), "string \"" + quotes + "\u2026\"");
}

TEST(JsonPullReader, SeesMembersInTextOrderWithDuplicates) {
  JsonPullReader reader(R"( [ {"b":1, "a":"x", "b":[2]} , "s" ] )");
  ASSERT_EQ(reader.peek_value().value(), JsonPullReader::Kind::kArray);
  ASSERT_TRUE(reader.begin_array().has_value());
  ASSERT_TRUE(reader.next_element(true).value());
  ASSERT_EQ(reader.peek_value().value(), JsonPullReader::Kind::kObject);
  ASSERT_TRUE(reader.begin_object().has_value());
  std::vector<std::string> keys;
  for (bool first = true;; first = false) {
    auto key = reader.next_key(first);
    ASSERT_TRUE(key.has_value()) << key.error();
    if (!*key) break;
    keys.push_back(**key);
    ASSERT_TRUE(reader.skip_value().has_value());
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"b", "a", "b"}));
  ASSERT_TRUE(reader.next_element(false).value());
  EXPECT_EQ(reader.read_string().value(), "s");
  EXPECT_FALSE(reader.next_element(false).value());
  EXPECT_TRUE(reader.finish().has_value());
}

TEST(JsonPullReader, EndingAnArrayEarly) {
  const SyntaxCase cases[] = {
      {"[1]", ""},
      {"[1,2]", "trailing characters at line 1 column 4"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"[1 , \n ]", "trailing comma at line 2 column 2"},
      {"[1", "EOF while parsing a list at line 1 column 2"},
  };
  for (const auto& c : cases) {
    JsonPullReader reader(c.text);
    ASSERT_TRUE(reader.begin_array().has_value());
    ASSERT_TRUE(reader.next_element(true).value());
    ASSERT_TRUE(reader.skip_value().has_value());
    const auto ended = reader.end_array_early();
    EXPECT_EQ(ended.has_value() ? "" : ended.error(), c.message) << c.text;
  }
}

}  // namespace
}  // namespace quillon
