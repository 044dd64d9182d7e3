#include "common/base64.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

TEST(Base64, EncodesTheRfcVectors) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};
  for (const auto& [plain, encoded] : cases) {
    EXPECT_EQ(base64_encode(plain), encoded);
    EXPECT_EQ(base64_decode(encoded).value(), plain);
  }
  const std::string bytes("\xfb\xff\xbf", 3);
  EXPECT_EQ(base64_encode(bytes), "+/+/");
  EXPECT_EQ(base64url_encode(bytes), "-_-_");
  EXPECT_EQ(base64url_encode("f"), "Zg");
  EXPECT_EQ(base64url_decode("-_-_").value(), bytes);
  EXPECT_EQ(base64url_encode(std::string(32, '\x01')).size(), 43u);
}

TEST(Base64, DecodingIsStrict) {
  const char* bad_standard[] = {"Zg", "Zg=", "Zg===", "Zh==", "Zm9=", "Zm9v\n", " Zm9v", "Zm 9v", "Zm9v====",
                                "Z===", "-_-_", "Zg==Zg==", "=Zg=", "Zm9vYg=A"};
  for (const char* text : bad_standard) EXPECT_FALSE(base64_decode(text).has_value()) << text;
  const char* bad_url[] = {"Zg==", "Z", "Zh", "+/+/", "Zm9v ", "Zm9=" };
  for (const char* text : bad_url) EXPECT_FALSE(base64url_decode(text).has_value()) << text;
}

TEST(Base64, EveryByteRoundTrips) {
  std::string all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  for (std::size_t n = 0; n <= all.size(); n += 37) {
    const std::string part = all.substr(0, n);
    EXPECT_EQ(base64_decode(base64_encode(part)).value(), part);
    EXPECT_EQ(base64url_decode(base64url_encode(part)).value(), part);
  }
}

}  // namespace
}  // namespace quillon
