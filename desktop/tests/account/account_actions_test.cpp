/*
 * Tests the named account actions run through `run_account_action` and its text form
 * `account_action`, using a fake portal server, a real SQLite workspace, and the settings and
 * session files. The fixture moves the fixture's `state_` into an `AccessLock`, opens the
 * workspace store, and packs the HTTP client, protector, random source, URL launcher and clock
 * into the `AccountServices` that each action receives. Each test runs actions in order, then
 * checks several things: the returned `AccountView` or error text, the requests the portal
 * recorded, a snapshot of the in-memory `AccessStore`, rows in the workspace, and what `load()`
 * reads back from disk. `BrowserLauncher` plays the browser side of the Google loopback flow.
 * `adopt_google_reply`, `hash_local_password` and `lowercase_text` are also called directly.
 */
#include "account/account_actions.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "account/business_actions.h"
#include "account/local_password.h"
#include "account/portal_client.h"
#include "common/base64.h"
#include "database/store.h"
#include "database/workspace_database.h"
#include "portal_fixture.h"

namespace quillon {
namespace {

using testing::FakeReply;
using testing::RecordedRequest;

// Opens the file, prepares the connection with `open_database`, then creates the workspace tables.
// The checks use `EXPECT`, because gtest `ASSERT` macros can only be used in functions returning
// void.
Connection open_workspace(const std::filesystem::path& path) {
  auto connection = Connection::open(path.string());
  EXPECT_TRUE(connection.has_value());
  EXPECT_TRUE(open_database(*connection).has_value());
  EXPECT_TRUE(create_workspace_tables(*connection).has_value());
  return std::move(*connection);
}

class AccountActionTest : public testing::PortalFixture {
 protected:
  // `access_` takes the fixture's `state_` by move, so tests reach that state through `state()`
  // and `edit()` from here on.
  AccountActionTest()
      : access_(std::move(state_)),
        store_(open_workspace(data_ / "quillon.sqlite3")),
        services_{http_, protector_, system_random(), launcher_, clock_} {}

  // Every action runs with the fixture's services. With no input given, the action receives an
  // empty JSON object.
  std::expected<AccountView, std::string> act(std::string_view action, const Json& input = Json::object()) {
    return run_account_action(access_, store_, action, input, services_);
  }
  // Parses the text as JSON so tests can pass raw literals. Without this overload a literal would
  // be wrapped as a JSON string: "null" becomes JSON null, while "\"login\"" becomes the string
  // login.
  std::expected<AccountView, std::string> act(std::string_view action, const char* input) {
    return act(action, Json::parse(input));
  }

  // Returns a copy taken under the lock, so later actions never change a value a test is already
  // holding.
  AccessStore state() {
    auto guard = access_.lock();
    EXPECT_TRUE(guard.has_value());
    return guard->get();
  }
  // Runs the change on the locked store in place. `ASSERT` is usable here because the function
  // returns void.
  template <class F>
  void edit(F change) {
    auto guard = access_.lock();
    ASSERT_TRUE(guard.has_value());
    change(guard->get());
  }

  // The reply is captured by value, and every later request gets the same answer until the handler
  // is replaced.
  void portal_answers(FakeReply reply) {
    server_.set_handler([reply](const RecordedRequest&) { return reply; });
  }

  // Signs Ada in through the portal.
  void login_ada() {
    portal_answers(testing::portal_user_reply(testing::kAdaJson));
    auto view = act("login", R"({"email":"ada@example.com","password":"pw"})");
    ASSERT_TRUE(view.has_value()) << view.error();
  }

  // Reads the state back through `load()` rather than the in-memory store, so it shows only what
  // was written to disk.
  std::optional<User> user_after_restart() {
    auto state = load();
    EXPECT_TRUE(state.has_value()) << state.error();
    return state ? state->user : std::nullopt;
  }

  // Rows of a query on the workspace, each row's columns joined by "|".
  std::vector<std::string> rows(std::string_view sql) {
    auto connection = store_.lock();
    EXPECT_TRUE(connection.has_value());
    auto statement = connection->get().prepare(sql);
    EXPECT_TRUE(statement.has_value());
    std::vector<std::string> out;
    // `value_or(false)` ends the loop both at the last row and on a step error.
    while (statement->step().value_or(false)) {
      std::string row;
      for (int i = 0; i < sqlite3_column_count(statement->handle()); ++i) {
        if (i) row += "|";
        // A row with columns "a" and "b" becomes "a|b".
        row += statement->text_unchecked(i);
      }
      out.push_back(row);
    }
    return out;
  }

  // Answers null Json when there is no business row, which lets tests check that nothing was
  // written.
  Json business_body() {
    auto body = rows("SELECT body FROM workspace_records WHERE id='business'");
    return body.empty() ? Json() : Json::parse(body[0]);
  }

