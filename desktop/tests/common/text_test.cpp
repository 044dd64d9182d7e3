#include "common/text.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

TEST(Text, WhiteSpaceIsExactlyTheUnicodeList) {
  const char32_t white[] = {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20, 0x85, 0xA0, 0x1680, 0x2000, 0x2005,
                            0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
  for (const char32_t c : white) EXPECT_TRUE(is_white_space(c)) << static_cast<unsigned>(c);
  const char32_t other[] = {0x00, 0x1C, 0x1F, 0x200B, 0x180E, 0xFEFF, 0x2060, 0x21, 0x7F, 0x2030};
  for (const char32_t c : other) EXPECT_FALSE(is_white_space(c)) << static_cast<unsigned>(c);
}

TEST(Text, TrimRemovesWhiteSpaceAtBothEndsOnly) {
  const std::pair<std::string, std::string> cases[] = {
      {"  a b  ", "a b"},
      {"\xc2\xa0" "12" "\xe3\x80\x80", "12"},           // no-break space, ideographic space
      {"\xe2\x80\x8b" "x", "\xe2\x80\x8b" "x"},         // zero-width space is not white space
      {"\t\n\v\f\r x \xc2\x85", "x"},
      {"   ", ""},
      {"", ""},
      {"a\xc2\xa0" "b", "a\xc2\xa0" "b"},
      {"\xff ", "\xff"},                                  // malformed bytes are kept, never skipped
      {" \xa0", "\xa0"},                                  // a lone continuation byte is not a no-break space
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(trim_white_space(in), out) << in;
}

TEST(Text, CountsAndValidation) {
  EXPECT_EQ(count_characters("abc"), 3u);
  EXPECT_EQ(count_characters("\xc3\xa9\xf0\x9f\x98\x80"), 2u);
  EXPECT_EQ(count_bytes("\xc3\xa9\xf0\x9f\x98\x80"), 6u);
  EXPECT_EQ(count_characters("\xff\xfe"), 2u);
  EXPECT_TRUE(is_valid_utf8("a\xc3\xa9\xf4\x8f\xbf\xbf"));
  const char* bad[] = {"\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xe2\x82", "\x80", "\xf8\x88\x80\x80\x80"};
  for (const char* b : bad) EXPECT_FALSE(is_valid_utf8(b)) << b;
  EXPECT_TRUE(contains_white_space("a\xe3\x80\x80" "b"));
  EXPECT_FALSE(contains_white_space("a@b"));
}

TEST(Text, AppendUtf8) {
  std::string out;
  for (const char32_t c : {U'a', U'\u00e9', U'\u20ac', U'\U0001F600'}) append_utf8(out, c);
  EXPECT_EQ(out, "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80");
}

// A value from a request is echoed at most 100 characters long, cut between two characters.
TEST(Text, AnEchoedValueIsCutAfterAHundredCharacters) {
  const std::string a100(100, 'a');
  std::string e100;
  for (int i = 0; i < 100; ++i) e100 += "\u00e9";
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"mutate", "mutate"},
      {a100, a100},
      {a100 + "b", a100 + "\u2026"},
      {e100, e100},
      {e100 + "\u00e9", e100 + "\u2026"},
      {std::string(99, 'a') + "\U0001F600\U0001F600", std::string(99, 'a') + "\U0001F600\u2026"},
      {std::string(150, '\xff'), std::string(100, '\xff') + "\u2026"},  // each malformed byte one character
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(shorten_echoed_value(in), out) << in;
  EXPECT_EQ(shorten_echoed_value(std::string(10'000'000, 'x')).size(), 100u + 3u);
}

}  // namespace
}  // namespace quillon
