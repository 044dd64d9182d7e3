// PKCE, the authorization address, the callback checks and the result page.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "account/google_oauth.h"
#include "common/base64.h"

namespace quillon {
namespace {

// The challenge is the SHA-256 of the verifier's text, Base64url-encoded without padding, so its
// 32 bytes always give 43 characters, even for an empty verifier.
TEST(GoogleOAuth, CodeChallengeIsBase64UrlOfSha256OfTheVerifierText) {
  // Known answer computed independently (Python hashlib and base64).
  EXPECT_EQ(make_code_challenge("dBjftJeZ4CVP-mJ92K9cXDldZ3-9_pzaQoRUYCq4kiVzXWgM"),
            "5OaPYGJ3Y9T3UrzUNG6THe2W15V_MAk4ACTA_FNA5c0");
  EXPECT_EQ(make_code_challenge("").size(), 43u);
}

// Letters, digits and * - . _ stay as they are, a space becomes +, and every other byte is
// percent-encoded in upper-case hex, including ~ and each byte of a multibyte character.
TEST(GoogleOAuth, FormEncoding) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"openid email profile", "openid+email+profile"},
      {"http://127.0.0.1:5/callback", "http%3A%2F%2F127.0.0.1%3A5%2Fcallback"},
      {"AZaz09*-._", "AZaz09*-._"},
      {"a+b&c=d~", "a%2Bb%26c%3Dd%7E"},
      {"\xC3\xA9", "%C3%A9"},
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(form_urlencode(in), out) << in;
}

// Parameters come in a fixed order, each value form-encoded, so a space or & in the client id
// stays inside its own value.
TEST(GoogleOAuth, AuthorizationAddressHasEveryParameterInOrder) {
  EXPECT_EQ(build_google_authorization_url("id 1&x.apps.googleusercontent.com", "http://127.0.0.1:4242/callback",
                                           "st-_", "ch"),
            "https://accounts.google.com/o/oauth2/v2/auth?client_id=id+1%26x.apps.googleusercontent.com"
            "&redirect_uri=http%3A%2F%2F127.0.0.1%3A4242%2Fcallback&response_type=code"
            "&scope=openid+email+profile&state=st-_&code_challenge=ch&code_challenge_method=S256"
            "&prompt=select_account");
  EXPECT_EQ(google_redirect_uri(4242), "http://127.0.0.1:4242/callback");
}

// Invalid UTF-8 becomes U+FFFD once per maximal invalid run. A truncated sequence gives one
// replacement, while an overlong lead, a surrogate or a code point past U+10FFFF gives one per
// byte, because no byte after the lead can continue it.
TEST(GoogleOAuth, Utf8LossyReplacesEachMaximalInvalidSequence) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain", "plain"},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},
      {"\xE2\x82", "\xEF\xBF\xBD"},                     // truncated: one replacement
      {"\xE2\x82" "A", "\xEF\xBF\xBD" "A"},
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},         // overlong lead, then a lone continuation
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
      {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // past U+10FFFF
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(utf8_lossy(in), out);
}

// Pieces split on & and empty ones are dropped. The first = separates key from value, and a piece
// with none gets an empty value. + becomes a space and %XX is decoded in either case, but a broken
// escape such as %zz or a trailing %4 is kept as text. Decoded bytes pass through utf8_lossy, and
// an empty key is kept.
TEST(GoogleOAuth, QueryPairsAreDecodedLikeAFormBody) {
  const QueryPairs pairs = decode_form_pairs("a=1&&b&c=x=y&%41+%2b=%E2%82%AC&bad=%zz%4&u=%FF&=v&");
  const QueryPairs expected = {{"a", "1"},           {"b", ""},         {"c", "x=y"},
                               {"A +", "\xE2\x82\xAC"}, {"bad", "%zz%4"}, {"u", "\xEF\xBF\xBD"},
                               {"", "v"}};
  EXPECT_EQ(pairs, expected);
  EXPECT_TRUE(decode_form_pairs("").empty());
  EXPECT_TRUE(decode_form_pairs("&&&").empty());
}