  // Members are built in declaration order: `services_` comes after `launcher_` and `clock_`, so
  // both exist before it is built from them.
  AccessLock access_;
  Store store_;
  testing::RecordingLauncher launcher_;
  SteadyClock clock_;
  AccountServices services_;
};

TEST_F(AccountActionTest, StatusChangesNothing) {
  // Status must not rewrite the settings file, create a session or call the portal. The file is
  // compared byte for byte.
  const std::string before = testing::read_file(settings_path());
  auto view = act("status", "null");
  ASSERT_TRUE(view.has_value());
  EXPECT_EQ(view->message, "");
  EXPECT_FALSE(view->user.has_value());
  EXPECT_EQ(testing::read_file(settings_path()), before);
  EXPECT_FALSE(std::filesystem::exists(session_path()));
  EXPECT_EQ(server_.request_count(), 0u);
}

TEST_F(AccountActionTest, UnknownNamesAreRefused) {
  // Names match exactly: case, surrounding spaces, a trailing underscore and hyphens instead of
  // underscores all fail.
  for (const char* name : {"Status", " status", "login ", "LOGIN", "", "sign_in", "update_company_details_", "complete-onboarding"}) {
    auto view = act(name);
    ASSERT_FALSE(view.has_value()) << name;
    EXPECT_EQ(view.error(), kUnknownAccountAction) << name;
  }
  EXPECT_EQ(server_.request_count(), 0u);
}

// `account_action` answers the same view serialized as JSON text, here with an empty message and a
// null user.
TEST_F(AccountActionTest, CommandAnswersTheViewAsJsonText) {
  auto text = account_action(access_, store_, "status", Json(nullptr), services_);
  ASSERT_TRUE(text.has_value());
  auto parsed = parse_json(*text);
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ((*parsed)["message"], "");
  EXPECT_TRUE((*parsed)["user"].is_null());
  // Either form passes, so the key order of the text is not pinned down.
  EXPECT_TRUE(text->starts_with("{\"user\":null") || text->find("\"user\":null") != std::string::npos);
}

// A poisoned access lock fails the action with `kAccountServiceUnavailable` before any action
// logic runs.
TEST_F(AccountActionTest, PoisonedLockAnswersUnavailable) {
  access_.poison_for_testing();
  auto view = act("status");
  ASSERT_FALSE(view.has_value());
  EXPECT_EQ(view.error(), kAccountServiceUnavailable);
}

// The page's object is forwarded with its own "device" replaced by the app's (platform "linux",
// the settings' `installation_id`) and with "rememberSession" dropped.
TEST_F(AccountActionTest, LoginSendsThePageObjectWithDeviceAndWithoutRememberFlag) {
  portal_answers(testing::portal_user_reply(testing::kAdaJson));
  auto view = act("login", R"({"email":"ada@example.com","password":"p w","rememberSession":false,
                              "device":{"platform":"forged"},"businessName":"  Ada's Shop \u2003","extra":[1,{"b":2,"a":1}]})");
  ASSERT_TRUE(view.has_value()) << view.error();

  auto seen = server_.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "POST");
  EXPECT_EQ(seen[0].target, "/api/quillon/auth/login");
  const std::string installation = state().settings.installation_id;
  // The body shows keys in sorted order at every depth: "extra" holds {"b":2,"a":1}, which is sent
  // as {"a":1,"b":2}. businessName is forwarded untrimmed, including the U+2003 em space.
  EXPECT_EQ(seen[0].body, R"({"businessName":"  Ada's Shop )" "\xE2\x80\x83" R"(","device":{"appVersion":"1.0.0","installationId":")" +
                              installation + R"(","platform":"linux"},"email":"ada@example.com","extra":[1,{"a":1,"b":2}],"password":"p w"})");

  ASSERT_TRUE(view->user.has_value());
  EXPECT_EQ(view->user->id, "acct-1");
  EXPECT_EQ(view->business_name, "Ada's Shop");
  // The stored business name is trimmed of both ASCII and Unicode spaces. Onboarding is not yet
  // complete, so the view asks for it with `kSignedInReviewDetails`.
  EXPECT_TRUE(view->needs_onboarding);
  EXPECT_EQ(view->message, kSignedInReviewDetails);
  EXPECT_EQ(state().settings.owner, "acct-1");

  // Remembered all the same, and back after a restart.
  EXPECT_TRUE(std::filesystem::exists(session_path()));
  EXPECT_EQ(user_after_restart(), (User{"acct-1", "Ada", "ada@example.com", std::nullopt}));
}

// Signup posts to its own path. With onboarding already complete, the message is empty and
// onboarding is not requested.
TEST_F(AccountActionTest, SignupUsesItsOwnPathAndOnboardedAccountsGetNoMessage) {
  edit([](AccessStore& s) { s.settings.onboarding_complete = true; });
  portal_answers(testing::portal_user_reply(testing::kAdaJson));
  auto view = act("signup", R"({"email":"ada@example.com","password":"pw","phone":" 077 ","country":"Maldives"})");
  ASSERT_TRUE(view.has_value()) << view.error();
  EXPECT_EQ(server_.requests().at(0).target, "/api/quillon/auth/signup");
  EXPECT_EQ(view->message, "");
  EXPECT_FALSE(view->needs_onboarding);
  // Phone " 077 " comes back trimmed to "077".
  EXPECT_EQ(view->phone, "077");
  EXPECT_EQ(view->country, "Maldives");
}

