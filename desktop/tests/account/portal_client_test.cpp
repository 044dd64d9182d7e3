/*
 * Tests the portal client against a fake HTTPS server on loopback. portal_request builds each
 * request from the workspace settings and sends it through the fixture's client, whose time limits
 * are cut short. The request ends either as a PortalReply or as one of the fixed error texts. The
 * reply rules, check_sign_in_reply, exchange_reply_succeeded and portal_status_message, are judged
 * on hand-made PortalReply values with no network. device_info, apply_portal_account and
 * merge_portal_profile cover how a reply becomes the signed-in user, the workspace's owner binding
 * and the saved profile. Each TEST_F starts from a signed-out workspace whose portal_url points at
 * the fixture's server.
 */
#include "account/portal_client.h"

#include <gtest/gtest.h>

#include "portal_fixture.h"

namespace quillon {
namespace {

using testing::FakeReply;
using testing::RecordedRequest;
using namespace std::chrono_literals;

// The server answers every request with one canned reply. Call answer before portal_request;
// calling it again replaces the earlier handler.
class PortalRequestTest : public testing::PortalFixture {
 protected:
  void answer(FakeReply reply) {
    // The reply is captured by value, so the handler keeps it after the caller's FakeReply is
    // gone.
    server_.set_handler([reply](const RecordedRequest&) { return reply; });
  }
};

// The address may end in one slash or carry spaces and tabs, yet the request URL is always the
// bare origin plus the path.
TEST_F(PortalRequestTest, PostsCompactBodyWithHeadersToTheOriginWithoutTrailingSlashes) {
  answer(FakeReply::json(200, R"({"success":true})"));
  // "///" fails the settings check (its path is not "/"), so one slash is the most that reaches here.
  // Spaces around the address pass the check too, and must not stop the request.
  for (std::string suffix : {"", "/", "/ \t"}) {
    // Only the three-character suffix also gets a leading space. The three runs therefore cover a
    // bare origin, one trailing slash, and whitespace on both ends.
    state_.settings.config.portal_url = (suffix.size() > 1 ? " " : "") + server_.origin() + suffix;
    // The keys are set with password first, but the expected body puts email first with no spaces.
    // So the body is written with sorted keys and no spaces, and the non-ASCII character goes out
    // unescaped.
    Json body = Json::object();
    body["password"] = "p ä";
    body["email"] = "a@b.c";
    auto reply = portal_request(state_, http_, "/api/quillon/auth/login", body);
    ASSERT_TRUE(reply.has_value()) << reply.error();
    EXPECT_EQ(reply->status, 200);
    EXPECT_EQ(reply->body, parse_json(R"({"success":true})").value());
    EXPECT_EQ(http_.last_request.url, server_.origin() + "/api/quillon/auth/login") << suffix;
    // last_request is recorded before the fixture's client caps the limit at 5s. This line
    // therefore sees the 25s that portal_request itself asks for.
    EXPECT_EQ(http_.last_request.time_limit, 25s);
  }
  // Three runs give three requests on the server, so nothing was retried or sent twice.
  auto seen = server_.requests();
  ASSERT_EQ(seen.size(), 3u);
  for (const auto& request : seen) {
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/api/quillon/auth/login");
    EXPECT_EQ(request.body, "{\"email\":\"a@b.c\",\"password\":\"p \xC3\xA4\"}");
    EXPECT_EQ(request.header("content-type"), "application/json");
    EXPECT_EQ(request.header("ngrok-skip-browser-warning"), "1");
    // The browser-warning header must appear exactly once, not merely be present.
    EXPECT_EQ(request.header_count("ngrok-skip-browser-warning"), 1u);
  }
}

// A std::nullopt body makes the request a GET with an empty body, and the browser-warning header
// is still sent.
TEST_F(PortalRequestTest, WithoutBodyIsGet) {
  answer(FakeReply::json(200, "[1,2]"));
  auto reply = portal_request(state_, http_, "/api/ping", std::nullopt);
  ASSERT_TRUE(reply.has_value()) << reply.error();
  EXPECT_EQ(reply->body, Json::array({1, 2}));
  auto seen = server_.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "GET");
  EXPECT_EQ(seen[0].header("ngrok-skip-browser-warning"), "1");
  EXPECT_TRUE(seen[0].body.empty());
}

// portal_request succeeds for any HTTP status and any JSON value, even a bare null or number.
// Judging the status is left to the reply rules tested below.
TEST_F(PortalRequestTest, AnyStatusAndAnyJsonIsAReply) {
  struct Case {
    FakeReply reply;
    std::uint16_t status;
    Json body;
  };
  // The 302 points to another host, and its own JSON body is what comes back.
  const Case cases[] = {
      {FakeReply::redirect(302, "https://elsewhere.example/", R"({"moved":true})"), 302, Json::parse(R"({"moved":true})")},
      {FakeReply::json(500, R"({"success":false,"error":"Down"})"), 500, Json::parse(R"({"success":false,"error":"Down"})")},
      {FakeReply::json(401, "\"text\""), 401, Json("text")},
      {FakeReply::json(200, " null "), 200, Json(nullptr)},
      {FakeReply::json(201, "12"), 201, Json(12)},
  };
  for (const auto& c : cases) {
    answer(c.reply);
    auto reply = portal_request(state_, http_, "/x", Json::object());
    ASSERT_TRUE(reply.has_value()) << reply.error();
    EXPECT_EQ(reply->status, c.status);
    EXPECT_EQ(reply->body, c.body);
  }
  // One server request per case shows the 302 was returned as it is, not followed.
  EXPECT_EQ(server_.request_count(), std::size(cases)) << "a redirect is never followed";
}

// No connection, or no response head within the limit, gives kCannotReachPortal. A body that
// stalls or is cut after the head gives kCannotReadPortal. A body over the limit gives
// kPortalTooLarge, and a complete body that is not JSON gives kUnexpectedPortalResponse.
TEST_F(PortalRequestTest, TransportFailuresSayWhereTheyHappened) {
  FakeReply hang_up;
  hang_up.close_without_reply = true;
  // The stalls outlast the client's time limit; the server ends them when the test is over.
  FakeReply slow_head;
  // Ten minutes against the fixture's 5-second cap, so only the client's time limit can end the
  // wait.
  slow_head.stall_before_head = 10min;
  FakeReply slow_body = FakeReply::json(200, R"({"success":true,"padding":"....................."})");
  // Five body bytes arrive and then the server stalls, so the head was read and the failure comes
  // while reading the body.
  slow_body.stall_after_body_bytes = 5;
  slow_body.stall = 10min;
  FakeReply cut_body = slow_body;
  cut_body.stall_after_body_bytes.reset();
  // The same five bytes, but the connection closes instead of stalling.
  cut_body.close_after_body_bytes = 5;
  FakeReply declared_too_long = FakeReply::json(200, "{}");
  // The declared length is one byte over kPortalBodyLimit, and no body bytes are sent before the
  // stall. Getting kPortalTooLarge rather than a read time-out means the header alone is enough to
  // refuse.
  declared_too_long.declared_length = "1000001";
  declared_too_long.stall_after_body_bytes = 0;
  declared_too_long.stall = 10min;
  // 1,000,002 bytes sent chunked declare no length, so the limit must be enforced while the body
  // streams in.
  FakeReply sent_too_long = FakeReply::json(200, "[" + std::string(1'000'000, ' ') + "]");
  sent_too_long.framing = FakeReply::Framing::chunked;
  // An empty body is not JSON, so it gets the same text as the HTML page.
  FakeReply empty = FakeReply::json(200, "");
  FakeReply not_json = FakeReply::json(200, "<html>ngrok</html>");

  const std::pair<FakeReply, std::string_view> cases[] = {
      {hang_up, kCannotReachPortal},   {slow_head, kCannotReachPortal},      {slow_body, kCannotReadPortal},
      {cut_body, kCannotReadPortal},   {declared_too_long, kPortalTooLarge}, {sent_too_long, kPortalTooLarge},
      {empty, kUnexpectedPortalResponse}, {not_json, kUnexpectedPortalResponse},
  };
  for (const auto& [reply, text] : cases) {
    answer(reply);
    auto result = portal_request(state_, http_, "/api/quillon/auth/login", Json::object());
    ASSERT_FALSE(result.has_value()) << text;
    EXPECT_EQ(result.error(), text);
  }
}

// 1 + 999,998 + 1 = 1,000,000 bytes, exactly kPortalBodyLimit. It is read under all three
// framings, so the limit is inclusive, while the 1,000,002-byte chunked body above is refused.
TEST_F(PortalRequestTest, BodyOfExactlyTheLimitIsRead) {
  std::string body = "[" + std::string(1'000'000 - 2, ' ') + "]";
  ASSERT_EQ(body.size(), kPortalBodyLimit);
  for (auto framing : {FakeReply::Framing::chunked, FakeReply::Framing::close_delimited, FakeReply::Framing::sized}) {
    FakeReply reply = FakeReply::json(200, body);
    reply.framing = framing;
    answer(reply);
    auto result = portal_request(state_, http_, "/x", std::nullopt);
    ASSERT_TRUE(result.has_value()) << result.error();
    // The spaces between the brackets are JSON whitespace, so the body is an empty array.
    EXPECT_EQ(result->body, Json::array());
  }
}

TEST_F(PortalRequestTest, NothingListeningCannotBeReached) {
  {
    // The server is destroyed at the closing brace, so nothing listens on that origin when the
    // request is made.
    testing::FakeHttpsServer gone;
    state_.settings.config.portal_url = gone.origin();
  }
  auto result = portal_request(state_, http_, "/x", Json::object());
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), kCannotReachPortal);
}