// Only the exact lower-case key code counts, empty values are passed over, and the first non-empty
// value wins.
TEST(GoogleOAuth, FindCodePairTakesTheFirstNonEmptyCode) {
  EXPECT_EQ(find_code_pair({{"code", ""}, {"x", "1"}, {"code", "b"}, {"code", "c"}}), QueryPair("code", "b"));
  EXPECT_EQ(find_code_pair({{"Code", "a"}, {"code", ""}}), std::nullopt);
  EXPECT_EQ(find_code_pair({}), std::nullopt);
}

// State comes first: exactly one state pair must equal the expected value, so a wrong state beats
// an error pair. Then any error pair, even empty or without =, means cancelled. Two codes, even
// one empty, or no code pair at all are invalid; one empty code is none. A good code is returned
// form-decoded.
TEST(GoogleOAuth, CallbackChecks) {
  const std::string state = "S";
  struct Case {
    std::string query;
    std::string code;   // expected code, or
    std::string error;  // expected message
  };
  const std::vector<Case> cases = {
      {"state=S&code=abc", "abc", ""},
      {"code=a%2Fb+c&state=S&scope=openid", "a/b c", ""},
      {"state=S&code=%E2%82%AC", "\xE2\x82\xAC", ""},
      {"", "", "Google callback state did not match."},
      {"code=abc", "", "Google callback state did not match."},
      {"state=s&code=abc", "", "Google callback state did not match."},
      {"state=S+&code=abc", "", "Google callback state did not match."},
      {"state=S&state=S&code=abc", "", "Google callback state did not match."},
      // An error pair is believed only with the right state.
      {"state=X&error=access_denied", "", "Google callback state did not match."},
      {"state=S&error=access_denied", "", "Google sign-in was cancelled or denied."},
      {"state=S&error=&code=abc", "", "Google sign-in was cancelled or denied."},
      {"state=S&error", "", "Google sign-in was cancelled or denied."},
      {"state=S", "", "Google returned an invalid authorization code."},
      {"state=S&code=a&code=b", "", "Google returned an invalid authorization code."},
      {"state=S&code=&code=b", "", "Google returned an invalid authorization code."},
      {"state=S&code=", "", "Google returned no authorization code."},
      {"state=S&code", "", "Google returned no authorization code."},
  };
  for (const Case& c : cases) {
    const auto result = read_google_callback(c.query, state);
    if (c.error.empty()) {
      ASSERT_TRUE(result.has_value()) << c.query << ": " << result.error();
      EXPECT_EQ(*result, c.code) << c.query;
    } else {
      ASSERT_FALSE(result.has_value()) << c.query;
      EXPECT_EQ(result.error(), c.error) << c.query;
    }
  }
}

// The request line must start with GET and an ASCII space; after that, runs of ASCII or Unicode
// white space separate the target from what follows. The target must start with /callback?, and
// the query runs to the next white space or line end, passed through utf8_lossy. Empty input is
// its own kind, and anything else is other.
TEST(GoogleOAuth, OnlyAGetOfTheCallbackPathIsACallback) {
  using Kind = CallbackRequest::Kind;
  struct Case {
    std::string bytes;
    Kind kind;
    std::string query;
  };
  const std::vector<Case> cases = {
      {"GET /callback?state=a&code=b HTTP/1.1\r\nHost: x\r\n\r\n", Kind::callback, "state=a&code=b"},
      {"GET /callback? HTTP/1.1\r\n", Kind::callback, ""},
      {"GET /callback?x", Kind::callback, "x"},                  // no line feed at all
      {"GET   /callback?x\tHTTP/1.1\n", Kind::callback, "x"},    // runs of white space
      {"GET \xC2\xA0/callback?x\xE3\x80\x80HTTP/1.1\n", Kind::callback, "x"},  // Unicode white space
      {"GET /callback?a\r\n", Kind::callback, "a"},
      {"GET /callback?\xFF HTTP/1.1\r\n", Kind::callback, "\xEF\xBF\xBD"},
      {"", Kind::empty, ""},
      {"\r\n", Kind::other, ""},
      {"GET /favicon.ico HTTP/1.1\r\n\r\n", Kind::other, ""},
      {"GET /callback HTTP/1.1\r\n", Kind::other, ""},
      {"GET /callbackx?a HTTP/1.1\r\n", Kind::other, ""},
      {"GET /Callback?a HTTP/1.1\r\n", Kind::other, ""},
      {"GET http://127.0.0.1/callback?a HTTP/1.1\r\n", Kind::other, ""},
      {"POST /callback?a HTTP/1.1\r\n", Kind::other, ""},
      {"HEAD /callback?a HTTP/1.1\r\n", Kind::other, ""},
      {"get /callback?a HTTP/1.1\r\n", Kind::other, ""},
      {"GET\t/callback?a HTTP/1.1\r\n", Kind::other, ""},
      {"GET \r\n", Kind::other, ""},
      {"\nGET /callback?a HTTP/1.1\r\n", Kind::other, ""},
  };
  for (const Case& c : cases) {
    const CallbackRequest request = parse_callback_request(c.bytes);
    EXPECT_EQ(request.kind, c.kind) << c.bytes;
    EXPECT_EQ(request.query, c.query) << c.bytes;
  }
}