// Only a string error from the portal is shown as it stands. A "success" given as the string
// "true" and a numeric error both become "Sign in failed.". A success without a user, an empty
// body and a closed connection each have their own message.
TEST_F(AccountActionTest, LoginFailuresLeaveTheUserSignedOut) {
  FakeReply hang_up;
  hang_up.close_without_reply = true;
  const std::pair<FakeReply, std::string> cases[] = {
      {FakeReply::json(401, R"({"success":false,"error":"Wrong email or password."})"), "Wrong email or password."},
      {FakeReply::json(200, R"({"success":"true","user":)" + testing::kAdaJson + "}"), "Sign in failed."},
      {FakeReply::json(500, R"({"success":false,"error":5})"), "Sign in failed."},
      {FakeReply::json(200, R"({"success":true})"), std::string(kPortalNoAccount)},
      {FakeReply::json(200, ""), std::string(kUnexpectedPortalResponse)},
      {hang_up, std::string(kCannotReachPortal)},
  };
  for (const auto& [reply, text] : cases) {
    // `google_verified` is set before every case to show that a failed sign-in clears it.
    edit([](AccessStore& s) { s.google_verified = true; });
    portal_answers(reply);
    auto view = act("login", R"({"email":"a@x","password":"pw"})");
    ASSERT_FALSE(view.has_value()) << text;
    EXPECT_EQ(view.error(), text);
    EXPECT_FALSE(state().user.has_value());
    EXPECT_FALSE(state().google_verified);
  }
  EXPECT_FALSE(std::filesystem::exists(session_path()));
}

// Non-object input is refused before any request. Even so, `google_verified` is cleared.
TEST_F(AccountActionTest, LoginInputMustBeAnObject) {
  edit([](AccessStore& s) { s.google_verified = true; });
  for (const char* input : {R"(["ada@example.com","pw"])", "null", "\"login\""}) {
    auto view = act("signup", input);
    ASSERT_FALSE(view.has_value());
    EXPECT_EQ(view.error(), kInvalidAccountDetails);
  }
  EXPECT_FALSE(state().google_verified);
  EXPECT_EQ(server_.request_count(), 0u);
}

// A business name from the page longer than 240 bytes is ignored and the stored "Kept" stays.
// Exactly 240 bytes replaces it.
TEST_F(AccountActionTest, BusinessNameFromThePageNeedsOneTo240Bytes) {
  edit([](AccessStore& s) { s.settings.business_name = "Kept"; });
  portal_answers(testing::portal_user_reply(testing::kAdaJson));
  // No password is sent, and the fake portal still answers with a user.
  auto view = act("login", Json{{"email", "a@x"}, {"businessName", std::string(241, 'b')}});
  ASSERT_TRUE(view.has_value()) << view.error();
  EXPECT_EQ(view->business_name, "Kept");
  view = act("login", Json{{"email", "a@x"}, {"businessName", std::string(240, 'b')}});
  ASSERT_TRUE(view.has_value()) << view.error();
  EXPECT_EQ(view->business_name, std::string(240, 'b'));
}

// The first signed-in account becomes `settings.owner`. A different account id is refused, and the
// first user stays signed in.
TEST_F(AccountActionTest, WorkspaceStaysWithItsFirstAccount) {
  login_ada();
  portal_answers(testing::portal_user_reply(R"({"id":"acct-2","name":"Bob","email":"bob@example.com"})"));
  auto view = act("login", R"({"email":"bob@example.com","password":"pw"})");
  ASSERT_FALSE(view.has_value());
  EXPECT_EQ(view.error(), kWorkspaceOfOtherAccount);
  EXPECT_EQ(state().user->id, "acct-1");
}

// Empty details are filled from the reply: businessName (trimmed), country, and the "business"
// object's type and address. The name is also saved to disk.
TEST_F(AccountActionTest, ProfileFromTheReplyFillsEmptyDetails) {
  portal_answers(testing::portal_user_reply(R"({"id":"acct-1","name":"Ada","email":"a@x","businessName":" Portal Shop ","country":"India"})",
                                            R"(,"business":{"type":"Bakery","address":"1 Main St"})"));
  auto view = act("login", R"({"email":"a@x","password":"pw"})");
  ASSERT_TRUE(view.has_value()) << view.error();
  EXPECT_EQ(view->business_name, "Portal Shop");
  EXPECT_EQ(view->business_type, "Bakery");
  EXPECT_EQ(view->address, "1 Main St");
  EXPECT_EQ(view->country, "India");
  auto saved = load();
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->settings.business_name, "Portal Shop");
}

// Logout removes the session file but keeps the workspace owner and business name.
TEST_F(AccountActionTest, LogoutForgetsTheSessionButKeepsTheWorkspace) {
  login_ada();
  edit([](AccessStore& s) { s.settings.business_name = "Shop"; });
  auto view = act("logout");
  ASSERT_TRUE(view.has_value()) << view.error();
  EXPECT_EQ(view->message, kSignedOut);
  EXPECT_FALSE(view->user.has_value());
  EXPECT_FALSE(view->needs_onboarding);
  EXPECT_EQ(view->business_name, "Shop");
  EXPECT_FALSE(std::filesystem::exists(session_path()));
  // The owner stays "acct-1", so the workspace is still bound to the first account.
  EXPECT_EQ(state().settings.owner, "acct-1");
  EXPECT_EQ(user_after_restart(), std::nullopt);
}

