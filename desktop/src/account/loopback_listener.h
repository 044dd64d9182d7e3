// A short-lived TCP listener on the IPv4 loopback address for browser callbacks, and its connections.
// Never binds another address, never raises SIGPIPE, and never leaves a descriptor open or inheritable.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace quillon {

class LoopbackConnection {
 public:
  LoopbackConnection() = default;
  LoopbackConnection(int fd, bool peer_is_loopback) : fd_(fd), peer_is_loopback_(peer_is_loopback) {}
  ~LoopbackConnection() { close(); }
  LoopbackConnection(LoopbackConnection&& other) noexcept;
  LoopbackConnection& operator=(LoopbackConnection&& other) noexcept;
  LoopbackConnection(const LoopbackConnection&) = delete;
  LoopbackConnection& operator=(const LoopbackConnection&) = delete;

  bool is_open() const { return fd_ >= 0; }
  // IPv4 127.0.0.0/8 or exactly IPv6 ::1.
  bool peer_is_loopback() const { return peer_is_loopback_; }
  // Blocking reads and writes, each bounded by `limit`; failures to set them are ignored.
  void set_timeouts(std::chrono::milliseconds limit) noexcept;
  // One read of at most max_bytes (an empty answer means the peer closed without sending).
  std::expected<std::string, std::string> read_once(std::size_t max_bytes);
  // Writes everything, or answers why not; a peer that went away is a failure, never a signal.
  std::expected<void, std::string> write_all(std::string_view data);
  void close() noexcept;
  // Ends the reply and closes without a reset: the peer's unread bytes are drained (briefly), so
  // the browser keeps the page it was sent.
  void finish() noexcept;

 private:
  int fd_ = -1;
  bool peer_is_loopback_ = false;
};

class LoopbackListener {
 public:
  enum class Stage { bind, setup };
  struct Error {
    Stage stage;       // bind: the address could not be taken; setup: a later step failed
    std::string text;  // the system's own error text
  };

  // Binds 127.0.0.1 on a port the system chooses, listening and non-blocking.
  static std::expected<LoopbackListener, Error> open();

  LoopbackListener() = default;
  ~LoopbackListener() { close(); }
  LoopbackListener(LoopbackListener&& other) noexcept;
  LoopbackListener& operator=(LoopbackListener&& other) noexcept;
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  std::uint16_t port() const { return port_; }
  bool is_open() const { return fd_ >= 0; }
  // A waiting connection, nothing (no connection is waiting), or the system's error text.
  std::expected<std::optional<LoopbackConnection>, std::string> try_accept();
  void close() noexcept;

 private:
  int fd_ = -1;
  std::uint16_t port_ = 0;
};

}  // namespace quillon
