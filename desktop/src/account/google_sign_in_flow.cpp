// The Google sign-in round trip: the browser sent to the consent page, the loopback callback awaited
// within its time limit, and the code exchanged; never accepts a callback whose state does not match.
#include <chrono>
#include <optional>
#include <string>
#include <utility>

#include "account/google_oauth.h"
#include "account/google_sign_in.h"
#include "common/base64.h"
#include "common/clock.h"
#include "common/random.h"
#include "common/url_launcher.h"
#include "account/loopback_listener.h"

namespace quillon {

namespace {

// The whole wait for the callback, counted from just after the browser was opened; opening the
// listener and drawing the tokens are not counted.
constexpr auto kSignInLimit = std::chrono::seconds(120);
// The pause after an accept attempt that found nobody waiting, so the loop does not spin and the
// time limit is checked about ten times a second.
constexpr auto kPollInterval = std::chrono::milliseconds(100);
// Bounds each blocking read and write on one accepted connection, so a client that connects and
// sends nothing holds up the wait for about two seconds at most.
constexpr auto kConnectionTimeout = std::chrono::milliseconds(2000);
// Only this one read is parsed, so the request line must arrive within its first 8192 bytes.
constexpr std::size_t kRequestReadLimit = 8192;

// 32 random bytes give 43 characters of URL-safe Base64 without padding; the same draw serves for
// both the verifier and the state.
std::expected<std::string, std::string> random_token(Random& random) {
  auto bytes = random.bytes(32);
  if (!bytes) return std::unexpected(bytes.error());
  return base64url_encode(*bytes);
}

}  // namespace

std::expected<nlohmann::json, std::string> run_google_sign_in(std::string_view client_id, UrlLauncher& launcher,
                                                              Random& random, Clock& clock,
                                                              const GoogleExchange& exchange) {
  // The listener and every connection close themselves on every way out of this function.
  auto listener = LoopbackListener::open();
  if (!listener) {
    // Only a failure at the bind stage gets the fixed user message; a failure at the setup stage
    // passes on the system's own text.
    if (listener.error().stage == LoopbackListener::Stage::bind) return std::unexpected(std::string(kGoogleCannotListen));
    return std::unexpected(listener.error().text);
  }

  // The redirect address carries the port the system chose, and it is sent unchanged in the
  // exchange so that it matches the one in the authorization address.
  const std::string redirect_uri = google_redirect_uri(listener->port());
  auto verifier = random_token(random);
  if (!verifier) return std::unexpected(verifier.error());
  auto state = random_token(random);
  if (!state) return std::unexpected(state.error());
  const std::string challenge = make_code_challenge(*verifier);

  const std::string url = build_google_authorization_url(client_id, redirect_uri, *state, challenge);
  if (!launcher.open(url)) return std::unexpected(std::string(kGoogleCannotOpenBrowser));

  const Clock::Duration start = clock.now();
  LoopbackConnection browser;
  std::string code;
  while (true) {
    // Checked at the top of every pass, including after skipped connections, so stray clients are
    // also cut off by the two-minute limit.
    if (clock.now() - start >= kSignInLimit) return std::unexpected(std::string(kGoogleTimedOut));

    auto accepted = listener->try_accept();
    // Any accept failure other than no connection waiting, a signal or an aborted peer ends the
    // sign-in at once.
    if (!accepted) return std::unexpected(std::string(kGoogleCallbackUnreadable));
    if (!accepted->has_value()) {
      clock.sleep_for(kPollInterval);
      continue;
    }
    LoopbackConnection connection = std::move(**accepted);
    // A connection from a peer that is not loopback is dropped unread; leaving the loop body
    // destroys it, which closes it.
    if (!connection.peer_is_loopback()) continue;

    connection.set_timeouts(kConnectionTimeout);
    auto bytes = connection.read_once(kRequestReadLimit);
    // A read error or time-out drops this client and keeps waiting; an empty read parses as
    // Kind::empty and is dropped below.
    if (!bytes) continue;
    const CallbackRequest request = parse_callback_request(*bytes);
    // A site-icon request, a POST or a stray client is closed unanswered; the wait goes on.
    if (request.kind != CallbackRequest::Kind::callback) continue;

    // The callback is checked against the state drawn above; any refusal gets the refusal page,
    // and only a callback that reads cleanly can end the wait.
    auto callback = read_google_callback(request.query, *state);
    if (!callback) {
      write_sign_in_page(connection, kRefusalStatus, kRefusalTitle, kRefusalMessage);
      connection.finish();
      // Only the cancelled-or-denied refusal ends the sign-in; every other refusal keeps waiting
      // for a later callback within the same limit.
      if (callback.error() == kGoogleCancelled) return std::unexpected(callback.error());
      continue;
    }
    code = std::move(*callback);
    // The browser's connection is held unanswered until the exchange has finished, so the page it
    // then shows reports the exchange's actual result.
    browser = std::move(connection);
    break;
  }

  // The verifier goes only to the portal; it was never part of the browser's address, where only
  // its challenge appears.
  auto reply = exchange(GoogleExchangeRequest{std::move(code), *verifier, redirect_uri});
  if (reply) {
    write_sign_in_page(browser, kConnectedStatus, kConnectedTitle, kConnectedMessage);
  } else {
    write_sign_in_page(browser, kFailureStatus, kFailureTitle, kFailureMessage);
  }
  browser.finish();
  listener->close();
  return reply;
}

}  // namespace quillon