TEST_F(AccountActionTest, LogoutThatCannotRemoveTheSessionKeepsTheUser) {
  login_ada();
  // Something that cannot be deleted stands where the session file belongs.
  std::filesystem::remove(session_path());
  // A non-empty directory cannot be removed by a plain file remove, so clearing the session fails.
  // The user is then kept signed in.
  std::filesystem::create_directories(session_path() / "inside");
  auto view = act("logout");
  ASSERT_FALSE(view.has_value());
  EXPECT_EQ(view.error(), kCannotClearSession);
  EXPECT_TRUE(state().user.has_value());
  EXPECT_TRUE(std::filesystem::exists(session_path()));
}

// A portal address equal to the current one keeps the session. A missing googleClientId falls back
// to `kDefaultGoogleClientId`.
TEST_F(AccountActionTest, ConfigureKeepsOrDropsTheSessionByPortalAddress) {
  login_ada();
  Json same = {{"portalUrl", server_.origin()}, {"updateChannel", "beta"}};
  auto view = act("configure", same);
  ASSERT_TRUE(view.has_value()) << view.error();
  EXPECT_EQ(view->message, kConnectionSettingsSaved);
  EXPECT_TRUE(view->user.has_value());
  EXPECT_EQ(view->config.update_channel, "beta");
  EXPECT_EQ(view->config.google_client_id, kDefaultGoogleClientId) << "missing keys take the defaults";
  EXPECT_TRUE(std::filesystem::exists(session_path()));

  // The trailing "/" makes the address count as different. This drops the user and the session
  // file, and the update channel falls back to "stable" because none was given.
  Json other = {{"portalUrl", server_.origin() + "/"}};
  view = act("configure", other);
  ASSERT_TRUE(view.has_value()) << view.error();
  EXPECT_FALSE(view->user.has_value());
  EXPECT_EQ(view->config.update_channel, "stable");
  EXPECT_FALSE(std::filesystem::exists(session_path()));
  auto reloaded = load();
  ASSERT_TRUE(reloaded.has_value());
  EXPECT_EQ(reloaded->settings.config.portal_url, server_.origin() + "/");
}

// Refusals: a non-object input, a non-string portal address, an http address answering
// `kPortalNotAnOrigin`, and an unknown channel name.
TEST_F(AccountActionTest, ConfigureRefusesBadSettingsAndChangesNothing) {
  login_ada();
  const std::string before = testing::read_file(settings_path());
  const std::pair<Json, std::string_view> cases[] = {
      {Json("https://x.example"), kInvalidConnectionSettings},
      {Json{{"portalUrl", 5}}, kInvalidConnectionSettings},
      {Json{{"portalUrl", "http://x.example"}}, kPortalNotAnOrigin},
      {Json{{"portalUrl", server_.origin()}, {"updateChannel", "nightly"}}, kInvalidUpdateChannel},
  };
  for (const auto& [input, text] : cases) {
    auto view = act("configure", input);
    ASSERT_FALSE(view.has_value()) << input.dump();
    EXPECT_EQ(view.error(), text);
  }
  // No refused case may touch the settings file or sign the user out.
  EXPECT_EQ(testing::read_file(settings_path()), before);
  EXPECT_TRUE(state().user.has_value());
}

// Plays the user's browser: takes the authorization address, then calls the loopback callback
// with the state it carries and a code.
class BrowserLauncher final : public UrlLauncher {
 public:
  std::expected<void, std::string> open(std::string_view url) override {
    const std::string text(url);
    const std::string port_mark = "127.0.0.1%3A";
    const auto port_at = text.find(port_mark);
    const auto state_at = text.find("&state=");
    if (port_at == std::string::npos || state_at == std::string::npos) return std::unexpected(std::string("unexpected address"));
    // `stoi` stops at the first non-digit, so the port ends where "%2F" begins.
    const int callback_port = std::stoi(text.substr(port_at + port_mark.size()));
    const auto state_end = text.find('&', state_at + 7);
    const std::string state_value = text.substr(state_at + 7, state_end == std::string::npos ? std::string::npos : state_end - state_at - 7);
    // The code is form-encoded: "%2F" and "+" are expected to reach the portal decoded as "4/0Ab
    // c".
    const std::string request = "GET /callback?state=" + state_value + "&code=4%2F0Ab+c HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    // The callback request is sent from a separate thread so that `open` returns and the action
    // can carry on to receive it.
    browser_ = std::thread([this, callback_port, request] {
      int fd = ::socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in addr{};
      addr.sin_family = AF_INET;
      addr.sin_port = htons(static_cast<std::uint16_t>(callback_port));
      addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
        (void)!::write(fd, request.data(), request.size());
        // Reads until the callback server closes the connection, keeping the whole HTTP response
        // in `page`.
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(fd, buffer, sizeof buffer)) > 0) page.append(buffer, static_cast<std::size_t>(n));
      }
      ::close(fd);
    });
    return {};
  }
  // Joining here keeps the thread from outliving `page`, which it writes to.
  ~BrowserLauncher() override {
    if (browser_.joinable()) browser_.join();
  }
  // Tests call this before reading `page`, so the response is complete.
  void wait() {
    if (browser_.joinable()) browser_.join();
  }
  // The raw HTTP response the callback server sent back.
  std::string page;

 private:
  std::thread browser_;
};

