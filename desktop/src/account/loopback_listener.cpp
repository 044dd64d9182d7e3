#include "account/loopback_listener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace quillon {

namespace {

std::string system_text(int error) { return std::string(std::strerror(error)); }

bool address_is_loopback(const sockaddr_storage& address) {
  if (address.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
    return (ntohl(v4.sin_addr.s_addr) >> 24) == 127;
  }
  if (address.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
    return IN6_IS_ADDR_LOOPBACK(&v6.sin6_addr);
  }
  return false;
}

}  // namespace

// The source's descriptor becomes -1, so its destructor closes nothing.
LoopbackConnection::LoopbackConnection(LoopbackConnection&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), peer_is_loopback_(other.peer_is_loopback_) {}

LoopbackConnection& LoopbackConnection::operator=(LoopbackConnection&& other) noexcept {
  if (this != &other) {
    // The current descriptor is closed before it is replaced so it is not left open; the
    // self-check keeps a self-move from closing its own socket.
    close();
    fd_ = std::exchange(other.fd_, -1);
    peer_is_loopback_ = other.peer_is_loopback_;
  }
  return *this;
}

void LoopbackConnection::set_timeouts(std::chrono::milliseconds limit) noexcept {
  if (fd_ < 0) return;
  timeval tv{};
  // Splits the milliseconds into seconds and microseconds: 2000 ms gives 2 s and 0 µs, and 1500 ms
  // gives 1 s and 500000 µs.
  tv.tv_sec = static_cast<time_t>(limit.count() / 1000);
  tv.tv_usec = static_cast<suseconds_t>((limit.count() % 1000) * 1000);
  (void)setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  (void)setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

std::expected<std::string, std::string> LoopbackConnection::read_once(std::size_t max_bytes) {
  if (fd_ < 0) return std::unexpected("The connection is closed.");
  // The buffer is sized to max_bytes up front and cut to what recv returned, so 0 (peer closed)
  // gives an empty text; a receive time-out comes back as an error.
  std::string buffer(max_bytes, '\0');
  while (true) {
    const ssize_t n = recv(fd_, buffer.data(), buffer.size(), 0);
    if (n >= 0) {
      buffer.resize(static_cast<std::size_t>(n));
      return buffer;
    }
    // A signal that interrupted the read before any data arrived restarts it.
    if (errno == EINTR) continue;
    return std::unexpected(system_text(errno));
  }
}

std::expected<void, std::string> LoopbackConnection::write_all(std::string_view data) {
  if (fd_ < 0) return std::unexpected("The connection is closed.");
  while (!data.empty()) {
    // MSG_NOSIGNAL: a browser that closed its tab early must not end this process with SIGPIPE.
    const ssize_t n = send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(system_text(errno));
    }
    // send may take only part of the data; the rest goes out in the next pass.
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

void LoopbackConnection::finish() noexcept {
  if (fd_ < 0) return;
  (void)shutdown(fd_, SHUT_WR);
  // A short receive limit, so each drain read waits about half a second at most.
  set_timeouts(std::chrono::milliseconds(500));
  char sink[4096];
  std::size_t drained = 0;
  // The drain stops at 64 KiB, at end of stream, or at any error or time-out.
  while (drained < 64 * 1024) {
    const ssize_t n = recv(fd_, sink, sizeof sink, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    drained += static_cast<std::size_t>(n);
  }
  close();
}

void LoopbackConnection::close() noexcept {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

LoopbackListener::LoopbackListener(LoopbackListener&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), port_(other.port_) {}

LoopbackListener& LoopbackListener::operator=(LoopbackListener&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
    port_ = other.port_;
  }
  return *this;
}

std::expected<LoopbackListener, LoopbackListener::Error> LoopbackListener::open() {
  LoopbackListener listener;
  // SOCK_CLOEXEC keeps the descriptor from being inherited by any program this process starts.
  listener.fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Every early return leaves the descriptor in `listener`, whose destructor closes it.
  if (listener.fd_ < 0) return std::unexpected(Error{Stage::bind, system_text(errno)});

  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 asks the system for any free port; getsockname below reads which one it chose.
  address.sin_port = 0;
  if (bind(listener.fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener.fd_, SOMAXCONN) != 0) {
    return std::unexpected(Error{Stage::bind, system_text(errno)});
  }

  // Non-blocking, so accept returns at once when nobody is waiting, which lets the caller poll and
  // check its time limit.
  const int flags = fcntl(listener.fd_, F_GETFL);
  if (flags < 0 || fcntl(listener.fd_, F_SETFL, flags | O_NONBLOCK) != 0) {
    return std::unexpected(Error{Stage::setup, system_text(errno)});
  }

  sockaddr_in bound{};
  socklen_t length = sizeof bound;
  if (getsockname(listener.fd_, reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
    return std::unexpected(Error{Stage::setup, system_text(errno)});
  }
  listener.port_ = ntohs(bound.sin_port);
  return listener;
}

std::expected<std::optional<LoopbackConnection>, std::string> LoopbackListener::try_accept() {
  if (fd_ < 0) return std::unexpected("The listener is closed.");
  sockaddr_storage peer{};
  socklen_t length = sizeof peer;
  // Accepted sockets are blocking (their reads are bounded by time-outs) and close-on-exec.
  const int fd = accept4(fd_, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
  if (fd < 0) {
    // A peer that reset its connection before we took it, or a signal, is no reason to stop
    // waiting for the real callback.
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED) {
      return std::optional<LoopbackConnection>{};
    }
    return std::unexpected(system_text(errno));
  }
  // The peer address is checked once, here, and carried in the connection for the caller to test.
  return std::optional<LoopbackConnection>(std::in_place, fd, address_is_loopback(peer));
}

void LoopbackListener::close() noexcept {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

}  // namespace quillon