// The certificate comes from an authority the client does not trust. The failed handshake counts
// as unreachable, and the server never records a request.
TEST_F(PortalRequestTest, UntrustedCertificateCannotBeReached) {
  testing::TestCertificateAuthority other;
  testing::FakeHttpsServer stranger(other);
  state_.settings.config.portal_url = stranger.origin();
  auto result = portal_request(state_, http_, "/x", Json::object());
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), kCannotReachPortal);
  EXPECT_EQ(stranger.request_count(), 0u);
}

// The address is checked before any connection is made. Plain http or a path after the origin
// gives kPortalNotAnOrigin, and an empty address gives kInvalidPortalAddress.
TEST_F(PortalRequestTest, InvalidSettingsStopBeforeAnyRequest) {
  const std::pair<std::string, std::string_view> cases[] = {
      {"http://127.0.0.1:" + std::to_string(server_.port()), kPortalNotAnOrigin},
      {server_.origin() + "/api", kPortalNotAnOrigin},
      {"", kInvalidPortalAddress},
  };
  for (const auto& [url, text] : cases) {
    state_.settings.config.portal_url = url;
    auto result = portal_request(state_, http_, "/x", Json::object());
    ASSERT_FALSE(result.has_value()) << url;
    EXPECT_EQ(result.error(), text) << url;
  }
  EXPECT_EQ(server_.request_count(), 0u);
}

