// Google sign-in end to end: a scripted browser on the real loopback listener, and the code exchange
// through the real HTTPS client against a fake portal that checks the PKCE challenge.
#include <chrono>
#include <memory>
#include <mutex>
#include <string>

#include <gtest/gtest.h>

#include "account/access_store.h"
#include "account/config.h"
#include "account/google_oauth.h"
#include "account/google_sign_in.h"
#include "account/portal_client.h"
#include "common/json.h"
#include "common/random.h"
#include "fake_browser.h"
#include "fake_https_server.h"
#include "common/http_client.h"
#include "platform/http/curl_http_client.h"
#include "account/loopback_listener.h"
#include "support/fake_clock.h"

namespace quillon {
namespace {

using testing::BrowserStep;
using testing::FakeBrowser;
using testing::FakeClock;
using testing::FakeHttpsServer;
using testing::FakeReply;
using testing::RecordedRequest;

// Client id the flow sends in the exchange body as `clientId`.
const std::string kClientId = "5678-desktop.apps.googleusercontent.com";
// Installation id passed to `device_info`; the resulting object is sent as `device` in the
// exchange body.
const std::string kInstallationId = "aW5zdGFsbGF0aW9uLWlkLWZvci10aGUtdGVzdHMtMDE";

std::string get(const std::string& target) { return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"; }
std::string status_line_of(const std::string& reply) { return reply.substr(0, reply.find("\r\n")); }

// Fixture pairing a fake HTTPS portal with a real HTTP client that trusts the test certificate
// authority, and account settings that point at that portal.
class GoogleSignInTest : public ::testing::Test {
 protected:
  GoogleSignInTest() : http_(make_http_client({testing::TestCertificateAuthority::shared().ca_pem()})) {
    access_.settings_path = "/nonexistent/account-settings.json";
    access_.settings.config = default_connection_settings();
    // Origin plus '/'; the exchange is then posted to `/api/quillon/auth/google/exchange` on this
    // server.
    access_.settings.config.portal_url = server_.origin() + "/";
    access_.settings.config.google_client_id = kClientId;
    access_.settings.installation_id = kInstallationId;
  }

  // The portal answers `reply` once it has checked that the verifier matches the challenge the
  // browser was sent; a mismatch is answered 400.
  void portal_answers(FakeReply reply, FakeBrowser& browser) {
    // The mutex guards `challenge_mismatches_`, which the handler updates and the test reads.
    server_.set_handler([this, reply, &browser](const RecordedRequest& request) {
      const auto body = parse_json(request.body);
      std::lock_guard lock(mutex_);
      // A body that fails to parse, is not an object, lacks `codeVerifier`, or whose verifier's
      // challenge differs from the URL's `code_challenge` counts as a mismatch and is answered
      // 400.
      if (!body || !body->is_object() || !body->contains("codeVerifier") ||
          make_code_challenge(body->at("codeVerifier").get<std::string>()) !=
              testing::query_value(browser.url(), "code_challenge")) {
        ++challenge_mismatches_;
        return FakeReply::json(400, R"({"success":false})");
      }
      return reply;
    });
  }

  // Each sign-in gets a fresh FakeClock, so earlier runs leave no elapsed time behind.
  std::expected<Json, std::string> sign_in(UrlLauncher& launcher) {
    FakeClock clock;
    return google_sign_in(access_, *http_, launcher, system_random(), clock);
  }

  FakeHttpsServer server_;
  std::unique_ptr<HttpClient> http_;
  AccessStore access_;
  std::mutex mutex_;
  // Number of exchange requests whose verifier did not match; every test here expects zero.
  int challenge_mismatches_ = 0;
};

TEST_F(GoogleSignInTest, TheCodeIsExchangedWithItsVerifierAndThePortalReplyReturned) {
  // The site icon request comes first and must go unanswered. The callback's code `4%2F0A+b` is
  // sent to the portal as `4/0A b`.
  FakeBrowser browser({{get("/favicon.ico")}, {get("/callback?state={STATE}&code=4%2F0A+b&scope=openid")}});
  const std::string portal_body = R"({"success":true,"user":{"id":"u1","email":"a@b.test","name":"A"}})";
  portal_answers(FakeReply::json(200, portal_body), browser);

  const auto result = sign_in(browser);
  browser.join();
  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_EQ(*result, *parse_json(portal_body));
  EXPECT_EQ(challenge_mismatches_, 0);

  ASSERT_EQ(server_.request_count(), 1u);
  const RecordedRequest request = server_.requests()[0];
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.target, "/api/quillon/auth/google/exchange");
  const auto body = parse_json(request.body);
  ASSERT_TRUE(body.has_value());
  const std::string verifier = body->at("codeVerifier").get<std::string>();
  const std::string redirect = "http://127.0.0.1:" + std::to_string(browser.port()) + "/callback";
  // The body as sent: compact, keys in ascending order.
  EXPECT_EQ(request.body, R"({"clientId":")" + kClientId + R"(","code":"4/0A b","codeVerifier":")" + verifier +
                              R"(","device":)" + write_json(device_info(kInstallationId)) + R"(,"redirectUri":")" +
                              redirect + R"("})");
  EXPECT_EQ(testing::query_value(browser.url(), "redirect_uri"), redirect);
  // The browser is sent to the Google authorization endpoint with the client id as the first
  // parameter.
  EXPECT_TRUE(browser.url().starts_with("https://accounts.google.com/o/oauth2/v2/auth?client_id="));

