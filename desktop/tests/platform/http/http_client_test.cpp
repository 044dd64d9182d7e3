/*
 * Tests the HTTPS client returned by make_http_client against a local fake HTTPS server. The
 * fixture builds one server and one client that also trusts the shared test certificate authority,
 * so the server's certificate is accepted. Each test sets a handler, sends through the client, and
 * checks the result, the failure stage and the requests the server recorded. Replies of any status
 * come back as results. Limits, time-outs, hang-ups, untrusted certificates, non-HTTPS URLs and
 * bad headers come back as failures tagged with the stage where they happened.
 */
#include "common/http_client.h"
#include "platform/http/curl_http_client.h"

#include <gtest/gtest.h>

#include "fake_https_server.h"

namespace quillon {
namespace {

using testing::FakeHttpsServer;
using testing::FakeReply;
using testing::RecordedRequest;
using testing::TestCertificateAuthority;
using namespace std::chrono_literals;

class HttpClientTest : public ::testing::Test {
 protected:
  // Adding the test authority's PEM is what lets the fake server's certificate pass.
  HttpClientTest() : client_(make_http_client({.extra_ca_pem = TestCertificateAuthority::shared().ca_pem()})) {}

  // Aims at the fake server with a 5 second limit. Method, headers and body stay at their
  // defaults, which send a GET with no body.
  HttpRequest request(std::string path = "/x") {
    HttpRequest r;
    r.url = server_.origin() + path;
    r.time_limit = 5s;
    return r;
  }

  FakeHttpsServer server_;
  std::unique_ptr<HttpClient> client_;
};

TEST_F(HttpClientTest, PostSendsExactBodyAndHeadersAndReturnsReply) {
  server_.set_handler([](const RecordedRequest&) {
    FakeReply reply = FakeReply::json(201, R"({"ok":true})");
    reply.headers.emplace_back("X-Extra", "yes");
    return reply;
  });
  HttpRequest r = request("/api/a?b=1");
  r.method = "POST";
  r.headers = {{"Content-Type", "application/json"}, {"ngrok-skip-browser-warning", "1"}};
  // The explicit length keeps the NUL and the bytes after it, so the check below shows the body is
  // sent as bytes rather than as a C string.
  r.body = std::string("{\"a\":\"\xC3\xA9\"}\0tail", 14);
  auto result = client_->send(r);
  ASSERT_TRUE(result.has_value()) << result.error().detail;
  EXPECT_EQ(result->status, 201);
  EXPECT_EQ(result->body, R"({"ok":true})");
  // Header names match regardless of case: X-Extra is found as x-extra.
  EXPECT_EQ(result->header("x-extra"), "yes");

  auto seen = server_.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "POST");
  EXPECT_EQ(seen[0].target, "/api/a?b=1");
  EXPECT_EQ(seen[0].body, r.body);
  EXPECT_EQ(seen[0].header("content-type"), "application/json");
  EXPECT_EQ(seen[0].header("ngrok-skip-browser-warning"), "1");
  // No Expect header is sent along with the POST body.
  EXPECT_FALSE(seen[0].header("expect").has_value());
}

TEST_F(HttpClientTest, GetHasNoBody) {
  server_.set_handler([](const RecordedRequest&) { return FakeReply::json(200, "[]"); });
  auto result = client_->send(request());
  ASSERT_TRUE(result.has_value());
  auto seen = server_.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "GET");
  EXPECT_TRUE(seen[0].body.empty());
}

TEST_F(HttpClientTest, RedirectIsReturnedNotFollowed) {
  server_.set_handler([this](const RecordedRequest& req) {
    // The redirect carries a body and a Location pointing to another path on the same server.
    if (req.path() == "/moved") return FakeReply::redirect(302, server_.origin() + "/elsewhere", R"({"where":"else"})");
    return FakeReply::json(200, "{}");
  });
  auto result = client_->send(request("/moved"));
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->status, 302);
  EXPECT_EQ(result->body, R"({"where":"else"})");
  // The server saw one request only, so the client did not follow the redirect.
  EXPECT_EQ(server_.request_count(), 1u);
}

TEST_F(HttpClientTest, ErrorStatusesAreReplies) {
  // Error statuses are not failures; the status and body are handed back.
  for (int status : {400, 401, 404, 429, 500, 503}) {
    server_.set_handler([status](const RecordedRequest&) { return FakeReply::json(status, R"({"error":"no"})"); });
    auto result = client_->send(request());
    ASSERT_TRUE(result.has_value()) << status;
    EXPECT_EQ(result->status, status);
    EXPECT_EQ(result->body, R"({"error":"no"})");
  }
}

