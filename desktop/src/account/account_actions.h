// The account_action command: the ten actions the page asks for (sign-in, sign-up, Google, sign-out,
// connection settings, onboarding, company details, local sign-in and password), each run whole
// under the account-state lock. Never answers anything but the account view or one message text.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "account/access_store.h"
#include "account/account_view.h"
#include "common/json.h"

namespace quillon {

class Clock;
class HttpClient;
class Random;
class SessionProtector;
class Store;
class UrlLauncher;

// The platform services an action may need; the command bridge hands in the program's own, tests
// hand in theirs.
struct AccountServices {
  HttpClient& http;
  SessionProtector& protector;
  Random& random;
  UrlLauncher& launcher;
  Clock& clock;
};

inline constexpr std::string_view kUnknownAccountAction = "Unknown account action.";
inline constexpr std::string_view kInvalidAccountDetails = "Invalid account details.";
inline constexpr std::string_view kInvalidConnectionSettings = "Invalid connection settings.";
inline constexpr std::string_view kAccountTaskIncomplete = "Account task could not complete.";
inline constexpr std::string_view kConnectionSettingsSaved =
    "Connection settings saved. Use only public keys supplied by your portal administrator.";
inline constexpr std::string_view kSignedInReviewDetails =
    "You are signed in. Review your business details to finish setting up.";
inline constexpr std::string_view kGoogleSignedInCompleteDetails =
    "Signed in with Google. Complete your business details to continue.";
inline constexpr std::string_view kSignedOut = "Signed out. Your business records stay on this computer.";

// The google action after the portal accepted the code: binds and signs in the account, marks the
// run as Google-verified, fills the business details and saves. Answers the action's message.
std::expected<std::string, std::string> adopt_google_reply(AccessStore& state, const Json& reply_body, SessionProtector& protector);

// Locks `access` for the whole action (and `store` after it, for the two business actions), runs
// the action and its closing step, and answers the view built after it.
std::expected<AccountView, std::string> run_account_action(AccessLock& access, Store& store, std::string_view action,
                                                           const Json& input, const AccountServices& services);

// The command body: run_account_action with its view written as JSON text. Whatever escapes the
// action answers "Account task could not complete.".
std::expected<std::string, std::string> account_action(AccessLock& access, Store& store, std::string_view action,
                                                       const Json& input, const AccountServices& services) noexcept;

}  // namespace quillon
