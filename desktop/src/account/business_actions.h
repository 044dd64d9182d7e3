// The account actions that work without the portal: onboarding, company details, local sign-in and
// the local password. They run inside run_account_action's lock; only the business actions touch the
// workspace database, always taking Store after the account state and releasing it first.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "account/access_store.h"
#include "common/json.h"
#include "database/connection.h"

namespace quillon {

class Random;
class SessionProtector;
class Store;

inline constexpr std::string_view kDatabaseUnavailable = "Database unavailable.";
inline constexpr std::string_view kBusinessNameRequired = "Business name is required.";
inline constexpr std::string_view kSelectBusinessType = "Select a business type.";
inline constexpr std::string_view kCheckProfileDetails = "Check the profile details and try again.";
inline constexpr std::string_view kEnterCompanyDetails = "Enter the business name, owner name, and business type.";
inline constexpr std::string_view kCheckCompanyDetails = "Check the company details and try again.";
inline constexpr std::string_view kCompanyDetailsSaved = "Company details saved on this device.";
inline constexpr std::string_view kOfflineAccountDamaged = "Offline account is damaged.";
inline constexpr std::string_view kLocalCredentialsIncorrect = "Email or local password is incorrect.";
inline constexpr std::string_view kLocalWorkspaceOpened = "Local workspace opened.";
inline constexpr std::string_view kAlreadyLocalPassword = "This account already uses a local password.";
inline constexpr std::string_view kPasswordLength = "Use a password with 10 to 256 characters.";
inline constexpr std::string_view kCurrentPasswordIncorrect =
    "Current local password is incorrect. Sign in with Google to reset it if forgotten.";
inline constexpr std::string_view kCannotCreateSalt = "Could not create a password salt.";
inline constexpr std::string_view kLocalPasswordSaved = "Local password saved for this computer.";

// A text key of an action's input: "" when absent, not a string, or the input is not an object.
std::string input_text(const Json& input, std::string_view key);

// Full Unicode lower-casing (not locale-tailored).
std::string lowercase_text(std::string_view text);

// The business record's body text, nothing when there is none, or the database failure.
std::expected<std::optional<std::string>, DbError> read_business_body(Connection& connection);
std::expected<bool, DbError> business_record_exists(Connection& connection);
Json new_business_body();

// Each answers the action's message, or its failure text.
std::expected<std::string, std::string> complete_onboarding(AccessStore& state, Store& store, const Json& input,
                                                            SessionProtector& protector);
std::expected<std::string, std::string> update_company_details(AccessStore& state, Store& store, const Json& input);
std::expected<std::string, std::string> local_login(AccessStore& state, const Json& input);
std::expected<std::string, std::string> set_local_password(AccessStore& state, const Json& input, Random& random);

}  // namespace quillon