// Each result page is a whole HTTP response: fixed headers that stop caching and referrers and
// close the connection, a Content-Length equal to the page's byte size, then the page. The page
// must have every placeholder filled, show its title, message, state class and icon, close its
// window by script, and reference no http or https address.
TEST(GoogleOAuth, ResultPagesAreWholeHttpResponses) {
  struct Case {
    std::string_view status, title, message, state, icon;
  };
  const Case cases[] = {
      {kConnectedStatus, kConnectedTitle, kConnectedMessage, "success", "m5 12 4.5 4.5L19 7"},
      {kRefusalStatus, kRefusalTitle, kRefusalMessage, "error", "M12 5v9m0 3v1"},
      {kFailureStatus, kFailureTitle, kFailureMessage, "error", "M12 5v9m0 3v1"},
  };
  for (const Case& c : cases) {
    const std::string page = sign_in_page_html(c.status, c.title, c.message);
    const std::string response = sign_in_page_response(c.status, c.title, c.message);
    const std::string head = "HTTP/1.1 " + std::string(c.status) +
                             "\r\nContent-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\n"
                             "Referrer-Policy: no-referrer\r\nConnection: close\r\nContent-Length: " +
                             std::to_string(page.size()) + "\r\n\r\n";
    EXPECT_EQ(response, head + page);
    EXPECT_EQ(page.find("{{"), std::string::npos);
    EXPECT_NE(page.find("<title>" + std::string(c.title) + " \xC2\xB7 Corvane Quillon</title>"), std::string::npos);
    EXPECT_NE(page.find("<h1>" + std::string(c.title) + "</h1>"), std::string::npos);
    EXPECT_NE(page.find("<p>" + std::string(c.message) + "</p>"), std::string::npos);
    EXPECT_NE(page.find("<body class=\"" + std::string(c.state) + "\">"), std::string::npos);
    EXPECT_NE(page.find("<path d=\"" + std::string(c.icon) + "\"/>"), std::string::npos);
    EXPECT_NE(page.find("Corvane Quillon \xC2\xB7 1.0.0"), std::string::npos);
    EXPECT_NE(page.find("window.close()"), std::string::npos);
    // Nothing outside the page itself is loaded.
    EXPECT_EQ(page.find("http://"), std::string::npos);
    EXPECT_EQ(page.find("https://"), std::string::npos);
  }
  EXPECT_EQ(kFailureTitle, "Couldn\xE2\x80\x99t finish sign-in");

  // The logo is embedded as a data URL. The text between the prefix and the closing quote must
  // decode to the bytes sign_in_logo_png returns, starting with the PNG signature.
  const std::string page = sign_in_page_html(kConnectedStatus, kConnectedTitle, kConnectedMessage);
  const std::string marker = "data:image/png;base64,";
  const std::size_t at = page.find(marker);
  ASSERT_NE(at, std::string::npos);
  const std::size_t end = page.find('"', at);
  const auto png = base64_decode(page.substr(at + marker.size(), end - at - marker.size()));
  ASSERT_TRUE(png.has_value());
  EXPECT_EQ(*png, sign_in_logo_png());
  EXPECT_TRUE(png->starts_with("\x89PNG\r\n\x1a\n"));
}

}  // namespace
}  // namespace quillon
