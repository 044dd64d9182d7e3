// Google sign-in: OAuth authorization code with PKCE in the user's own browser, a loopback
// callback listener, and the code exchange through the portal. Never shows Google's page in the
// program's own web view, and never keeps the verifier, the state or the listener after the call.
#pragma once

#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace quillon {

struct AccessStore;
class HttpClient;
class UrlLauncher;
class Random;
class Clock;

// Runs the whole browser sign-in and the portal's code exchange. Reads the connection settings and
// the installation id of `access` and changes nothing in it. Blocks for up to two minutes (measured
// on `clock`) plus the exchange. Answers the portal's reply body, or one message text.
std::expected<nlohmann::json, std::string> google_sign_in(const AccessStore& access, HttpClient& http,
                                                          UrlLauncher& launcher, Random& random,
                                                          Clock& clock);

// What the portal needs to exchange an authorization code.
struct GoogleExchangeRequest {
  std::string code;  // decoded
  std::string code_verifier;
  std::string redirect_uri;
};
// Answers the portal's reply body when the exchange succeeded, else the message for the user.
using GoogleExchange = std::function<std::expected<nlohmann::json, std::string>(const GoogleExchangeRequest&)>;

// The browser part of the sign-in with a checked, non-empty client id: listener, PKCE, browser,
// the two-minute wait for the callback, then `exchange` and the result page.
std::expected<nlohmann::json, std::string> run_google_sign_in(std::string_view client_id, UrlLauncher& launcher,
                                                              Random& random, Clock& clock,
                                                              const GoogleExchange& exchange);

}  // namespace quillon
