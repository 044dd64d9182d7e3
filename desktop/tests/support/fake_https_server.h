// FakeHttpsServer: an HTTPS/1.1 server on 127.0.0.1 (a port chosen by the system) run on threads of
// the test process. It records every request exactly and answers as the test's handler says.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "test_ca.h"

namespace quillon::testing {

struct RecordedRequest {
  std::string method;
  std::string target;  // path and query as sent
  std::vector<std::pair<std::string, std::string>> headers;  // names as sent
  std::string body;  // exact bytes (a chunked upload is decoded)

  std::string path() const { return target.substr(0, target.find('?')); }
  std::optional<std::string> header(std::string_view name) const;  // ASCII case-insensitive
  std::size_t header_count(std::string_view name) const;
};

struct FakeReply {
  enum class Framing {
    sized,            // Content-Length (or declared_length when set)
    chunked,          // Transfer-Encoding: chunked, the body in chunks of chunk_size bytes
    close_delimited,  // no length; the connection closes after the body
  };

  int status = 200;
  std::string reason;  // empty: a standard phrase for the status
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  Framing framing = Framing::sized;
  std::size_t chunk_size = 16 * 1024;
  std::optional<std::string> declared_length;  // Content-Length text sent instead of the real one
  std::chrono::milliseconds stall_before_head{0};  // wait before anything is written
  std::optional<std::size_t> stall_after_body_bytes;  // write this many body bytes, then wait stall
  std::chrono::milliseconds stall{0};
  std::optional<std::size_t> close_after_body_bytes;  // write this many body bytes, then hang up
  bool close_without_reply = false;  // read the request, then hang up without a word

  static FakeReply json(int status, std::string body);
  static FakeReply redirect(int status, std::string location, std::string body = "");
};

using FakeHandler = std::function<FakeReply(const RecordedRequest&)>;

// Holds a handler's answer until the test opens the gate (at the latest when the gate goes), so a request
// stays in flight exactly as long as the test needs, however slow the machine.
class ReplyGate {
 public:
  ReplyGate() = default;
  ReplyGate(const ReplyGate&) = delete;
  ReplyGate& operator=(const ReplyGate&) = delete;
  ~ReplyGate() { open(); }

  void open() {
    if (opened_) return;
    opened_ = true;
    promise_.set_value();
  }
  // For the handler to wait on; it stays valid after the gate has gone.
  std::shared_future<void> passage() const { return passage_; }

 private:
  std::promise<void> promise_;
  std::shared_future<void> passage_ = promise_.get_future().share();
  bool opened_ = false;
};

class FakeHttpsServer {
 public:
  explicit FakeHttpsServer(const TestCertificateAuthority& ca = TestCertificateAuthority::shared());
  ~FakeHttpsServer();  // ends stalls at once and joins every thread
  FakeHttpsServer(const FakeHttpsServer&) = delete;
  FakeHttpsServer& operator=(const FakeHttpsServer&) = delete;

  std::uint16_t port() const { return port_; }
  std::string origin() const;  // "https://127.0.0.1:PORT"

  void set_handler(FakeHandler handler);  // default: 404 with an empty JSON object
  std::vector<RecordedRequest> requests() const;
  std::size_t request_count() const;
  // Connections accepted, including ones that never sent a whole request.
  std::size_t connection_count() const;

 private:
  struct Impl;
  void accept_loop();
  void serve(int fd);
  bool wait_stop(std::chrono::milliseconds duration);

  std::unique_ptr<Impl> impl_;
  std::uint16_t port_ = 0;
  int listen_fd_ = -1;
  int wake_pipe_[2] = {-1, -1};
  mutable std::mutex mutex_;
  std::condition_variable stop_cv_;
  bool stopping_ = false;
  FakeHandler handler_;
  std::vector<RecordedRequest> requests_;
  std::size_t connections_ = 0;
  std::vector<std::thread> workers_;
  std::vector<int> open_fds_;
  std::thread acceptor_;
};

}  // namespace quillon::testing
