// Google sign-in: OAuth authorization code with PKCE in the user's own browser, a loopback
// callback listener, and the code exchange through the portal. Never shows Google's page in the
// program's own web view, and never keeps the verifier, the state or the listener after the call.
#pragma once

#include <expected>
#include <string>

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

}  // namespace quillon
