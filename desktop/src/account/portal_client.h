// The portal client: one HTTPS exchange with the maker's account service, the rules for its sign-in
// replies, and adopting the account and business details a sign-in returns. Never follows a redirect,
// never reads more than kPortalBodyLimit bytes, and never binds the workspace to a second account.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "account/access_store.h"
#include "common/json.h"

namespace quillon {

class HttpClient;

inline constexpr std::string_view kAppVersion = "1.0.0";
inline constexpr std::string_view kDevicePlatform = "linux";
inline constexpr std::chrono::seconds kPortalTimeLimit{25};
inline constexpr std::size_t kPortalBodyLimit = 1'000'000;

inline constexpr std::string_view kCannotStartPortal = "Cannot start portal connection.";
inline constexpr std::string_view kCannotReachPortal = "Cannot reach the portal. Check your connection and portal address.";
inline constexpr std::string_view kPortalTooLarge = "Portal response is too large.";
inline constexpr std::string_view kCannotReadPortal = "Cannot read portal response.";
inline constexpr std::string_view kUnexpectedPortalResponse =
    "The portal returned an unexpected response. Check the portal address.";
inline constexpr std::string_view kSignInFailed = "Sign in failed.";
inline constexpr std::string_view kPortalNoAccount = "Portal did not return an account.";
inline constexpr std::string_view kPortalInvalidAccount = "Portal returned an invalid account.";
inline constexpr std::string_view kWorkspaceOfOtherAccount =
    "This local workspace belongs to a different account. Sign in with its original account.";

struct PortalReply {
  std::uint16_t status = 0;  // whatever the portal answered, 4xx and 5xx included
  Json body;                 // any JSON value
};

// One exchange: GET without a body, POST with one (compact JSON). Answers the reply whatever its
// status, or one of the texts above (or the connection-settings check's message).
std::expected<PortalReply, std::string> portal_request(const AccessStore& access, HttpClient& http, std::string_view path,
                                                       const std::optional<Json>& body);

// The e-mail sign-in and sign-up rule: a 2xx status with "success": true; otherwise the reply's
// "error" text as it stands, else "Sign in failed.".
std::expected<void, std::string> check_sign_in_reply(const PortalReply& reply);

// The Google code-exchange rule: exactly 200 with "success": true.
bool exchange_reply_succeeded(const PortalReply& reply);

// The text shown for a failed exchange status.
std::string portal_status_message(std::uint16_t status);

// {"appVersion","installationId","platform"} in that (ascending) order.
Json device_info(std::string_view installation_id);

// Adopts the reply's "user": binds the workspace to that account (saving the settings) and signs it in.
std::expected<void, std::string> apply_portal_account(AccessStore& access, const Json& reply_body);

// Fills empty business details (and the country) from the reply; in memory only.
void merge_portal_profile(Saved& saved, const Json& reply_body);

// The first `count` characters (Unicode scalar values) of the text.
std::string first_characters(std::string_view text, std::size_t count);

}  // namespace quillon
