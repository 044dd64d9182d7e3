/*
 * Checks the connection settings and the client id, then hands the browser round trip to
 * run_google_sign_in. It passes an exchange callback that posts the code, verifier, redirect
 * address, client id and device details to the portal.
 */
#include "account/google_sign_in.h"

#include <utility>

#include "account/access_store.h"
#include "account/config.h"
#include "account/google_oauth.h"
#include "account/portal_client.h"
#include "common/json.h"

namespace quillon {

std::expected<Json, std::string> google_sign_in(const AccessStore& access, HttpClient& http, UrlLauncher& launcher,
                                                Random& random, Clock& clock) {
  const Config& config = access.settings.config;
  // The settings are checked before the client id, so a bad portal address is reported even when
  // the id is also missing.
  if (auto valid = validate_connection_settings(config); !valid) return std::unexpected(valid.error());
  if (config.google_client_id.empty()) return std::unexpected(std::string(kGoogleNoClientId));

  const GoogleExchange exchange = [&](const GoogleExchangeRequest& request) -> std::expected<Json, std::string> {
    // A generic object: its keys are written in ascending order.
    Json body = Json::object();
    body["clientId"] = config.google_client_id;
    body["code"] = request.code;
    body["codeVerifier"] = request.code_verifier;
    body["device"] = device_info(access.settings.installation_id);
    body["redirectUri"] = request.redirect_uri;
    auto reply = portal_request(access, http, kGoogleExchangePath, body);
    if (!reply) return std::unexpected(reply.error());
    // Only status 200 with a boolean success of true passes; any other reply, even another 2xx,
    // becomes the text portal_status_message gives for its status.
    if (!exchange_reply_succeeded(*reply)) return std::unexpected(portal_status_message(reply->status));
    return std::move(reply->body);
  };
  return run_google_sign_in(config.google_client_id, launcher, random, clock, exchange);
}

}  // namespace quillon
