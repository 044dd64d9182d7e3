// The browser part of Google sign-in against a real loopback listener and a scripted browser.
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "account/google_oauth.h"
#include "account/google_sign_in.h"
#include "common/random.h"
#include "fake_browser.h"
#include "support/fake_clock.h"

namespace quillon {
namespace {

using namespace std::chrono_literals;
using testing::BrowserStep;
using testing::FakeBrowser;
using testing::FakeClock;

// Client id that the first test reads back from the `client_id` parameter of the authorization URL
// the browser was given.
const std::string kClientId = "1234-abc.apps.googleusercontent.com";

// Builds a complete GET request for the scripted browser to send, ending in the blank line that
// closes the headers.
std::string get(const std::string& target) {
  return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: test\r\nAccept: text/html\r\n\r\n";
}

// Returns the reply up to its first CRLF. For an empty reply `find` gives npos and the result is
// an empty string, which is what the tests compare unanswered connections against.
std::string status_line_of(const std::string& reply) { return reply.substr(0, reply.find("\r\n")); }

// Runs one sign-in; the exchange records what it was asked and answers `answer`.
struct SignInRun {
  // Either the exchange's JSON or an error text such as kGoogleCancelled or kGoogleTimedOut.
  std::expected<nlohmann::json, std::string> result;
  // Every request the exchange was called with, in order; the tests expect exactly one after an
  // accepted callback and none when the flow ends first.
  std::vector<GoogleExchangeRequest> exchanges;
};

// Runs the whole flow with an exchange that answers `answer` every time, then joins the browser so
// all its replies are recorded before the test reads them.
SignInRun sign_in(FakeBrowser& browser, Clock& clock,
            std::expected<nlohmann::json, std::string> answer = nlohmann::json{{"success", true}}) {
  SignInRun run;
  const GoogleExchange exchange = [&](const GoogleExchangeRequest& request) {
    run.exchanges.push_back(request);
    return answer;
  };
  run.result = run_google_sign_in(kClientId, browser, system_random(), clock, exchange);
  browser.join();
  return run;
}

// `{STATE}` stands for the state the flow put in the authorization URL. Only the last request, a
// GET with that state and a code, is served and exchanged. The site icon, POST and HEAD get no
// reply, and both wrong-state callbacks get a 400 without ending the wait.
TEST(GoogleSignInFlow, ServesOnlyTheRightCallbackAndExchangesTheDecodedCode) {
  FakeBrowser browser({
      {get("/favicon.ico")},
      {get("/callback?state=wrong&code=abc")},
      {"POST /callback?state={STATE}&code=abc HTTP/1.1\r\nContent-Length: 0\r\n\r\n"},
      {"HEAD /callback?state={STATE}&code=abc HTTP/1.1\r\n\r\n"},
      {get("/callback?error=access_denied&state=wrong")},
      {get("/callback?state={STATE}&code=4%2F0Ab+c%2Bd&scope=email")},
  });
  FakeClock clock;
  const SignInRun run = sign_in(browser, clock);

  ASSERT_TRUE(run.result.has_value()) << run.result.error();
  EXPECT_EQ(*run.result, (nlohmann::json{{"success", true}}));
  const auto& replies = browser.replies();
  ASSERT_EQ(replies.size(), 6u);
  EXPECT_EQ(replies[0].bytes, "");  // site icon: closed unanswered
  EXPECT_EQ(status_line_of(replies[1].bytes), "HTTP/1.1 400 Bad Request");
  EXPECT_EQ(replies[2].bytes, "");  // POST
  EXPECT_EQ(replies[3].bytes, "");  // HEAD
  EXPECT_EQ(status_line_of(replies[4].bytes), "HTTP/1.1 400 Bad Request");  // error pair, wrong state
  EXPECT_EQ(status_line_of(replies[5].bytes), "HTTP/1.1 200 OK");
  EXPECT_NE(replies[5].bytes.find("Google account connected"), std::string::npos);

  ASSERT_EQ(run.exchanges.size(), 1u);
  const GoogleExchangeRequest& exchange = run.exchanges[0];
  // The query value `4%2F0Ab+c%2Bd` decodes as `%2F` to '/', '+' to a space and `%2B` to '+',
  // giving `4/0Ab c+d`.
  EXPECT_EQ(exchange.code, "4/0Ab c+d");
  EXPECT_EQ(exchange.redirect_uri, "http://127.0.0.1:" + std::to_string(browser.port()) + "/callback");
  // 43 characters is the length of 32 bytes in unpadded base64url (32 × 4 / 3 rounded up).
  EXPECT_EQ(exchange.code_verifier.size(), 43u);
  // The verifier sent to the exchange must produce the challenge that went out in the
  // authorization URL.
  EXPECT_EQ(make_code_challenge(exchange.code_verifier), testing::query_value(browser.url(), "code_challenge"));
  EXPECT_EQ(browser.state().size(), 43u);
  // The state and the verifier must be separate random values.
  EXPECT_NE(browser.state(), exchange.code_verifier);
  EXPECT_EQ(testing::query_value(browser.url(), "client_id"), kClientId);
  // Once the flow returns, its listener's port no longer accepts connections.
  EXPECT_TRUE(testing::port_refuses_connections(browser.port()));
}

TEST(GoogleSignInFlow, TheListenerIsNeverInheritedByTheBrowser) {
  FakeBrowser browser({{get("/callback?state={STATE}&code=x")}});
  FakeClock clock;
  ASSERT_TRUE(sign_in(browser, clock).result.has_value());
  // The launched browser must hold none of the flow's sockets.
  EXPECT_EQ(browser.inherited_sockets(), 0);
}

// The first six callbacks are malformed: an empty query, a repeated state, a repeated code, an
// empty code, a missing code and a missing state. Each gets the 400 "Sign-in incomplete" page
// while the listener keeps waiting. The seventh is exchanged.
TEST(GoogleSignInFlow, MalformedCallbacksAreRefusedAndTheWaitGoesOn) {
  FakeBrowser browser({
      {get("/callback?")},
      {get("/callback?state={STATE}&state={STATE}&code=x")},
      {get("/callback?state={STATE}&code=x&code=y")},
      {get("/callback?state={STATE}&code=")},
      {get("/callback?state={STATE}")},
      {get("/callback?code=x")},
      {get("/callback?state={STATE}&code=ok")},
  });
  FakeClock clock;
  const SignInRun run = sign_in(browser, clock);
  ASSERT_TRUE(run.result.has_value());
  ASSERT_EQ(browser.replies().size(), 7u);
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(status_line_of(browser.replies()[i].bytes), "HTTP/1.1 400 Bad Request") << i;
    EXPECT_NE(browser.replies()[i].bytes.find("Sign-in incomplete"), std::string::npos) << i;
  }
  ASSERT_EQ(run.exchanges.size(), 1u);
  EXPECT_EQ(run.exchanges[0].code, "ok");
}

// An error with the right state ends the flow as cancelled after its 400 page, so the later valid
// callback is never exchanged.
TEST(GoogleSignInFlow, ADeniedConsentEndsTheSignInAfterTheRefusalPage) {
  FakeBrowser browser({
      {get("/callback?state={STATE}&error=access_denied")},
      {get("/callback?state={STATE}&code=never")},
  });
  FakeClock clock;
  const SignInRun run = sign_in(browser, clock);
  ASSERT_FALSE(run.result.has_value());
  EXPECT_EQ(run.result.error(), kGoogleCancelled);
  EXPECT_TRUE(run.exchanges.empty());
  ASSERT_EQ(browser.replies().size(), 2u);
  EXPECT_EQ(status_line_of(browser.replies()[0].bytes), "HTTP/1.1 400 Bad Request");
  EXPECT_EQ(browser.replies()[1].bytes, "");  // refused, or reset when the listener closed
  EXPECT_TRUE(testing::port_refuses_connections(browser.port()));
}

// The exchange's error text reaches the caller unchanged, and the browser sees a 502 page.
TEST(GoogleSignInFlow, AFailedExchangeShowsTheFailurePageAndPassesItsMessageOn) {
  FakeBrowser browser({{get("/callback?state={STATE}&code=abc")}});
  FakeClock clock;
  const SignInRun run = sign_in(browser, clock, std::unexpected(std::string("Check your details and try again.")));
  ASSERT_FALSE(run.result.has_value());
  EXPECT_EQ(run.result.error(), "Check your details and try again.");
  ASSERT_EQ(browser.replies().size(), 1u);
  EXPECT_EQ(status_line_of(browser.replies()[0].bytes), "HTTP/1.1 502 Bad Gateway");
  EXPECT_NE(browser.replies()[0].bytes.find("Couldn\u2019t finish sign-in"), std::string::npos);
  EXPECT_TRUE(testing::port_refuses_connections(browser.port()));
}

TEST(GoogleSignInFlow, ABrowserThatHangsUpEarlyDoesNotStopTheSignIn) {
  // Each reset leaves the page write failing; without MSG_NOSIGNAL the process would die of SIGPIPE.
  FakeBrowser browser({
      {get("/callback?state=wrong&code=x"), true},
      {get("/callback?state=wrong&code=x"), true},
      {get("/callback?state={STATE}&code=abc")},
  });
  FakeClock clock;
  const SignInRun run = sign_in(browser, clock);
  ASSERT_TRUE(run.result.has_value());
  // The two resets did not end the wait; the third callback still gets its 200 page.
  EXPECT_EQ(status_line_of(browser.replies()[2].bytes), "HTTP/1.1 200 OK");
}

// With no callback ever arriving, the numbers show the wait: 1200 sleeps of 100 ms add up to the
// 120 s limit, after which the flow times out and closes its port.
TEST(GoogleSignInFlow, GivesUpAfterTwoMinutesOnTheClock) {
  FakeBrowser browser({});
  FakeClock clock(100ms);
  const SignInRun run = sign_in(browser, clock);
  ASSERT_FALSE(run.result.has_value());
  EXPECT_EQ(run.result.error(), kGoogleTimedOut);
  EXPECT_EQ(clock.sleeps(), 1200);
  EXPECT_EQ(clock.slept(), 120s);
  EXPECT_TRUE(testing::port_refuses_connections(browser.port()));
}

TEST(GoogleSignInFlow, TheTwoMinuteLimitIsCheckedBeforeAWaitingCallback) {
  struct Case {
    Clock::Duration elapsed_at_first_check;
    bool signed_in;
  };
  // At 119,999 ms the waiting callback is still served; at exactly 120 s or later the flow times
  // out without exchanging, so the limit is checked before the callback is read.
  for (const Case c : {Case{119'999ms, true}, Case{120s, false}, Case{121s, false}}) {
    FakeBrowser browser({{get("/callback?state={STATE}&code=abc")}}, true);
    FakeClock clock(0ms, c.elapsed_at_first_check);
    const SignInRun run = sign_in(browser, clock);
    EXPECT_EQ(run.result.has_value(), c.signed_in) << c.elapsed_at_first_check.count();
    if (!c.signed_in) {
      EXPECT_EQ(run.result.error(), kGoogleTimedOut);
      EXPECT_TRUE(run.exchanges.empty());
    }
  }
}

TEST(GoogleSignInFlow, ABrowserThatCannotBeOpenedEndsAtOnce) {
  struct NoBrowser final : UrlLauncher {
    std::expected<void, std::string> open(std::string_view url) override {
      // Keeps the redirect URI so the test can find the listener's port after the flow has failed.
      port = testing::query_value(std::string(url), "redirect_uri");
      return std::unexpected(std::string("xdg-open failed with exit status 3."));
    }
    std::string port;
  } launcher;
  FakeClock clock;
  const GoogleExchange exchange = [](const GoogleExchangeRequest&) { return nlohmann::json(); };
  const auto result = run_google_sign_in(kClientId, launcher, system_random(), clock, exchange);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), kGoogleCannotOpenBrowser);
  const auto port = static_cast<std::uint16_t>(std::stoi(launcher.port.substr(launcher.port.rfind(':') + 1)));
  EXPECT_TRUE(testing::port_refuses_connections(port));
}

// A failing random source ends the flow with its own message, before any URL reaches the browser.
TEST(GoogleSignInFlow, ARandomSourceFailureEndsBeforeTheBrowserOpens) {
  struct BrokenRandom final : Random {
    std::expected<void, std::string> fill(std::span<std::uint8_t>) override {
      return std::unexpected(std::string("The random source failed."));
    }
  } random;
  FakeBrowser browser({});
  FakeClock clock;
  const GoogleExchange exchange = [](const GoogleExchangeRequest&) { return nlohmann::json(); };
  const auto result = run_google_sign_in(kClientId, browser, random, clock, exchange);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), "The random source failed.");
  EXPECT_TRUE(browser.url().empty());
}

}  // namespace
}  // namespace quillon
