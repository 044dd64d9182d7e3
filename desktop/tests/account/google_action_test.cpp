// The "google" account action end to end: a scripted browser on the real loopback listener, the
// real HTTPS client against a fake portal, a real settings file and remembered session.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "account/account_actions.h"
#include "account/google_oauth.h"
#include "account/portal_client.h"
#include "database/store.h"
#include "database/workspace_database.h"
#include "fake_browser.h"
#include "portal_fixture.h"
#include "support/fake_clock.h"

namespace quillon {
namespace {

using testing::FakeBrowser;
using testing::FakeReply;
using testing::RecordedRequest;

// A client id in the accepted form, written into the store when the fixture is built.
const std::string kClientId = "4242-desktop.apps.googleusercontent.com";

// Opens the workspace database file and creates its tables, recording failures without stopping so
// the fixture constructor still gets a Connection.
Connection open_workspace(const std::filesystem::path& path) {
  auto connection = Connection::open(path.string());
  EXPECT_TRUE(connection.has_value());
  EXPECT_TRUE(open_database(*connection).has_value());
  EXPECT_TRUE(create_workspace_tables(*connection).has_value());
  return std::move(*connection);
}

// The browser's request to the loopback listener. FakeBrowser fills the placeholder with the state
// from the address it was asked to open, and the code is percent-encoded.
std::string callback() { return "GET /callback?state={STATE}&code=4%2Fcode HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"; }
// The first line of a raw HTTP reply, for example HTTP/1.1 200 OK.
std::string status_line_of(const std::string& reply) { return reply.substr(0, reply.find("\r\n")); }

class GoogleActionTest : public testing::PortalFixture {
 protected:
  // The fixture's state_ is moved into the lock, so later reads and edits go through access_.
  GoogleActionTest() : access_(std::move(state_)), store_(open_workspace(data_ / "quillon.sqlite3")) {
    edit([](AccessStore& s) { s.settings.config.google_client_id = kClientId; });
  }

  // Runs the action with `browser` as the user's browser; the portal answers `reply` to an exchange
  // whose verifier matches the challenge the browser was sent, and 400 otherwise.
  std::expected<AccountView, std::string> google(FakeBrowser& browser, FakeReply reply) {
    // The handler holds the browser by reference and reads its address only when a request
    // arrives, after open has stored it, so the challenge compared is the one actually sent.
    server_.set_handler([&browser, reply](const RecordedRequest& request) {
      const auto body = parse_json(request.body);
      // Matches only the exchange path with a JSON object holding codeVerifier whose challenge
      // equals the address's code_challenge. This ties the verifier the action sends to the
      // challenge it put in the address.
      const bool matches = request.target == kGoogleExchangePath && body && body->is_object() &&
                           body->contains("codeVerifier") &&
                           make_code_challenge(body->at("codeVerifier").get<std::string>()) ==
                               testing::query_value(browser.url(), "code_challenge");
      return matches ? reply : FakeReply::json(400, R"({"success":false})");
    });
    testing::FakeClock clock;
    // A fresh clock each run. The browser is passed as the URL launcher, so the action's open call
    // starts the scripted connections.
    const AccountServices services{http_, protector_, system_random(), browser, clock};
    auto view = run_account_action(access_, store_, "google", Json::parse(R"({"rememberSession":false})"), services);
    // Waits for the browser thread so its replies are complete before the test reads them.
    browser.join();
    return view;
  }

  // Returns a copy of the store taken under the lock, failing the test if the lock cannot be
  // taken.
  AccessStore state() {
    auto guard = access_.lock();
    EXPECT_TRUE(guard.has_value());
    return guard->get();
  }
  template <class F>
  void edit(F change) {
    auto guard = access_.lock();
    ASSERT_TRUE(guard.has_value());
    change(guard->get());
  }