  ASSERT_EQ(browser.replies().size(), 2u);
  EXPECT_EQ(browser.replies()[0].bytes, "");
  EXPECT_EQ(status_line_of(browser.replies()[1].bytes), "HTTP/1.1 200 OK");
  EXPECT_TRUE(testing::port_refuses_connections(browser.port()));
}

TEST_F(GoogleSignInTest, AnExchangeThatIsNotExactly200WithSuccessFailsWithThePortalStatusText) {
  struct Case {
    FakeReply reply;
    std::string message;
  };
  // The portal's general text for an unexpected reply, used where the status or body shape is
  // wrong.
  const std::string general = portal_status_message(200);
  // Only status 200 with a JSON object whose `success` is the boolean true counts as success. A
  // 201, a string "true", a top-level array, a 401, a 429, a redirect and an empty body all fail.
  // Each failure has its own message and a 502 page.
  const Case cases[] = {
      {FakeReply::json(201, R"({"success":true})"), general},
      {FakeReply::json(200, R"({"success":"true"})"), general},
      {FakeReply::json(200, R"([true])"), general},
      {FakeReply::json(401, R"({"success":false,"error":"bad"})"), portal_status_message(401)},
      {FakeReply::json(429, R"({})"), "Too many attempts. Please wait before trying again."},
      {FakeReply::redirect(302, "https://127.0.0.1/elsewhere", R"({"success":true})"), general},
      {FakeReply::json(200, ""), std::string(kUnexpectedPortalResponse)},
  };
  for (const Case& c : cases) {
    FakeBrowser browser({{get("/callback?state={STATE}&code=abc")}});
    portal_answers(c.reply, browser);
    const auto result = sign_in(browser);
    browser.join();
    ASSERT_FALSE(result.has_value()) << c.reply.status;
    EXPECT_EQ(result.error(), c.message) << c.reply.status;
    ASSERT_EQ(browser.replies().size(), 1u);
    EXPECT_EQ(status_line_of(browser.replies()[0].bytes), "HTTP/1.1 502 Bad Gateway") << c.reply.status;
  }
  // Every exchange carried the right verifier, so each failure above came from the portal's reply
  // alone.
  EXPECT_EQ(challenge_mismatches_, 0);
}

TEST_F(GoogleSignInTest, AnUnreachablePortalShowsTheFailurePage) {
  // A port that was just free and is closed again.
  const std::uint16_t closed_port = [] {
    // Falls back to port 1 if no listener could be opened.
    auto listener = LoopbackListener::open();
    return listener ? listener->port() : std::uint16_t{1};
  }();
  // Nothing listens on this port, so the exchange fails with kCannotReachPortal and the browser
  // gets the 502 page.
  access_.settings.config.portal_url = "https://127.0.0.1:" + std::to_string(closed_port);
  FakeBrowser browser({{get("/callback?state={STATE}&code=abc")}});
  const auto result = sign_in(browser);
  browser.join();
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), kCannotReachPortal);
  EXPECT_EQ(status_line_of(browser.replies().at(0).bytes), "HTTP/1.1 502 Bad Gateway");
}

TEST_F(GoogleSignInTest, SettingsAreCheckedBeforeAnyListenerOrBrowser) {
  struct Case {
    std::string portal_url;
    std::string client_id;
    std::string message;
  };
  // A portal URL over plain http or with a path is not an origin. That check comes before the
  // client-id checks. A value shaped like an API key is refused with its own message.
  const Case cases[] = {
      {server_.origin(), "", std::string(kGoogleNoClientId)},
      {"http://127.0.0.1:1", kClientId, std::string(kPortalNotAnOrigin)},
      // The settings check comes first, even without a client id.
      {"https://127.0.0.1/path", "", std::string(kPortalNotAnOrigin)},
      {server_.origin(), "AIzaSyA-not-a-client-id-0123456789abcdefg", "Enter a Google Desktop OAuth client ID, not an API key or client secret."},
  };
  for (const Case& c : cases) {
    access_.settings.config.portal_url = c.portal_url;
    access_.settings.config.google_client_id = c.client_id;
    FakeBrowser browser({});
    const auto result = sign_in(browser);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), c.message);
    // No URL reached the browser in any case.
    EXPECT_TRUE(browser.url().empty());
  }
  // The portal was never contacted during any of the failed checks.
  EXPECT_EQ(server_.connection_count(), 0u);
}

}  // namespace
}  // namespace quillon
