// The loopback listener and its connections against real sockets.
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "fake_browser.h"
#include "account/loopback_listener.h"
#include "support/wait_until.h"

namespace quillon {
namespace {

using namespace std::chrono_literals;

// Polls `try_accept` until a connection arrives. An outer error fails the test, while an empty
// inner value only means nobody has connected yet.
LoopbackConnection accept_one(LoopbackListener& listener) {
  LoopbackConnection connection;
  const bool arrived = testing::wait_until([&] {
    auto accepted = listener.try_accept();
    EXPECT_TRUE(accepted.has_value());
    if (!accepted || !accepted->has_value()) return false;
    connection = std::move(**accepted);
    return true;
  });
  if (!arrived) ADD_FAILURE() << "no connection arrived";
  return connection;
}

TEST(LoopbackListener, AcceptsOnAPortOfItsOwnAndRefusesOnceClosed) {
  auto listener = LoopbackListener::open();
  ASSERT_TRUE(listener.has_value()) << listener.error().text;
  // The listener binds to a port of its own, never 0, and `try_accept` reports nothing before any
  // client connects.
  ASSERT_NE(listener->port(), 0);
  auto nothing = listener->try_accept();
  ASSERT_TRUE(nothing.has_value());
  EXPECT_FALSE(nothing->has_value());

  const auto client = testing::connect_loopback(listener->port());
  ASSERT_TRUE(client.has_value());
  LoopbackConnection connection = accept_one(*listener);
  EXPECT_TRUE(connection.peer_is_loopback());
  ASSERT_EQ(send(*client, "ping", 4, 0), 4);
  EXPECT_EQ(connection.read_once(8192), std::string("ping"));
  ASSERT_TRUE(connection.write_all("pong").has_value());
  char buffer[8] = {};
  EXPECT_EQ(recv(*client, buffer, sizeof buffer, 0), 4);
  ::close(*client);
  EXPECT_EQ(connection.read_once(8192), std::string());  // the peer's close reads as nothing

  const std::uint16_t port = listener->port();
  listener->close();
  EXPECT_TRUE(testing::port_refuses_connections(port));
  // After `close`, `try_accept` returns an error rather than an empty result.
  EXPECT_FALSE(listener->try_accept().has_value());
}

TEST(LoopbackListener, AReadIsBoundedByItsTimeOut) {
  auto listener = LoopbackListener::open();
  ASSERT_TRUE(listener.has_value());
  const auto client = testing::connect_loopback(listener->port());
  ASSERT_TRUE(client.has_value());
  LoopbackConnection connection = accept_one(*listener);
  // With a 50 ms limit, a read from a silent client fails instead of blocking.
  connection.set_timeouts(50ms);
  EXPECT_FALSE(connection.read_once(16).has_value());  // the client never sends
  ::close(*client);
}

TEST(LoopbackListener, WritingToAPeerThatResetIsAnErrorNotASignal) {
  auto listener = LoopbackListener::open();
  ASSERT_TRUE(listener.has_value());
  const auto client = testing::connect_loopback(listener->port());
  ASSERT_TRUE(client.has_value());
  LoopbackConnection connection = accept_one(*listener);
  // Linger on with a zero timeout makes `close` reset the connection instead of closing it
  // normally.
  linger hard{1, 0};
  setsockopt(*client, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
  ::close(*client);
  // Gives the reset 20 ms to reach the server side before writing.
  usleep(20000);
  // The first write meets the reset; later ones would raise SIGPIPE without MSG_NOSIGNAL.
  bool failed = false;
  // `|| failed` keeps a failure from any of the three writes.
  for (int i = 0; i < 3; ++i) failed = !connection.write_all(std::string(1000, 'x')).has_value() || failed;
  EXPECT_TRUE(failed);
}

}  // namespace
}  // namespace quillon