  AccessLock access_;
  Store store_;
};

// A first sign-in without finished onboarding: the user is set but cannot write yet, the business
// name from the portal is trimmed, and the browser gets a 200 page. The settings file records the
// owner and onboarding. After load the user comes back but google_verified is false, so that flag
// is not restored from disk.
TEST_F(GoogleActionTest, SignsInAndAsksForTheBusinessDetails) {
  FakeBrowser browser({{callback()}});
  const auto view = google(browser, testing::portal_user_reply(
                                        testing::kAdaJson, R"(,"business":{"name":"  Ada Books ","type":"Retail"})"));
  ASSERT_TRUE(view.has_value()) << view.error();
  ASSERT_TRUE(view->user.has_value());
  EXPECT_EQ(view->user->id, "acct-1");
  EXPECT_TRUE(view->needs_onboarding);
  EXPECT_FALSE(view->can_write);
  EXPECT_TRUE(view->can_reset_local_password);
  EXPECT_EQ(view->message, kGoogleSignedInCompleteDetails);
  EXPECT_EQ(view->business_name, "Ada Books");
  EXPECT_EQ(view->business_type, "Retail");
  EXPECT_EQ(status_line_of(browser.replies().at(0).bytes), "HTTP/1.1 200 OK");

  const AccessStore after = state();
  EXPECT_TRUE(after.google_verified);
  EXPECT_EQ(after.settings.owner, "acct-1");
  // The settings file and the remembered session both hold the sign-in.
  const auto saved = parse_json(testing::read_file(settings_path()));
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->at("owner"), "acct-1");
  EXPECT_EQ(saved->at("needs_onboarding"), true);
  EXPECT_EQ(saved->at("business_name"), "Ada Books");
  EXPECT_TRUE(std::filesystem::exists(session_path()));
  auto restarted = load();
  ASSERT_TRUE(restarted.has_value()) << restarted.error();
  ASSERT_TRUE(restarted->user.has_value());
  EXPECT_EQ(restarted->user->id, "acct-1");
  EXPECT_FALSE(restarted->google_verified);
}

// With onboarding already complete, the same portal reply opens the workspace for writing, with no
// message, and saves needs_onboarding as false.
TEST_F(GoogleActionTest, AnOnboardedWorkspaceOpensAtOnce) {
  edit([](AccessStore& s) { s.settings.onboarding_complete = true; });
  FakeBrowser browser({{callback()}});
  const auto view = google(browser, testing::portal_user_reply(testing::kAdaJson));
  ASSERT_TRUE(view.has_value()) << view.error();
  EXPECT_EQ(view->message, "");
  EXPECT_FALSE(view->needs_onboarding);
  EXPECT_TRUE(view->can_write);
  EXPECT_EQ(parse_json(testing::read_file(settings_path()))->at("needs_onboarding"), false);
}

// An access_denied callback ends the action with the cancel message, whether or not the store was
// verified before. Nothing in memory, in the settings file or in the session file changes.
TEST_F(GoogleActionTest, ACancelledSignInChangesNothing) {
  for (const bool verified_before : {false, true}) {
    edit([&](AccessStore& s) { s.google_verified = verified_before; });
    const std::string before = testing::read_file(settings_path());
    FakeBrowser browser({{"GET /callback?state={STATE}&error=access_denied HTTP/1.1\r\n\r\n"}});
    const auto view = google(browser, testing::portal_user_reply(testing::kAdaJson));
    ASSERT_FALSE(view.has_value());
    EXPECT_EQ(view.error(), kGoogleCancelled);
    EXPECT_EQ(state().google_verified, verified_before);
    EXPECT_FALSE(state().user.has_value());
    EXPECT_EQ(testing::read_file(settings_path()), before);
    EXPECT_FALSE(std::filesystem::exists(session_path()));
  }
  // Zero requests across both runs shows a cancelled callback never reaches the exchange.
  EXPECT_EQ(server_.request_count(), 0u);
}

// Each refused portal answer leaves the user signed out, unverified and the owner unchanged. The
// cases are a success with no user, a user with an empty id, a user of another account, and a 403
// with its own message.
TEST_F(GoogleActionTest, TheAccountRulesOfThePortalStillHold) {
  struct Case {
    FakeReply reply;
    std::string message;
  };
  const Case cases[] = {
      {FakeReply::json(200, R"({"success":true})"), std::string(kPortalNoAccount)},
      {testing::portal_user_reply(R"({"id":"","name":"A","email":"a@x"})"), std::string(kPortalInvalidAccount)},
      {testing::portal_user_reply(R"({"id":"acct-2","name":"B","email":"b@x"})"), std::string(kWorkspaceOfOtherAccount)},
      {FakeReply::json(403, R"({"success":false})"), "Portal access is restricted. Contact Corvane support."},
  };
  // The owner set here is what makes acct-2 another account's user.
  edit([](AccessStore& s) { s.settings.owner = "acct-1"; });
  for (const Case& c : cases) {
    FakeBrowser browser({{callback()}});
    const auto view = google(browser, c.reply);
    ASSERT_FALSE(view.has_value()) << c.message;
    EXPECT_EQ(view.error(), c.message);
    EXPECT_FALSE(state().google_verified);
    EXPECT_FALSE(state().user.has_value());
    EXPECT_EQ(state().settings.owner, "acct-1");
  }
  EXPECT_FALSE(std::filesystem::exists(session_path()));
}

}  // namespace
}  // namespace quillon
