#include "common/url.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace quillon {
namespace {

struct UrlCase {
  std::string input;
  std::string href;  // empty: the parse must fail
};

class UrlParse : public ::testing::TestWithParam<UrlCase> {};

TEST_P(UrlParse, GivesTheSerialisedUrlOrFails) {
  const auto& c = GetParam();
  auto url = parse_url(c.input);
  if (c.href.empty()) {
    EXPECT_FALSE(url.has_value()) << "parsed as " << url->href();
  } else {
    ASSERT_TRUE(url.has_value()) << url.error();
    EXPECT_EQ(url->href(), c.href);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, UrlParse,
    ::testing::Values(
        // Outer controls and spaces, inner tabs and line breaks, scheme case, backslashes.
        UrlCase{"https://example.com", "https://example.com/"},
        UrlCase{"  https://example.com/ \n", "https://example.com/"},
        UrlCase{"\x01https://example.com\x1f", "https://example.com/"},
        UrlCase{"ht\ttps://exa\nmple.c\rom/", "https://example.com/"},
        UrlCase{"HTTPS://EXAMPLE.COM", "https://example.com/"},
        UrlCase{"https:\\\\example.com\\a\\b", "https://example.com/a/b"},
        UrlCase{"https:example.com", "https://example.com/"},
        UrlCase{"https:///example.com", "https://example.com/"},
        // User info.
        UrlCase{"https://user:pa ss@example.com", "https://user:pa%20ss@example.com/"},
        UrlCase{"https://@example.com", "https://example.com/"},
        UrlCase{"https://:@example.com", "https://example.com/"},
        UrlCase{"https://a@b@example.com", "https://a%40b@example.com/"},
        UrlCase{"https://user@", ""},
        UrlCase{"https://a:b@", ""},
        // Ports.
        UrlCase{"https://example.com:8443", "https://example.com:8443/"},
        UrlCase{"https://example.com:443", "https://example.com/"},
        UrlCase{"https://example.com:00443", "https://example.com/"},
        UrlCase{"http://example.com:80/", "http://example.com/"},
        UrlCase{"https://example.com:", "https://example.com/"},
        UrlCase{"https://example.com:65535", "https://example.com:65535/"},
        UrlCase{"https://example.com:65536", ""},
        UrlCase{"https://example.com:8a", ""},
        UrlCase{"https://:443", ""},
        // IPv4 forms.
        UrlCase{"https://192.168.0.1", "https://192.168.0.1/"},
        UrlCase{"https://0x7f.1", "https://127.0.0.1/"},
        UrlCase{"https://0300.0250.0.1", "https://192.168.0.1/"},
        UrlCase{"https://4294967295", "https://255.255.255.255/"},
        UrlCase{"https://1.2.3.4.", "https://1.2.3.4/"},
        UrlCase{"https://4294967296", ""},
        UrlCase{"https://1.2.3.4.5", ""},
        UrlCase{"https://1.2.3.256", ""},
        UrlCase{"https://256.1.1.1", ""},
        UrlCase{"https://09.1", ""},
        UrlCase{"https://foo.09", ""},
        UrlCase{"https://foo.0x", ""},
        UrlCase{"https://1.2.3.x", "https://1.2.3.x/"},
        // IPv6.
        UrlCase{"https://[::1]", "https://[::1]/"},
        UrlCase{"https://[0:0:0:0:0:0:0:1]:8443", "https://[::1]:8443/"},
        UrlCase{"https://[2001:DB8::1]/", "https://[2001:db8::1]/"},
        UrlCase{"https://[::ffff:192.168.0.1]", "https://[::ffff:c0a8:1]/"},
        UrlCase{"https://[1:0:0:2::3:0]", "https://[1::2:0:0:3:0]/"},
        UrlCase{"https://[1:2:3:4:5:6:7:8]", "https://[1:2:3:4:5:6:7:8]/"},
        UrlCase{"https://[::1", ""},
        UrlCase{"https://[:1]", ""},
        UrlCase{"https://[1::2::3]", ""},
        UrlCase{"https://[1:2:3:4:5:6:7:8:9]", ""},
        UrlCase{"https://[::1.2.3]", ""},
        // Percent-decoded and forbidden host characters, IDNA.
        UrlCase{"https://ex%61mple.com", "https://example.com/"},
        UrlCase{"https://exa mple.com", ""},
        UrlCase{"https://exa%20mple.com", ""},
        UrlCase{"https://ex%2Fample.com", ""},
        UrlCase{"https://exa<mple.com", ""},
        UrlCase{"https://b\xC3\xBC" "cher.example", "https://xn--bcher-kva.example/"},
        UrlCase{"https://\xEF\xBC\xA5\xEF\xBC\xB8.com", "https://ex.com/"},
        UrlCase{"https://stra\xC3\x9F" "e.de", "https://xn--strae-oqa.de/"},
        UrlCase{"https://\xE4\xBE\x8B\xE3\x81\x88.\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88",
                "https://xn--r8jz45g.xn--zckzah/"},
        UrlCase{"https://XN--BCHER-KVA.example", "https://xn--bcher-kva.example/"},
        UrlCase{"https://a\xE2\x80\x8D" "b.com", ""},
        UrlCase{"https://ex\xFF" "ample.com", ""},
        UrlCase{"https://%C3%BC.com", "https://xn--tda.com/"},
        // Paths, dot segments, lone "?" and "#".
        UrlCase{"https://example.com/.", "https://example.com/"},
        UrlCase{"https://example.com/a/..", "https://example.com/"},
        UrlCase{"https://example.com/%2e%2E", "https://example.com/"},
        UrlCase{"https://example.com/a/./b/../c", "https://example.com/a/c"},
        UrlCase{"https://example.com//", "https://example.com//"},
        UrlCase{"https://example.com/a b", "https://example.com/a%20b"},
        UrlCase{"https://example.com?", "https://example.com/?"},
        UrlCase{"https://example.com#", "https://example.com/#"},
        UrlCase{"https://example.com/?a=b c'", "https://example.com/?a=b%20c%27"},
        UrlCase{"https://example.com/#a b", "https://example.com/#a%20b"},
        // Other schemes.
        UrlCase{"mailto:x@example.com", "mailto:x@example.com"},
        UrlCase{"foo://bar/baz", "foo://bar/baz"},
        UrlCase{"foo://ba r/", ""},
        UrlCase{"file:///C|/x", "file:///C:/x"},
        UrlCase{"file://localhost/etc", "file:///etc"},
        // No scheme at all.
        UrlCase{"", ""},
        UrlCase{"   ", ""},
        UrlCase{"example.com", ""},
        UrlCase{"//example.com", ""},
        UrlCase{"1https://example.com", ""},
        UrlCase{"https://", ""},
        UrlCase{"https:// /", ""}));

TEST(UrlParse, ComponentsOfAnOrigin) {
  auto url = parse_url("HTTPS://user:secret@Portal.Example:8443/?#");
  ASSERT_TRUE(url.has_value()) << url.error();
  EXPECT_EQ(url->scheme, "https");
  EXPECT_TRUE(url->is_special());
  EXPECT_EQ(url->username, "user");
  EXPECT_EQ(url->password, "secret");
  EXPECT_EQ(url->host, "portal.example");
  EXPECT_EQ(url->port, 8443);
  EXPECT_EQ(url->path, "/");
  EXPECT_EQ(url->query, "");
  EXPECT_EQ(url->fragment, "");
}

TEST(UrlParse, PlainOriginHasNoQueryOrFragment) {
  auto url = parse_url("https://portal.example");
  ASSERT_TRUE(url.has_value());
  EXPECT_FALSE(url->query.has_value());
  EXPECT_FALSE(url->fragment.has_value());
  EXPECT_FALSE(url->port.has_value());
  EXPECT_EQ(url->username, "");
  EXPECT_EQ(url->password, "");
}

// Mixed fragments of URL syntax and stray bytes: whatever parses must serialise to a URL that parses
// back to itself (and, under the sanitizers, nothing reads out of bounds).
TEST(UrlParse, SerialisationIsStableOnMixedInput) {
  const std::string pieces[] = {"https://", "http://", "file:", "foo:", "//", "/", "\\", "[", "]", ":", "@", "?",
                                "#", "%", "%2e", ".", "..", "0x", "0", "1", "256", "4294967295", "a", "xn--",
                                "\xC3\xBC", "\xE2\x80\x8D", "\xFF", "\t", " ", "\x01", "::", "1.2.3.4", "|", "C|",
                                "localhost", "%41", "'", "^"};
  std::mt19937 rng(20261213);
  for (int i = 0; i < 20000; ++i) {
    std::string input;
    for (int k = static_cast<int>(rng() % 10); k > 0; --k) input += pieces[rng() % std::size(pieces)];
    auto url = parse_url(input);
    if (!url) continue;
    auto again = parse_url(url->href());
    ASSERT_TRUE(again.has_value()) << input;
    ASSERT_EQ(again->href(), url->href()) << input;
  }
}

}  // namespace
}  // namespace quillon