// Only the Google exchange path answers with a user, so a request anywhere else would fail the
// sign-in.
TEST_F(AccountActionTest, GoogleSignInEndToEnd) {
  server_.set_handler([](const RecordedRequest& request) {
    if (request.path() != "/api/quillon/auth/google/exchange") return FakeReply::json(404, "{}");
    return testing::portal_user_reply(testing::kAdaJson);
  });
  BrowserLauncher browser;
  AccountServices services{http_, protector_, system_random(), browser, clock_};
  auto view = run_account_action(access_, store_, "google", Json(nullptr), services);
  browser.wait();
  ASSERT_TRUE(view.has_value()) << view.error();
  EXPECT_EQ(view->user->id, "acct-1");
  EXPECT_EQ(view->message, kGoogleSignedInCompleteDetails);
  EXPECT_TRUE(state().google_verified);
  // The loopback callback answered the browser with a 200 page.
  EXPECT_NE(browser.page.find("200 OK"), std::string::npos);

  auto seen = server_.requests();
  ASSERT_EQ(seen.size(), 1u);
  auto body = parse_json(seen[0].body);
  ASSERT_TRUE(body.has_value());
  // The portal receives the decoded code along with the app's device details.
  EXPECT_EQ((*body)["code"], "4/0Ab c");
  EXPECT_EQ((*body)["device"]["platform"], "linux");
  EXPECT_EQ(user_after_restart()->id, "acct-1");
}

// Here the Google flow fails, yet unlike a failed password sign-in it leaves `google_verified` as
// it was and writes no session.
TEST_F(AccountActionTest, FailedGoogleSignInLeavesTheStateAsItWas) {
  edit([](AccessStore& s) { s.google_verified = true; });
  auto view = act("google", R"({"rememberSession":false})");
  ASSERT_FALSE(view.has_value());
  EXPECT_FALSE(view.error().empty());
  EXPECT_FALSE(state().user.has_value());
  EXPECT_TRUE(state().google_verified);
  EXPECT_FALSE(std::filesystem::exists(session_path()));
}

// Applied to a copy of the state. A reply's "business.name" sets the business name, the owner is
// bound, and a session file is written.
TEST_F(AccountActionTest, GoogleReplyIsAdoptedLikeASignIn) {
  AccessStore s = state();
  auto message = adopt_google_reply(s, Json::parse(R"({"success":true,"user":{"id":"acct-1","name":"Ada","email":"ada@example.com"},
                                                       "business":{"name":"Ada's"}})"), protector_);
  ASSERT_TRUE(message.has_value()) << message.error();
  EXPECT_EQ(*message, kGoogleSignedInCompleteDetails);
  EXPECT_TRUE(s.google_verified);
  EXPECT_TRUE(s.settings.needs_onboarding);
  EXPECT_EQ(s.settings.business_name, "Ada's");
  EXPECT_EQ(s.settings.owner, "acct-1");
  EXPECT_TRUE(std::filesystem::exists(session_path()));
  EXPECT_EQ(user_after_restart()->id, "acct-1");

  // With onboarding complete, the message is empty. A reply with no "success" key is still
  // adopted.
  s.settings.onboarding_complete = true;
  message = adopt_google_reply(s, Json::parse(R"({"user":{"id":"acct-1","name":"Ada","email":"ada@example.com"}})"), protector_);
  ASSERT_TRUE(message.has_value());
  EXPECT_EQ(*message, "");
  EXPECT_FALSE(s.settings.needs_onboarding);

  // A reply for another account is refused without setting `google_verified`.
  AccessStore other = s;
  other.google_verified = false;
  message = adopt_google_reply(other, Json::parse(R"({"user":{"id":"acct-9","name":"Eve","email":"eve@example.com"}})"), protector_);
  ASSERT_FALSE(message.has_value());
  EXPECT_EQ(message.error(), kWorkspaceOfOtherAccount);
  EXPECT_FALSE(other.google_verified);
}

