// A stand-in for the user's browser: plugged in as the URL launcher, it reads the authorization
// address it is asked to open and then talks to the sign-in's loopback listener like a browser.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "account/google_oauth.h"
#include "common/url_launcher.h"

namespace quillon::testing {

// What one browser connection sends. {STATE} in `request` becomes the state of the address opened.
struct BrowserStep {
  std::string request;
  bool reset_after_send = false;  // hang up at once (with a reset), never reading the answer
};

// Everything the listener sent back on one connection, read to its end.
struct BrowserReply {
  bool connected = false;
  std::string bytes;
};

inline std::string query_value(const std::string& url, const std::string& key) {
  const std::size_t q = url.find('?');
  if (q == std::string::npos) return {};
  for (const auto& [k, v] : decode_form_pairs(std::string_view(url).substr(q + 1))) {
    if (k == key) return v;
  }
  return {};
}

inline std::optional<int> connect_loopback(std::uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::nullopt;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return std::nullopt;
  }
  timeval tv{5, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  return fd;
}

inline bool port_refuses_connections(std::uint16_t port) {
  const auto fd = connect_loopback(port);
  if (fd) ::close(*fd);
  return !fd.has_value();
}

class FakeBrowser final : public UrlLauncher {
 public:
  explicit FakeBrowser(std::vector<BrowserStep> steps, bool first_step_before_returning = false)
      : steps_(std::move(steps)), first_step_before_returning_(first_step_before_returning) {}
  ~FakeBrowser() override { join(); }

  std::expected<void, std::string> open(std::string_view url) override {
    url_ = std::string(url);
    state_ = query_value(url_, "state");
    const std::string redirect = query_value(url_, "redirect_uri");
    port_ = static_cast<std::uint16_t>(std::stoi(redirect.substr(redirect.rfind(':') + 1)));
    inherited_sockets_ = count_inheritable_sockets();
    std::optional<int> pending;
    std::size_t first = 0;
    if (first_step_before_returning_ && !steps_.empty()) {
      // The request waits in the listener's backlog before the sign-in even starts its clock.
      pending = connect_loopback(port_);
      if (pending) send_all(*pending, with_state(steps_[0].request));
      first = 1;
    }
    thread_ = std::thread([this, pending, first] {
      if (pending) replies_.push_back(read_to_end(*pending));
      for (std::size_t i = first; i < steps_.size(); ++i) replies_.push_back(run(steps_[i]));
    });
    return {};
  }

  // Waits until every step has had its answer (or its silent close).
  void join() {
    if (thread_.joinable()) thread_.join();
  }

  const std::string& url() const { return url_; }
  const std::string& state() const { return state_; }
  std::uint16_t port() const { return port_; }
  int inherited_sockets() const { return inherited_sockets_; }
  const std::vector<BrowserReply>& replies() const { return replies_; }

 private:
  std::string with_state(std::string request) const {
    for (std::size_t at; (at = request.find("{STATE}")) != std::string::npos;) request.replace(at, 7, state_);
    return request;
  }

  static void send_all(int fd, const std::string& data) {
    std::size_t sent = 0;
    while (sent < data.size()) {
      const ssize_t n = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return;
      sent += static_cast<std::size_t>(n);
    }
  }

  static BrowserReply read_to_end(int fd) {
    BrowserReply reply{true, {}};
    char buffer[4096];
    while (true) {
      const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      reply.bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return reply;
  }

  BrowserReply run(const BrowserStep& step) {
    const auto fd = connect_loopback(port_);
    if (!fd) return {};
    send_all(*fd, with_state(step.request));
    if (step.reset_after_send) {
      linger hard{1, 0};
      setsockopt(*fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
      ::close(*fd);
      return {true, {}};
    }
    return read_to_end(*fd);
  }

  // Sockets of this process that a started program would inherit.
  static int count_inheritable_sockets() {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
      std::error_code error;
      const auto target = std::filesystem::read_symlink(entry.path(), error);
      if (error || !target.string().starts_with("socket:")) continue;
      const int fd = std::stoi(entry.path().filename().string());
      const int flags = fcntl(fd, F_GETFD);
      if (flags >= 0 && !(flags & FD_CLOEXEC)) ++count;
    }
    return count;
  }

  std::vector<BrowserStep> steps_;
  bool first_step_before_returning_;
  std::string url_;
  std::string state_;
  std::uint16_t port_ = 0;
  int inherited_sockets_ = -1;
  std::thread thread_;
  std::vector<BrowserReply> replies_;
};

}  // namespace quillon::testing
