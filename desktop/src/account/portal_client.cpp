/*
 * Talks to the account portal and reads its JSON replies. portal_request sends a GET or a JSON
 * POST to the configured portal address and parses the body. The check functions turn a reply into
 * success or a message, and the account functions copy user and profile fields from a reply into
 * the stored settings. Lookups go through member, which answers null for a missing key or a value
 * that is not an object, so a reply of the wrong shape reads as absent.
 */
#include "account/portal_client.h"

#include "account/user.h"
#include "common/text.h"
#include "common/http_client.h"

namespace quillon {
namespace {

const Json* member(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

bool success_is_true(const Json& body) {
  const Json* success = member(body, "success");
  // Only a JSON boolean true counts; the string "true" or the number 1 does not.
  return success != nullptr && success->is_boolean() && success->get<bool>();
}

// A candidate counts when it is a text that is not blank; it is kept trimmed and cut to `limit`.
std::optional<std::string> candidate(const Json* value, std::size_t limit) {
  if (value == nullptr || !value->is_string()) return std::nullopt;
  // The value is trimmed before the blank check, so text made only of white space is no candidate;
  // the cut then counts characters, not bytes.
  std::string_view trimmed = trim_white_space(value->get_ref<const std::string&>());
  if (trimmed.empty()) return std::nullopt;
  return first_characters(trimmed, limit);
}

}  // namespace

std::string first_characters(std::string_view text, std::size_t count) {
  std::size_t pos = 0;
  // Steps by the length each decode_utf8_at call reports, so the cut follows character boundaries;
  // a count of 0 gives an empty text, and a count beyond the text gives all of it.
  for (std::size_t taken = 0; taken < count && pos < text.size(); ++taken) pos += decode_utf8_at(text, pos).length;
  return std::string(text.substr(0, pos));
}

std::expected<PortalReply, std::string> portal_request(const AccessStore& access, HttpClient& http, std::string_view path,
                                                       const std::optional<Json>& body) {
  const Config& config = access.settings.config;
  if (auto valid = validate_connection_settings(config); !valid) return std::unexpected(valid.error());

  // The settings check reads the address as a URL parser does, which ignores control characters and
  // spaces around it; the request must reach the same origin the check accepted.
  std::string_view origin = config.portal_url;
  while (!origin.empty() && static_cast<unsigned char>(origin.front()) <= 0x20) origin.remove_prefix(1);
  while (!origin.empty() && static_cast<unsigned char>(origin.back()) <= 0x20) origin.remove_suffix(1);
  while (origin.ends_with('/')) origin.remove_suffix(1);

  HttpRequest request;
  // The trailing slashes were removed, so a path that starts with "/" joins with a single slash
  // even when the configured address ends in "/".
  request.url = std::string(origin) + std::string(path);
  request.time_limit = kPortalTimeLimit;
  request.body_limit = kPortalBodyLimit;
  // A body makes the request a JSON POST; without one it is a GET with no body.
  if (body) {
    request.method = "POST";
    request.body = write_json(*body);
    request.headers.emplace_back("Content-Type", "application/json");
  } else {
    request.method = "GET";
  }
  request.headers.emplace_back("ngrok-skip-browser-warning", "1");

  auto response = http.send(request);
  if (!response) {
    // Each failure stage maps to its own message; the return after the switch covers a stage value
    // outside the four listed.
    switch (response.error().stage) {
      case HttpFailureStage::start: return std::unexpected(std::string(kCannotStartPortal));
      case HttpFailureStage::before_head: return std::unexpected(std::string(kCannotReachPortal));
      case HttpFailureStage::reading_body: return std::unexpected(std::string(kCannotReadPortal));
      case HttpFailureStage::too_large: return std::unexpected(std::string(kPortalTooLarge));
    }
    return std::unexpected(std::string(kCannotReachPortal));
  }
  // Every HTTP status is passed on together with the parsed body, so callers decide success; only
  // a body that is not JSON is an error here.
  auto parsed = parse_json(response->body);
  if (!parsed) return std::unexpected(std::string(kUnexpectedPortalResponse));
  return PortalReply{response->status, std::move(*parsed)};
}

std::expected<void, std::string> check_sign_in_reply(const PortalReply& reply) {
  // Any 2xx status with success true passes; otherwise the portal's error member, when it is a
  // string, is shown as it stands, and if not, a fixed message is shown.
  if (reply.status >= 200 && reply.status <= 299 && success_is_true(reply.body)) return {};
  if (const Json* error = member(reply.body, "error"); error != nullptr && error->is_string()) {
    return std::unexpected(error->get<std::string>());
  }
  return std::unexpected(std::string(kSignInFailed));
}

// Stricter than check_sign_in_reply: only status 200 passes, not the other 2xx codes.
bool exchange_reply_succeeded(const PortalReply& reply) { return reply.status == 200 && success_is_true(reply.body); }

std::string portal_status_message(std::uint16_t status) {
  // The subtraction wraps in 16 bits, so a status below 400 becomes a large index and gets the
  // generic text; for example, 429 gives index 29, and 200 gives 65336.
  const auto index = static_cast<std::uint16_t>(status - 400);
  if (index < 30) {
    switch (index) {
      case 0:
      case 22: return "Check your details and try again.";
      case 1: return "The portal did not accept this email and password.";
      case 3: return "Portal access is restricted. Contact Corvane support.";
      case 9: return "An account with these details already exists. Sign in instead.";
      case 29: return "Too many attempts. Please wait before trying again.";
      default: break;
    }
  }
  return "Portal request failed. Please try again later.";
}

Json device_info(std::string_view installation_id) {
  Json device = Json::object();
  device["appVersion"] = std::string(kAppVersion);
  device["installationId"] = std::string(installation_id);
  device["platform"] = std::string(kDevicePlatform);
  return device;
}

std::expected<void, std::string> apply_portal_account(AccessStore& access, const Json& reply_body) {
  const Json* value = member(reply_body, "user");
  // A missing user member is passed on as JSON null, so read_user_value decides, and its refusal
  // becomes kPortalNoAccount.
  auto user = read_user_value(value != nullptr ? *value : Json(nullptr));
  if (!user) return std::unexpected(std::string(kPortalNoAccount));
  if (user->id.empty() || user->email.empty()) return std::unexpected(std::string(kPortalInvalidAccount));
  Saved& saved = access.settings;
  // A workspace already owned by another user id is never taken over; the owner is set only when
  // it is absent or already equal.
  if (saved.owner && *saved.owner != user->id) return std::unexpected(std::string(kWorkspaceOfOtherAccount));
  saved.owner = user->id;
  // access.user is replaced only after the save succeeds, although saved.owner already holds the
  // new id in memory when the save fails.
  if (auto stored = save_account_settings(access); !stored) return std::unexpected(stored.error());
  access.user = std::move(*user);
  return {};
}

void merge_portal_profile(Saved& saved, const Json& reply_body) {
  const Json* user = member(reply_body, "user");
  const Json* business = member(reply_body, "business");
  auto user_key = [&](std::string_view key) { return user != nullptr ? member(*user, key) : nullptr; };
  auto business_key = [&](std::string_view key) { return business != nullptr ? member(*business, key) : nullptr; };
  // Fills a field only while it is empty, preferring the first candidate over the second, so a
  // value already stored is never overwritten.
  auto fill = [](std::string& field, std::optional<std::string> first, std::optional<std::string> second) {
    if (!field.empty()) return;
    if (first) field = std::move(*first);
    else if (second) field = std::move(*second);
  };
  fill(saved.business_name, candidate(user_key("businessName"), 120), candidate(business_key("name"), 120));
  // The phone falls back to the user's phoneNumber key rather than to the business object; each
  // field has its own character limit, here 30.
  fill(saved.phone, candidate(user_key("phone"), 30), candidate(user_key("phoneNumber"), 30));
  fill(saved.business_type, candidate(user_key("businessType"), 80), candidate(business_key("type"), 80));
  fill(saved.address, candidate(user_key("address"), 1000), candidate(business_key("address"), 1000));
  // Unlike the filled fields, country is replaced by any non-blank reply value, even when one is
  // already stored.
  if (auto country = candidate(user_key("country"), 80)) saved.country = std::move(*country);
}

}  // namespace quillon