// Onboarding requires a signed-in user, so it is refused before `login_ada`.
TEST_F(AccountActionTest, OnboardingWritesSettingsAndTheBusinessRecordOnce) {
  auto refused = act("complete_onboarding", R"({"businessName":"Shop","businessType":"Retail"})");
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), kSignInRequired);

  login_ada();
  // The session file is removed first to show that onboarding writes it again.
  std::filesystem::remove(session_path());
  auto view = act("complete_onboarding", R"({"businessName":" Shop ","ownerName":"Ada L","phone":"077","businessType":"ÉPICERIE Fine","address":"1 Main St"})");
  ASSERT_TRUE(view.has_value()) << view.error();
  EXPECT_EQ(view->message, "");
  EXPECT_FALSE(view->needs_onboarding);
  // A missing country becomes "Sri Lanka", the business type is lowercased in full Unicode, and
  // ownerName renames the user. The record takes the user's email and adds exactly one audit row.
  EXPECT_EQ(view->country, "Sri Lanka");
  EXPECT_EQ(view->business_type, "épicerie fine");
  EXPECT_EQ(view->user->name, "Ada L");
  EXPECT_EQ(business_body(), Json::parse(R"({"id":"business","kind":"business","name":"Shop","email":"ada@example.com","phone":"077",
                                             "address":"1 Main St","business_type":"épicerie fine"})"));
  EXPECT_EQ(rows("SELECT entity, record_id FROM audit").size(), 1u);
  EXPECT_TRUE(std::filesystem::exists(session_path()));
  auto reloaded = load();
  ASSERT_TRUE(reloaded.has_value());
  EXPECT_TRUE(reloaded->settings.onboarding_complete);
  EXPECT_EQ(reloaded->user->name, "Ada L");

  // Again: the settings change, the stored record does not.
  view = act("complete_onboarding", R"({"businessName":"Other","businessType":"Cafe","country":""})");
  ASSERT_TRUE(view.has_value()) << view.error();
  // The second run changes the settings only: an empty country is kept as empty, while the stored
  // record and the audit count stay the same.
  EXPECT_EQ(view->business_name, "Other");
  EXPECT_EQ(view->country, "");
  EXPECT_EQ(business_body()["name"], "Shop");
  EXPECT_EQ(rows("SELECT entity FROM audit").size(), 1u);
}

// Checks run in order. A missing name comes first (an array input counts as one), then a blank
// type, then the lengths: name 121, phone 31, country 81, type 81 or address 1001 all fail.
TEST_F(AccountActionTest, OnboardingChecksInOrder) {
  login_ada();
  const std::pair<Json, std::string_view> cases[] = {
      {Json{{"businessName", "  "}}, kBusinessNameRequired},
      {Json::array(), kBusinessNameRequired},
      {Json{{"businessName", "Shop"}, {"businessType", " "}}, kSelectBusinessType},
      {Json{{"businessName", std::string(121, 'x')}, {"businessType", "T"}}, kCheckProfileDetails},
      {Json{{"businessName", "Shop"}, {"businessType", "T"}, {"phone", std::string(31, '1')}}, kCheckProfileDetails},
      {Json{{"businessName", "Shop"}, {"businessType", "T"}, {"country", std::string(81, 'c')}}, kCheckProfileDetails},
      {Json{{"businessName", "Shop"}, {"businessType", std::string(81, 't')}}, kCheckProfileDetails},
      {Json{{"businessName", "Shop"}, {"businessType", "T"}, {"address", std::string(1001, 'a')}}, kCheckProfileDetails},
  };
  for (const auto& [input, text] : cases) {
    auto view = act("complete_onboarding", input);
    ASSERT_FALSE(view.has_value()) << input.dump();
    EXPECT_EQ(view.error(), text) << input.dump();
  }
  EXPECT_FALSE(state().settings.onboarding_complete);
  EXPECT_TRUE(business_body().is_null());
  // After every refusal nothing was saved. A 120-byte name passes, and ownerName has no 500-byte
  // limit here.
  auto view = act("complete_onboarding", Json{{"businessName", std::string(120, 'x')}, {"businessType", "T"}, {"ownerName", std::string(500, 'o')}});
  EXPECT_TRUE(view.has_value());
}

// Onboarding is already marked complete in the settings when the poisoned store fails the business
// record write.
TEST_F(AccountActionTest, OnboardingWithPoisonedStoreKeepsTheSettings) {
  login_ada();
  store_.poison_for_testing();
  auto view = act("complete_onboarding", R"({"businessName":"Shop","businessType":"T"})");
  ASSERT_FALSE(view.has_value());
  EXPECT_EQ(view.error(), kDatabaseUnavailable);
  EXPECT_TRUE(state().settings.onboarding_complete);
}

// The head of a 1x1 PNG: enough for the image check of the business record.
std::string tiny_png_data_url() {
  // The length is given explicitly because the literal contains NUL bytes, and the string would
  // otherwise end at the first one.
  const std::string png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x01\0\0\0\x01\x08\x06\0\0\0\x1f\x15\xc4\x89", 33);
  return "data:image/png;base64," + base64_encode(png);
}

// The record is updated rather than replaced: its "image" and "note" keys survive, the type is
// lowercased, and an empty phone is accepted.
TEST_F(AccountActionTest, CompanyDetailsUpdateTheRecordKeepingOtherKeys) {
  login_ada();
  ASSERT_TRUE(act("complete_onboarding", R"({"businessName":"Shop","businessType":"T"})").has_value());
  const std::string image = tiny_png_data_url();
  {
    auto connection = store_.lock();
    auto update = connection->get().prepare("UPDATE workspace_records SET body=?1 WHERE id='business'");
    ASSERT_TRUE(update.has_value());
    ASSERT_TRUE(update->bind(1, R"({"id":"business","kind":"business","name":"Shop","image":")" + image + R"(","note":"x"})").has_value());
    ASSERT_TRUE(update->run().has_value());
  }
  auto view = act("update_company_details", R"({"businessName":"New Shop","ownerName":" Ada Lovelace ","businessType":"BAKERY","phone":"",
                                               "address":"2 High St"})");
  ASSERT_TRUE(view.has_value()) << view.error();
  // No country was given, and the view shows it as empty rather than the onboarding default.
  EXPECT_EQ(view->message, kCompanyDetailsSaved);
  EXPECT_EQ(view->country, "");
  EXPECT_EQ(view->user->name, "Ada Lovelace");
  EXPECT_EQ(business_body(), Json::parse(R"({"id":"business","kind":"business","name":"New Shop","image":")" + image + R"(","note":"x",
                                             "email":"ada@example.com","phone":"","address":"2 High St","business_type":"bakery"})"));

  // The session file is rewritten only when it exists.
  std::filesystem::remove(session_path());
  ASSERT_TRUE(act("update_company_details", R"({"businessName":"S","ownerName":"O","businessType":"T"})").has_value());
  EXPECT_FALSE(std::filesystem::exists(session_path()));
}