// Sign-in passes for any 2xx status whose success is exactly the boolean true; the exchange also
// demands status 200. On a failure, an error that is a string, even an empty one, is returned as
// it is; otherwise the text is "Sign in failed.", e.g. 500 with an error object.
TEST(PortalReplyRules, SignInAndExchange) {
  struct Case {
    std::uint16_t status;
    const char* body;
    std::optional<std::string> sign_in_error;  // nullopt: success
    bool exchange_ok;
  };
  const Case cases[] = {
      {200, R"({"success":true})", std::nullopt, true},
      {201, R"({"success":true})", std::nullopt, false},
      {299, R"({"success":true})", std::nullopt, false},
      {300, R"({"success":true})", "Sign in failed.", false},
      {302, R"({"success":true,"error":"Moved"})", "Moved", false},
      {199, R"({"success":true})", "Sign in failed.", false},
      {200, R"({"success":"true"})", "Sign in failed.", false},
      {200, R"({"success":1,"error":"Nope"})", "Nope", false},
      {200, R"({"success":false,"error":""})", "", false},
      {500, R"({"success":false,"error":"Email taken"})", "Email taken", false},
      {500, R"({"success":false})", "Sign in failed.", false},
      {500, R"({"success":false,"error":{"text":"x"}})", "Sign in failed.", false},
      {401, R"({"error":"Wrong password"})", "Wrong password", false},
      {200, R"([{"success":true}])", "Sign in failed.", false},
      {200, R"("success")", "Sign in failed.", false},
  };
  for (const auto& c : cases) {
    PortalReply reply{c.status, Json::parse(c.body)};
    auto rule = check_sign_in_reply(reply);
    if (c.sign_in_error) {
      ASSERT_FALSE(rule.has_value()) << c.status << " " << c.body;
      EXPECT_EQ(rule.error(), *c.sign_in_error) << c.status << " " << c.body;
    } else {
      EXPECT_TRUE(rule.has_value()) << c.status << " " << c.body;
    }
    EXPECT_EQ(exchange_reply_succeeded(reply), c.exchange_ok) << c.status << " " << c.body;
  }
}