TEST_F(HttpClientTest, BodyLimitOnDeclaredAndOnReadBytes) {
  struct Case {
    const char* name;
    FakeReply::Framing framing;
    std::size_t size;
    std::optional<std::string> declared;
    bool accepted;
  };
  // With body_limit 1000, a 1000-byte body passes and a 1001-byte body fails, whether sized or
  // chunked. With chunk_size 300, a 1000-byte chunked body goes out as chunks of 300, 300, 300 and
  // 100. The last two cases send no body at all, so too_large there can only come from the
  // declared length, including one too large for 64 bits.
  const Case cases[] = {
      {"sized at limit", FakeReply::Framing::sized, 1000, std::nullopt, true},
      {"sized over limit", FakeReply::Framing::sized, 1001, std::nullopt, false},
      {"chunked at limit", FakeReply::Framing::chunked, 1000, std::nullopt, true},
      {"chunked over limit", FakeReply::Framing::chunked, 1001, std::nullopt, false},
      {"close-delimited over limit", FakeReply::Framing::close_delimited, 5000, std::nullopt, false},
      {"close-delimited at limit", FakeReply::Framing::close_delimited, 1000, std::nullopt, true},
      {"declared huge, nothing sent", FakeReply::Framing::sized, 0, "1001", false},
      {"declared beyond 64 bits", FakeReply::Framing::sized, 0, "999999999999999999999999", false},
  };
  for (const auto& c : cases) {
    // c is captured by reference and stays valid because cases outlives every send.
    server_.set_handler([&c](const RecordedRequest&) {
      FakeReply reply;
      reply.body.assign(c.size, 'a');
      reply.framing = c.framing;
      reply.chunk_size = 300;
      reply.declared_length = c.declared;
      if (c.declared) {
        // Declare a long body, then send nothing: the client must give up on the head alone.
        reply.stall_after_body_bytes = 0;
        reply.stall = 3s;
      }
      return reply;
    });
    HttpRequest r = request();
    r.body_limit = 1000;
    auto result = client_->send(r);
    if (c.accepted) {
      ASSERT_TRUE(result.has_value()) << c.name << ": " << result.error().detail;
      EXPECT_EQ(result->body.size(), c.size) << c.name;
    } else {
      ASSERT_FALSE(result.has_value()) << c.name;
      EXPECT_EQ(result.error().stage, HttpFailureStage::too_large) << c.name;
    }
  }
}

TEST_F(HttpClientTest, FailureStages) {
  struct Case {
    const char* name;
    FakeReply reply;
    HttpFailureStage stage;
  };
  FakeReply hang_up;
  hang_up.close_without_reply = true;
  // The stalls outlast the time limit (the server ends them when the test is over); the limit itself is
  // long enough for a busy machine to bring the head, so each failure comes at the stage it is meant for.
  FakeReply slow_head;
  slow_head.stall_before_head = 10min;
  FakeReply slow_body;
  slow_body.body.assign(100, 'x');
  slow_body.stall_after_body_bytes = 10;
  slow_body.stall = 10min;
  FakeReply cut_body;
  cut_body.body.assign(100, 'x');
  cut_body.close_after_body_bytes = 10;
  // Each case sends with a 3 second limit. A stall before the head, or after 10 of 100 body bytes,
  // times out; a close before the head, or after 10 body bytes, is a hang-up. The expected stage
  // tells the two halves apart.
  const Case cases[] = {
      {"hang up before head", hang_up, HttpFailureStage::before_head},
      {"time-out before head", slow_head, HttpFailureStage::before_head},
      {"time-out in body", slow_body, HttpFailureStage::reading_body},
      {"hang up in body", cut_body, HttpFailureStage::reading_body},
  };
  for (const auto& c : cases) {
    server_.set_handler([&c](const RecordedRequest&) { return c.reply; });
    HttpRequest r = request();
    r.time_limit = 3s;
    auto result = client_->send(r);
    ASSERT_FALSE(result.has_value()) << c.name;
    EXPECT_EQ(result.error().stage, c.stage) << c.name << ": " << result.error().detail;
  }
}

TEST_F(HttpClientTest, NothingListeningFailsBeforeHead) {
  HttpRequest r;
  {
    // The server is destroyed at the end of this block, so nothing listens at its origin when the
    // request is sent.
    FakeHttpsServer gone;
    r.url = gone.origin() + "/";
  }
  r.time_limit = 2s;
  auto result = client_->send(r);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().stage, HttpFailureStage::before_head);
}

TEST_F(HttpClientTest, UntrustedCertificateIsRefused) {
  TestCertificateAuthority other;
  // This server's certificate comes from an authority neither client trusts. Both the system-only
  // client and the fixture's client fail before the head, and no request reaches the server.
  FakeHttpsServer stranger(other);
  stranger.set_handler([](const RecordedRequest&) { return FakeReply::json(200, "{}"); });
  auto system_only = make_http_client();
  for (HttpClient* client : {system_only.get(), client_.get()}) {
    HttpRequest r;
    r.url = stranger.origin() + "/";
    r.time_limit = 2s;
    auto result = client->send(r);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().stage, HttpFailureStage::before_head);
  }
  EXPECT_EQ(stranger.request_count(), 0u);
}

TEST_F(HttpClientTest, OnlyHttpsIsSpoken) {
  // Any URL that is not https, scheme-less text included, fails at the start stage.
  for (const char* url : {"http://127.0.0.1:1/", "ftp://127.0.0.1/", "file:///etc/passwd", "127.0.0.1/"}) {
    HttpRequest r;
    r.url = url;
    auto result = client_->send(r);
    ASSERT_FALSE(result.has_value()) << url;
    EXPECT_EQ(result.error().stage, HttpFailureStage::start) << url;
  }
}

TEST_F(HttpClientTest, HeaderInjectionIsRefused) {
  HttpRequest r = request();
  // A CR LF inside a header value would start a new header line. The client refuses it at the
  // start stage, and the server sees no request.
  r.headers = {{"X-A", "1\r\nX-Injected: 2"}};
  auto result = client_->send(r);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().stage, HttpFailureStage::start);
  EXPECT_EQ(server_.request_count(), 0u);
}

}  // namespace
}  // namespace quillon