// A stored body that does not parse is replaced whole. Missing phone and address become "", and
// country is not stored in the record.
TEST_F(AccountActionTest, CompanyDetailsReplaceABodyThatDoesNotParse) {
  login_ada();
  {
    auto connection = store_.lock();
    ASSERT_TRUE(connection->get().execute_batch("INSERT INTO workspace_records(id,kind,body) VALUES('business','business','{broken')").has_value());
  }
  ASSERT_TRUE(act("update_company_details", R"({"businessName":"S","ownerName":"O","businessType":"T","country":"LK"})").has_value());
  EXPECT_EQ(business_body(), Json::parse(R"({"id":"business","kind":"business","name":"S","email":"ada@example.com","phone":"","address":"",
                                             "business_type":"t"})"));
}

// Checks: sign-in required; then a blank owner or missing type give `kEnterCompanyDetails`, while
// a 121-byte owner or 31-digit phone give `kCheckCompanyDetails`.
TEST_F(AccountActionTest, CompanyDetailsChecks) {
  auto view = act("update_company_details", R"({"businessName":"S","ownerName":"O","businessType":"T"})");
  ASSERT_FALSE(view.has_value());
  EXPECT_EQ(view.error(), kSignInRequired);
  login_ada();
  const std::pair<Json, std::string_view> cases[] = {
      {Json{{"businessName", "S"}, {"ownerName", " "}, {"businessType", "T"}}, kEnterCompanyDetails},
      {Json{{"businessName", "S"}, {"ownerName", "O"}}, kEnterCompanyDetails},
      {Json{{"businessName", "S"}, {"ownerName", std::string(121, 'o')}, {"businessType", "T"}}, kCheckCompanyDetails},
      {Json{{"businessName", "S"}, {"ownerName", "O"}, {"businessType", "T"}, {"phone", std::string(31, '1')}}, kCheckCompanyDetails},
  };
  for (const auto& [input, text] : cases) {
    view = act("update_company_details", input);
    ASSERT_FALSE(view.has_value()) << input.dump();
    EXPECT_EQ(view.error(), text);
  }
}

// Nine ASCII characters, null, a number and 257 bytes are all refused with `kPasswordLength`.
TEST_F(AccountActionTest, LocalPasswordThenOfflineSignIn) {
  login_ada();
  for (const Json& bad : {Json("123456789"), Json(nullptr), Json(1234567890), Json(std::string(257, 'p'))}) {
    auto view = act("set_local_password", Json{{"newPassword", bad}});
    ASSERT_FALSE(view.has_value()) << bad.dump();
    EXPECT_EQ(view.error(), kPasswordLength);
  }
  // 65 emoji are 65 characters but 260 bytes, so they pass the minimum and fail the byte maximum.
  std::string four_byte;
  for (int i = 0; i < 65; ++i) four_byte += "\xF0\x9F\x98\x80";
  ASSERT_EQ(four_byte.size(), 260u);
  EXPECT_FALSE(act("set_local_password", Json{{"newPassword", four_byte}}).has_value());
  std::string eight_two_byte;
  for (int i = 0; i < 9; ++i) eight_two_byte += "\xC3\xA9";
  // Nine "é" are 18 bytes but 9 characters, so they fail: the minimum is counted in characters and
  // the maximum in bytes.
  EXPECT_FALSE(act("set_local_password", Json{{"newPassword", eight_two_byte}}).has_value()) << "18 bytes, 9 characters";

  // Ten "é" (20 bytes) are accepted, and the password text never appears in the settings file.
  std::string ten_two_byte;
  for (int i = 0; i < 10; ++i) ten_two_byte += "\xC3\xA9";
  auto view = act("set_local_password", Json{{"newPassword", ten_two_byte}, {"rememberSession", false}});
  ASSERT_TRUE(view.has_value()) << view.error();
  EXPECT_EQ(view->message, kLocalPasswordSaved);
  auto saved = load();
  ASSERT_TRUE(saved.has_value());
  ASSERT_TRUE(saved->settings.local_user.has_value());
  EXPECT_EQ(saved->settings.local_user->id, "acct-1");
  EXPECT_EQ(testing::read_file(settings_path()).find(ten_two_byte), std::string::npos);

  ASSERT_TRUE(act("logout").has_value());
  // An offline sign-in fails for another email, for a trailing space on the password, and for a
  // near-miss email.
  const std::pair<Json, std::string_view> wrong[] = {
      {Json{{"email", "bob@example.com"}, {"password", ten_two_byte}}, kLocalCredentialsIncorrect},
      {Json{{"email", "ada@example.com"}, {"password", ten_two_byte + " "}}, kLocalCredentialsIncorrect},
      {Json{{"email", "ada@example.co"}, {"password", ten_two_byte}}, kLocalCredentialsIncorrect},
  };
  for (const auto& [input, text] : wrong) {
    auto refused = act("local_login", input);
    ASSERT_FALSE(refused.has_value()) << input.dump();
    EXPECT_EQ(refused.error(), text);
  }
  EXPECT_FALSE(state().user.has_value());

  // Not remembered when asked not to.
  view = act("local_login", Json{{"email", " ADA@Example.COM "}, {"password", ten_two_byte}, {"rememberSession", false}});
  ASSERT_TRUE(view.has_value()) << view.error();
  EXPECT_EQ(view->message, kLocalWorkspaceOpened);
  EXPECT_EQ(view->user->id, "acct-1");
  EXPECT_FALSE(std::filesystem::exists(session_path()));
  // Remembered by default.
  view = act("local_login", Json{{"email", "ada@example.com"}, {"password", ten_two_byte}});
  ASSERT_TRUE(view.has_value()) << view.error();
  EXPECT_EQ(user_after_restart()->id, "acct-1");
}

