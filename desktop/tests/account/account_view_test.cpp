/*
 * Checks the account gates and the JSON account view built from an AccessStore. Helpers build a
 * signed-in or signed-out store with default connection settings. build_account_view and
 * serialize_account_view turn that store into compact JSON text, which parse_json reads back for
 * key lookups. The gates require_signed_in and require_write_access are tested next to the view's
 * canWrite and needsOnboarding keys, so both must give the same answer. Offline mode is checked
 * against the stored local account, and updater_connection_settings is exercised through an
 * AccessLock, including a poisoned one.
 */
#include "account/account_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillon {
namespace {

// A portal user with no picture, used as the signed-in account wherever a test needs one.
const User kPortalUser{"acct-1", "Nimal", "n@example.com", std::nullopt};

// Builds a store with default connection settings, a fixed installation id and a fixed country, so
// each test changes only the fields it checks. needs_onboarding defaults to false, which leaves a
// signed-in user able to write.
AccessStore state_with(std::optional<User> user, bool needs_onboarding = false) {
  AccessStore s;
  s.settings.config = default_connection_settings();
  s.settings.installation_id = "install-1";
  s.settings.country = "Sri Lanka";
  s.settings.needs_onboarding = needs_onboarding;
  s.user = std::move(user);
  return s;
}

// Records a failure if serializing fails but still returns a string, so the caller's own checks
// fail instead of the test stopping on value().
std::string view_json(const AccessStore& s, std::string message = "") {
  auto text = serialize_account_view(build_account_view(s, std::move(message)));
  EXPECT_TRUE(text.has_value());
  return text.value_or("");
}

// Reads the view back as Json so tests can look up single keys instead of comparing whole text.
Json view_of(const AccessStore& s) { return *parse_json(view_json(s)); }

// A signed-out store that also waits for onboarding gets the sign-in message from both gates, and
// its view reports needsOnboarding false, so a signed-out user is not sent to onboarding.
TEST(Gates, SignedOutIsRefusedBeforeOnboardingIsLookedAt) {
  auto s = state_with(std::nullopt, true);
  EXPECT_EQ(require_signed_in(s).error(), "Sign in to open this workspace.");
  EXPECT_EQ(require_write_access(s).error(), "Sign in to open this workspace.");
  auto view = view_of(s);
  EXPECT_EQ(view["canWrite"], false);
  EXPECT_EQ(view["needsOnboarding"], false);
}

// needs_onboarding alone decides writing. A waiting user passes the sign-in gate but is refused
// with kOnboardingRequired, while onboarding_complete being false does not block a user whose
// needs_onboarding is false.
TEST(Gates, OnlyNeedsOnboardingBlocksWrites) {
  auto waiting = state_with(kPortalUser, true);
  EXPECT_TRUE(require_signed_in(waiting).has_value());
  auto refused = require_write_access(waiting);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), std::string(kOnboardingRequired));
  EXPECT_EQ(view_of(waiting)["canWrite"], false);
  EXPECT_EQ(view_of(waiting)["needsOnboarding"], true);

  auto ready = state_with(kPortalUser, false);
  ready.settings.onboarding_complete = false;
  EXPECT_TRUE(require_write_access(ready).has_value());
  EXPECT_EQ(view_of(ready)["canWrite"], true);
}

// Pins the exact text: fourteen keys in a fixed order, no white space, the config embedded as
// serialize_config writes it, and quotes, backslashes and line feeds escaped. With a local
// password hash and google_verified set, both hasLocalPassword and canResetLocalPassword come out
// true.
TEST(AccountView, WritesFourteenKeysInOrderWithoutWhiteSpace) {
  auto s = state_with(User{"acct-1", "N\xC3\xA1mal \"x\"", "n@example.com", "https://p.example/a.png"});
  s.settings.business_name = "Tea \\ Shop";
  s.settings.phone = "011";
  s.settings.business_type = "Retail";
  s.settings.address = "Line 1\nLine 2";
  s.settings.local_password_hash = "h";
  s.google_verified = true;
  EXPECT_EQ(view_json(s, "Signed in."),
            "{\"config\":" + serialize_config(s.settings.config) +
                R"(,"installationId":"install-1","user":{"id":"acct-1","name":"Námal \"x\"","email":"n@example.com",)"
                R"("picture":"https://p.example/a.png"},"canWrite":true,"message":"Signed in.","businessName":"Tea \\ Shop",)"
                R"("phone":"011","country":"Sri Lanka","businessType":"Retail","address":"Line 1\nLine 2",)"
                R"("needsOnboarding":false,"mode":"online","hasLocalPassword":true,"canResetLocalPassword":true})");
}

