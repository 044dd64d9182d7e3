// Plain sockets against a server on 127.0.0.1: one whole exchange, and clients that send their
// request a byte at a time, for the tests of serve mode's HTTP server.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace quillon::testing {

// A socket connected to 127.0.0.1:port; a read waits at most a minute, so a test never hangs.
inline int connect_loopback(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  timeval wait{60, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  return fd;
}

// Reads until the server closes the connection.
inline std::string read_to_end(int fd) {
  std::string response;
  char buffer[4096];
  for (ssize_t got; (got = recv(fd, buffer, sizeof buffer, 0)) > 0;) response.append(buffer, static_cast<size_t>(got));
  return response;
}

// One request on a fresh connection; answers the whole response. A server that answers before it
// has read everything may make the rest of the send fail: the answer is read all the same.
inline std::string exchange(int port, std::string_view request) {
  const int fd = connect_loopback(port);
  while (!request.empty()) {
    const ssize_t sent = send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    if (sent <= 0) break;
    request.remove_prefix(static_cast<size_t>(sent));
  }
  auto response = read_to_end(fd);
  close(fd);
  return response;
}

// Connections that each send the start of a request and then one byte more every `pace`, as a
// slow or hostile client would. What the server answers before it drops one is kept; with
// `reconnect`, a dropped client connects again and starts over.
class SlowClients {
 public:
  SlowClients(int port, std::vector<std::string> openings, std::chrono::milliseconds pace, bool reconnect)
      : port_(port), pace_(pace), reconnect_(reconnect) {
    for (auto& opening : openings) {
      clients_.push_back({.fd = -1, .opening = std::move(opening), .answer = {}});
      open(clients_.back());
    }
    thread_ = std::thread([this] { run(); });
  }
  ~SlowClients() {
    stop_ = true;
    thread_.join();
    for (auto& client : clients_) {
      if (client.fd >= 0) close(client.fd);
    }
  }
  SlowClients(const SlowClients&) = delete;
  SlowClients& operator=(const SlowClients&) = delete;

  // The answers of the connections the server has closed so far.
  std::vector<std::string> answers() const {
    std::lock_guard lock(mutex_);
    return answers_;
  }

 private:
  struct Client {
    int fd;
    std::string opening;
    std::string answer;
  };

  void open(Client& client) {
    client.fd = connect_loopback(port_);
    client.answer.clear();
    send(client.fd, client.opening.data(), client.opening.size(), MSG_NOSIGNAL);
  }

  void run() {
    auto next_byte = std::chrono::steady_clock::now() + pace_;
    while (!stop_) {
      std::vector<pollfd> waits;
      for (const auto& client : clients_) waits.push_back({client.fd, client.fd >= 0 ? short(POLLIN) : short(0), 0});
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(next_byte - std::chrono::steady_clock::now());
      poll(waits.data(), waits.size(), static_cast<int>(std::max<long>(left.count(), 0)));
      for (std::size_t i = 0; i < clients_.size(); ++i) {
        auto& client = clients_[i];
        if (client.fd < 0 || waits[i].revents == 0) continue;
        char buffer[4096];
        const ssize_t got = recv(client.fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got > 0) {
          client.answer.append(buffer, static_cast<size_t>(got));
          continue;
        }
        if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        close(client.fd);
        client.fd = -1;
        {
          std::lock_guard lock(mutex_);
          answers_.push_back(client.answer);
        }
        if (reconnect_) open(client);
      }
      if (std::chrono::steady_clock::now() >= next_byte) {
        for (const auto& client : clients_) {
          if (client.fd >= 0) send(client.fd, "x", 1, MSG_NOSIGNAL);
        }
        next_byte += pace_;
      }
    }
  }

  int port_;
  std::chrono::milliseconds pace_;
  bool reconnect_;
  std::vector<Client> clients_;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::vector<std::string> answers_;
  std::thread thread_;
};

}  // namespace quillon::testing
