// The pieces of Google sign-in that need no account state: PKCE values, the authorization address,
// the checks of the browser's callback, and the result page written back to the browser.
// Never believes anything in a callback before its state has been compared with the expected one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillon {

class LoopbackConnection;

inline constexpr std::string_view kGoogleAuthorizationEndpoint = "https://accounts.google.com/o/oauth2/v2/auth";
inline constexpr std::string_view kGoogleExchangePath = "/api/quillon/auth/google/exchange";

inline constexpr std::string_view kGoogleNoClientId =
    "Add your Google Desktop OAuth client ID in Connection settings first.";
inline constexpr std::string_view kGoogleCannotListen = "Cannot open the Google sign-in callback on this computer.";
inline constexpr std::string_view kGoogleCannotOpenBrowser = "Cannot open your browser for Google sign-in.";
inline constexpr std::string_view kGoogleTimedOut = "Google sign-in timed out after two minutes. Try again.";
inline constexpr std::string_view kGoogleCallbackUnreadable = "Google callback could not be read.";
inline constexpr std::string_view kGoogleStateMismatch = "Google callback state did not match.";
inline constexpr std::string_view kGoogleCancelled = "Google sign-in was cancelled or denied.";
inline constexpr std::string_view kGoogleInvalidCode = "Google returned an invalid authorization code.";
inline constexpr std::string_view kGoogleNoCode = "Google returned no authorization code.";

// Each value 32 random bytes in URL-safe Base64 without padding; the challenge is S256 of the verifier.
struct PkceValues {
  std::string verifier;
  std::string state;
  std::string challenge;
};

// base64url(SHA-256(the verifier's ASCII text)), without padding.
std::string make_code_challenge(std::string_view verifier);
// "http://127.0.0.1:{port}/callback".
std::string google_redirect_uri(std::uint16_t port);
// application/x-www-form-urlencoded: a space becomes "+", bytes other than A-Z a-z 0-9 * - . _ are %XX.
std::string form_urlencode(std::string_view text);
std::string build_google_authorization_url(std::string_view client_id, std::string_view redirect_uri,
                                           std::string_view state, std::string_view code_challenge);

// UTF-8 text with every invalid sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

using QueryPair = std::pair<std::string, std::string>;
using QueryPairs = std::vector<QueryPair>;
// Splits at "&" (empty pieces skipped), then at the first "="; "+" is a space, %XX is decoded.
QueryPairs decode_form_pairs(std::string_view query);
// The first pair named code with a non-empty value.
std::optional<QueryPair> find_code_pair(const QueryPairs& pairs);
// The authorization code of a callback query, or why the callback is refused.
std::expected<std::string, std::string> read_google_callback(std::string_view query, std::string_view expected_state);

// What the first bytes a browser sent ask for.
struct CallbackRequest {
  enum class Kind {
    empty,     // nothing readable was sent
    other,     // not a GET of "/callback?..."; closed without an answer
    callback,  // query holds the text after "/callback?"
  };
  Kind kind = Kind::empty;
  std::string query;
};
CallbackRequest parse_callback_request(std::string_view bytes);

inline constexpr std::string_view kConnectedStatus = "200 OK";
inline constexpr std::string_view kConnectedTitle = "Google account connected";
inline constexpr std::string_view kConnectedMessage =
    "Return to Corvane Quillon to continue. You can close this browser tab.";
inline constexpr std::string_view kRefusalStatus = "400 Bad Request";
inline constexpr std::string_view kRefusalTitle = "Sign-in incomplete";
inline constexpr std::string_view kRefusalMessage = "Return to Corvane Quillon and start Google sign-in again.";
inline constexpr std::string_view kFailureStatus = "502 Bad Gateway";
inline constexpr std::string_view kFailureTitle = "Couldn\u2019t finish sign-in";
inline constexpr std::string_view kFailureMessage = "Return to Corvane Quillon, check your connection, and try again.";

// The filled result page (HTML) and the whole HTTP/1.1 response that carries it.
std::string sign_in_page_html(std::string_view status_line, std::string_view title, std::string_view message);
std::string sign_in_page_response(std::string_view status_line, std::string_view title, std::string_view message);
// Writes the response on the browser's connection; a write failure is ignored.
void write_sign_in_page(LoopbackConnection& connection, std::string_view status_line, std::string_view title,
                        std::string_view message);

// The product logo shown on the result page (PNG).
std::string_view sign_in_logo_png();

}  // namespace quillon