// The hash is made directly so the stored credential exists without `set_local_password`.
TEST_F(AccountActionTest, OfflineSignInComparesOnlyAsciiLettersWithoutCase) {
  edit([](AccessStore& s) {
    s.settings.local_user = User{"acct-1", "A", "émile@example.com", std::nullopt};
    s.settings.local_salt = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA";
    s.settings.local_password_hash = hash_local_password("correct horse", std::string(32, '\0')).value();
  });
  // "É" versus "é" is refused, so non-ASCII letters must match exactly while ASCII letters fold.
  EXPECT_TRUE(act("local_login", Json{{"email", "ÉMILE@EXAMPLE.COM"}, {"password", "correct horse"}}).error() == kLocalCredentialsIncorrect);
  EXPECT_TRUE(act("local_login", Json{{"email", "éMILE@EXAMPLE.COM"}, {"password", "correct horse"}}).has_value());
  // With `local_user` gone but the hash still stored, offline sign-in answers
  // `kOfflineAccountDamaged`.
  edit([](AccessStore& s) { s.settings.local_user.reset(); });
  auto damaged = act("local_login", Json{{"email", "émile@example.com"}, {"password", "correct horse"}});
  ASSERT_FALSE(damaged.has_value());
  EXPECT_EQ(damaged.error(), kOfflineAccountDamaged);
}

// Once a local password exists, changing it needs the current one. A wrong one answers
// `kCurrentPasswordIncorrect`.
TEST_F(AccountActionTest, ChangingTheLocalPasswordNeedsTheCurrentOneUnlessGoogleVerified) {
  login_ada();
  ASSERT_TRUE(act("set_local_password", R"({"newPassword":"first password"})").has_value());
  auto refused = act("set_local_password", R"({"newPassword":"second password","currentPassword":"wrong password"})");
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), kCurrentPasswordIncorrect);
  ASSERT_TRUE(act("set_local_password", R"({"newPassword":"second password","currentPassword":"first password"})").has_value());

  // `google_verified` lets one change skip the current password and is then cleared, so the next
  // change needs it again.
  edit([](AccessStore& s) { s.google_verified = true; });
  auto view = act("set_local_password", R"({"newPassword":"third password"})");
  ASSERT_TRUE(view.has_value()) << view.error();
  EXPECT_FALSE(state().google_verified);
  refused = act("set_local_password", R"({"newPassword":"fourth password"})");
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), kCurrentPasswordIncorrect);

  // A stored salt that is not base64 makes the check answer `kLocalCredentialDamaged`.
  edit([](AccessStore& s) { s.settings.local_salt = "not base64!"; });
  refused = act("set_local_password", R"({"newPassword":"fourth password","currentPassword":"third password"})");
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), kLocalCredentialDamaged);
}

// A signed-in user equal to the stored `local_user` cannot set a password.
TEST_F(AccountActionTest, OfflineAccountsCannotSetAPassword) {
  edit([](AccessStore& s) {
    s.user = User{"local-1", "A", "a@x", std::nullopt};
    s.settings.local_user = s.user;
  });
  auto view = act("set_local_password", R"({"newPassword":"a long password"})");
  ASSERT_FALSE(view.has_value());
  EXPECT_EQ(view.error(), kAlreadyLocalPassword);
}

// Greek capitals fold too, and ASCII punctuation and spaces pass unchanged.
TEST(LowercaseText, FullUnicode) {
  EXPECT_EQ(lowercase_text("ÉPICERIE"), "épicerie");
  EXPECT_EQ(lowercase_text("ΣΟΦΙΑ"), "σοφια");
  EXPECT_EQ(lowercase_text("İ"), "i\xCC\x87");
  EXPECT_EQ(lowercase_text("Retail & Co."), "retail & co.");
}

}  // namespace
}  // namespace quillon