// Only 400, 401, 403, 409, 422 and 429 have their own text. Every other value gets the general
// text, including neighbours such as 402 and 430 and the ends 0 and 65535.
TEST(PortalReplyRules, StatusMessages) {
  const std::string general = "Portal request failed. Please try again later.";
  const std::pair<std::uint16_t, std::string> cases[] = {
      {400, "Check your details and try again."},
      {422, "Check your details and try again."},
      {401, "The portal did not accept this email and password."},
      {403, "Portal access is restricted. Contact Corvane support."},
      {409, "An account with these details already exists. Sign in instead."},
      {429, "Too many attempts. Please wait before trying again."},
      {200, general}, {302, general}, {399, general}, {402, general}, {404, general},
      {430, general}, {431, general}, {500, general}, {0, general}, {65535, general},
  };
  for (const auto& [status, text] : cases) EXPECT_EQ(portal_status_message(status), text) << status;
}

// Keys come out sorted, and the quotes in the installation id are escaped.
TEST(DeviceInfo, SortedKeysAndThisPlatform) {
  EXPECT_EQ(write_json(device_info("inst-\"1\"")),
            R"({"appVersion":"1.0.0","installationId":"inst-\"1\"","platform":"linux"})");
}

// No canned reply is used here; apply_portal_account is called directly on JSON values.
class ApplyAccountTest : public testing::PortalFixture {};

// A missing, null or wrongly shaped user, or an email that is absent, misnamed or not a string,
// gives kPortalNoAccount. A well-formed user with an empty id or email gives
// kPortalInvalidAccount. The workspace stays signed out and unbound either way.
TEST_F(ApplyAccountTest, RefusedReplies) {
  const std::pair<const char*, std::string_view> cases[] = {
      {R"({"success":true})", kPortalNoAccount},
      {R"({"user":null})", kPortalNoAccount},
      {R"({"user":{"id":"a","name":"n"}})", kPortalNoAccount},
      {R"({"user":{"id":"a","name":"n","email":7}})", kPortalNoAccount},
      {R"({"user":{"id":"a","name":"n","Email":"e@x"}})", kPortalNoAccount},
      {R"({"user":["a","n"]})", kPortalNoAccount},
      {R"({"user":"acct-1"})", kPortalNoAccount},
      {R"([{"id":"a","name":"n","email":"e@x"}])", kPortalNoAccount},
      {R"({"user":{"id":"","name":"n","email":"e@x"}})", kPortalInvalidAccount},
      {R"({"user":{"id":"a","name":"n","email":""}})", kPortalInvalidAccount},
  };
  for (const auto& [body, text] : cases) {
    auto result = apply_portal_account(state_, Json::parse(body));
    ASSERT_FALSE(result.has_value()) << body;
    EXPECT_EQ(result.error(), text) << body;
    EXPECT_FALSE(state_.user.has_value());
    EXPECT_FALSE(state_.settings.owner.has_value());
  }
}

