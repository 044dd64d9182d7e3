// Serve mode's HTTP server on real sockets, with a short request deadline: requests that take too
// long are answered 408 however their bytes trickle, and quick requests beside them are served.
#include "loopback_http.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "raw_http.h"

namespace quillon::testing {
namespace {

using tools::HttpServerRequest;
using tools::HttpServerResponse;
using tools::LoopbackHttpLimits;
using tools::LoopbackHttpServer;

TEST(LoopbackHttp, AWholeRequestMustArriveWithinTheDeadline) {
  std::atomic<int> handled = 0;
  auto server = LoopbackHttpServer::start(
      0,
      [&handled](const HttpServerRequest& request) {
        ++handled;
        HttpServerResponse response;
        response.body = "served " + request.body;
        return response;
      },
      LoopbackHttpLimits{.request_deadline = std::chrono::milliseconds(300)});
  ASSERT_TRUE(server.has_value()) << server.error();
  const int port = (*server)->port();

  // Each keeps sending a byte every 20 ms, so only a deadline on the whole request ends it.
  SlowClients slow(port,
                   {
                       "GET / HTTP/1.1\r\nHost: here\r\nX-Slow: ",                     // a head that never ends
                       "POST / HTTP/1.1\r\nHost: here\r\nContent-Length: 1000\r\n\r\n",  // a body that trickles
                       "",                                                               // nothing but bytes
                   },
                   std::chrono::milliseconds(20), /*reconnect=*/false);
  EXPECT_EQ(exchange(port, "POST / HTTP/1.1\r\nHost: here\r\nContent-Length: 4\r\n\r\nfast"),
            "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: 11\r\n"
            "Cache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\nConnection: close\r\n\r\nserved fast");

  const auto budget = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (slow.answers().size() < 3 && std::chrono::steady_clock::now() < budget) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const auto answers = slow.answers();
  ASSERT_EQ(answers.size(), 3u) << "a slow request was never ended";
  for (const auto& answer : answers) EXPECT_TRUE(answer.starts_with("HTTP/1.1 408 Request Timeout\r\n")) << answer;
  EXPECT_EQ(handled, 1);
}

}  // namespace
}  // namespace quillon::testing