TEST(AccountView, SignedOutShowsNullUserAndKeepsEveryKey) {
  auto s = state_with(std::nullopt);
  s.settings.installation_id = "";
  s.settings.local_password_hash = "h";
  s.google_verified = true;  // a leftover of an earlier sign-in in this run
  // Replaces the default country, which holds a space, so the no-space check below tests only the
  // writer.
  s.settings.country = "LK";
  auto text = view_json(s);
  auto view = *parse_json(text);
  // Fourteen is the same key count as the signed-in view, so no key is dropped when the user is
  // missing.
  EXPECT_EQ(view.size(), 14u);
  EXPECT_TRUE(view["user"].is_null());
  EXPECT_EQ(view["message"], "");
  EXPECT_EQ(view["installationId"], "");
  EXPECT_EQ(view["mode"], "online");
  EXPECT_EQ(view["hasLocalPassword"], true);
  // False although google_verified is true, so that flag alone does not allow a reset when nobody
  // is signed in; hasLocalPassword follows only the stored hash.
  EXPECT_EQ(view["canResetLocalPassword"], false);
  EXPECT_EQ(text.find(' '), std::string::npos);
}

// One row of the offline table: the stored local account id, the signed-in user's id if any, and
// the mode the view must show.
struct ModeCase {
  std::string local_id;
  std::optional<std::string> signed_in_id;
  std::string mode;
};

class OfflineMode : public ::testing::TestWithParam<ModeCase> {};

// Sets both the signed-in user and the stored local user, then checks that the view's mode and
// is_offline_account agree for each row.
TEST_P(OfflineMode, OnlyTheLocalAccountIsOffline) {
  const auto& c = GetParam();
  auto s = state_with(c.signed_in_id ? std::optional<User>(User{*c.signed_in_id, "n", "e", std::nullopt})
                                     : std::nullopt);
  s.settings.local_user = User{c.local_id, "n", "e", std::nullopt};
  EXPECT_EQ(view_of(s)["mode"], c.mode);
  EXPECT_EQ(is_offline_account(s), c.mode == "offline");
}

// Offline needs the signed-in id to equal the local id exactly and to start with a lowercase
// local- prefix. local- alone counts, while Local- and a bare local do not; a one-letter
// difference or no signed-in user gives online.
INSTANTIATE_TEST_SUITE_P(Table, OfflineMode,
                         ::testing::Values(ModeCase{"local-", "local-", "offline"},
                                           ModeCase{"local-abc", "local-abc", "offline"},
                                           ModeCase{"Local-abc", "Local-abc", "online"},
                                           ModeCase{"local", "local", "online"},
                                           ModeCase{"local-abc", "local-abd", "online"},
                                           ModeCase{"acct-1", "acct-1", "online"},
                                           ModeCase{"local-abc", std::nullopt, "online"}));

// The view keeps its own copies. After the store's user is reset and its fields changed, the
// serialized view still shows acct-1 and none of the changed values.
TEST(AccountView, OwnsItsCopies) {
  auto s = state_with(kPortalUser);
  auto view = build_account_view(s, "m");
  s.user.reset();
  s.settings.business_name = "changed";
  s.settings.config.portal_url = "changed";
  auto text = serialize_account_view(std::move(view));
  ASSERT_TRUE(text.has_value());
  EXPECT_NE(text->find("acct-1"), std::string::npos);
  EXPECT_EQ(text->find("changed"), std::string::npos);
}

// The function refuses a signed-out store, an update key that is empty or only white space, and a
// channel other than stable or beta. It answers the stored config, and it reports a poisoned lock
// as the service being unavailable.
TEST(UpdaterConnectionSettings, AnswersACopyOnlyToASignedInUserWithValidSettings) {
  {
    AccessLock lock(state_with(std::nullopt));
    EXPECT_EQ(updater_connection_settings(lock).error(), "Sign in to open this workspace.");
  }
  {
    AccessLock lock(state_with(kPortalUser));
    auto config = updater_connection_settings(lock);
    ASSERT_TRUE(config.has_value()) << config.error();
    EXPECT_EQ(*config, default_connection_settings());
    EXPECT_TRUE(lock.lock().has_value());  // released again
  }
  {
    auto s = state_with(kPortalUser);
    // Spaces and a tab alone count as no key, so the check trims before testing for empty, even
    // though the key it answers stays untrimmed.
    s.settings.config.update_public_key = " \t ";
    AccessLock lock(std::move(s));
    EXPECT_EQ(updater_connection_settings(lock).error(), std::string(kUpdateKeyRequired));
  }
  {
    auto s = state_with(kPortalUser);
    // With both the channel and the key broken, the channel message is the one answered.
    s.settings.config.update_channel = "nightly";
    s.settings.config.update_public_key = "";
    AccessLock lock(std::move(s));
    EXPECT_EQ(updater_connection_settings(lock).error(), "Choose stable or beta updates.");
  }
  {
    auto s = state_with(kPortalUser);
    s.settings.config.update_public_key = " key ";  // answered as stored, untrimmed
    AccessLock lock(std::move(s));
    EXPECT_EQ(updater_connection_settings(lock)->update_public_key, " key ");
  }
  {
    AccessLock lock(state_with(kPortalUser));
    // A poisoned lock cannot be taken, and the function reports that with its own message instead
    // of passing the lock's error on.
    lock.poison_for_testing();
    EXPECT_EQ(updater_connection_settings(lock).error(), "Account service unavailable.");
  }
}

}  // namespace
}  // namespace quillon