// The first accepted account sets settings.owner and writes the settings file before returning.
// Any other id, even one differing only in case, is then refused and leaves user and owner alone.
// The same id updates the name and picture.
TEST_F(ApplyAccountTest, FirstAccountBindsTheWorkspaceAndOnlyItMayReturn) {
  // The user may be a positional array of id, name and email, which leaves picture empty.
  auto first = apply_portal_account(state_, Json::parse(R"({"user":["acct-1","Ada","ada@example.com"]})"));
  ASSERT_TRUE(first.has_value()) << first.error();
  ASSERT_TRUE(state_.user.has_value());
  EXPECT_EQ(state_.user->id, "acct-1");
  EXPECT_FALSE(state_.user->picture.has_value());
  EXPECT_EQ(state_.settings.owner, "acct-1");
  EXPECT_NE(testing::read_file(settings_path()).find("\"acct-1\""), std::string::npos) << "the binding is saved at once";

  for (const char* other : {R"({"user":{"id":"ACCT-1","name":"A","email":"a@x"}})", R"({"user":{"id":"acct-2","name":"B","email":"b@x"}})"}) {
    auto refused = apply_portal_account(state_, Json::parse(other));
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), kWorkspaceOfOtherAccount);
    EXPECT_EQ(state_.user->id, "acct-1");
    EXPECT_EQ(state_.settings.owner, "acct-1");
  }

  auto again = apply_portal_account(state_, Json::parse(R"({"user":{"id":"acct-1","name":"Ada L","email":"ada@example.com","picture":"https://p/x.png"}})"));
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(state_.user->name, "Ada L");
  EXPECT_EQ(state_.user->picture, "https://p/x.png");
}

// A directory standing at the settings path makes the save fail. The call returns an error and
// user stays unset, but owner already holds acct-1 in memory.
TEST_F(ApplyAccountTest, FailedSaveKeepsTheUserSignedOutButTheOwnerInMemory) {
  std::filesystem::remove(settings_path());
  std::filesystem::create_directory(settings_path());  // the rename over it must fail
  auto result = apply_portal_account(state_, Json::parse(R"({"user":{"id":"acct-1","name":"A","email":"a@x"}})"));
  ASSERT_FALSE(result.has_value());
  EXPECT_FALSE(state_.user.has_value());
  EXPECT_EQ(state_.settings.owner, "acct-1");
}

// An empty field takes the first candidate that is a string and not blank after trimming, with
// user keys tried before business keys. Fields that hold anything, even only spaces, are kept;
// country alone is replaced by any non-blank value.
TEST(MergeProfile, FillsEmptyFieldsFromTheFirstCandidateThatCounts) {
  Saved saved;
  saved.country = "Sri Lanka";
  saved.address = "   ";  // not empty: kept
  // The stored name keeps the 119 letters and the whole two-byte sequence, 120 characters in all,
  // and drops "tail". The cut never splits the sequence.
  const std::string long_name = std::string(119, 'n') + "\xC3\xA9" + "tail";
  merge_portal_profile(saved, Json::parse(R"({"user":{"businessName":")" + long_name + R"(","phone":"  ","phoneNumber":" +94 77 123 ",
      "businessType":7,"address":"Main St","country":" Maldives "},"business":{"name":"Other","type":"\u00a0Retail\u2003","address":"B"}})"));
  EXPECT_EQ(saved.business_name, std::string(119, 'n') + "\xC3\xA9");
  // phone is blank after trimming, so the next key, phoneNumber, is trimmed and used.
  EXPECT_EQ(saved.phone, "+94 77 123");
  // businessType 7 is not a string, so business.type is used, with its non-ASCII spaces trimmed.
  EXPECT_EQ(saved.business_type, "Retail");
  EXPECT_EQ(saved.address, "   ");
  // country already held a value, yet the trimmed reply value replaced it.
  EXPECT_EQ(saved.country, "Maldives");

  Saved filled = saved;
  merge_portal_profile(filled, Json::parse(R"({"user":{"businessName":"New","phone":"1","businessType":"T","country":"  "}})"));
  EXPECT_EQ(filled, saved) << "filled fields stay; a blank country does not replace";

  // A body that is not an object, sections that are not objects, and a null country change
  // nothing.
  for (const char* body : {"null", "[]", R"({"user":"x","business":[1]})", R"({"user":{"country":null}})"}) {
    Saved untouched = saved;
    merge_portal_profile(untouched, Json::parse(body));
    EXPECT_EQ(untouched, saved) << body;
  }
}

}  // namespace
}  // namespace quillon
