// The access gates (signed in; allowed to write), the account view answered to the page, and the
// update code's way to the connection settings. Never changes the account state.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "account/access_store.h"
#include "account/config.h"
#include "account/user.h"

namespace quillon {

inline constexpr std::string_view kSignInRequired = "Sign in to open this workspace.";
inline constexpr std::string_view kOnboardingRequired =
    "Complete your business details before making changes to the workspace.";
inline constexpr std::string_view kAccountServiceUnavailable = "Account service unavailable.";
inline constexpr std::string_view kUpdateKeyRequired =
    "Add the trusted update public key in the connection settings first.";

// Both gates run on the locked state and change nothing.
std::expected<void, std::string> require_signed_in(const AccessStore& state);
std::expected<void, std::string> require_write_access(const AccessStore& state);

// True when the signed-in user is the offline account kept with the local password.
bool is_offline_account(const AccessStore& state);

// What the page is told of the account; owns copies, so it outlives the lock.
struct AccountView {
  Config config;
  std::string installation_id;
  std::optional<User> user;
  bool can_write = false;
  std::string message;
  std::string business_name;
  std::string phone;
  std::string country;
  std::string business_type;
  std::string address;
  bool needs_onboarding = false;
  std::string mode;  // "online" or "offline"
  bool has_local_password = false;
  bool can_reset_local_password = false;
};

AccountView build_account_view(const AccessStore& state, std::string message);

// The fourteen keys in order, compact. Cannot fail for a view's values; the expected form lets a
// writer failure become the command's answer.
std::expected<std::string, std::string> serialize_account_view(AccountView view);

// Takes the lock itself: the stored connection settings, checked, for the update check and
// installation; or "Account service unavailable.", "Sign in to open this workspace.", a rule's
// message, or the update-key message.
std::expected<Config, std::string> updater_connection_settings(AccessLock& access);

}  // namespace quillon
