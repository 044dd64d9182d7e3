// A small HTTP/1.1 server on 127.0.0.1 for quillon-bridge's serve mode: one request per connection,
// bounded heads, bodies, connections and waits. Never listens on any other address.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace quillon::tools {

struct HttpServerRequest {
  std::string method;
  std::string target;  // as sent: path and query
  std::vector<std::pair<std::string, std::string>> headers;  // names lower-cased
  std::string body;

  std::optional<std::string> header(std::string_view lower_name) const;
};

struct HttpServerResponse {
  int status = 200;
  std::string content_type = "text/plain; charset=utf-8";
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

// How long a client may take and how many may wait; the tool keeps the defaults, tests shorten them.
struct LoopbackHttpLimits {
  // From the connection's acceptance until the last byte of its body, however the bytes trickle.
  std::chrono::milliseconds request_deadline{10'000};
  // Connections still sending their request. When all are taken, the one that has been sending
  // longest gives way to the newcomer, so slow clients cannot lock out the page's own requests.
  int max_receiving = 64;
  // Requests being answered at once; beyond that a complete request is answered 503.
  int max_answering = 64;
};

class LoopbackHttpServer {
 public:
  using Handler = std::function<HttpServerResponse(const HttpServerRequest&)>;

  // The whole head, its closing empty line included, may hold at most this many bytes.
  static constexpr std::size_t kHeadLimit = 32 * 1024;
  static constexpr std::size_t kBodyLimit = 16 * 1024 * 1024;

  // Binds 127.0.0.1:port (0 picks a free port) and starts receiving on its own thread.
  static std::expected<std::unique_ptr<LoopbackHttpServer>, std::string> start(std::uint16_t port, Handler handler,
                                                                              LoopbackHttpLimits limits = {});
  ~LoopbackHttpServer();  // stops receiving and waits for the requests being answered

  std::uint16_t port() const { return port_; }

 private:
  // A connection whose request has not fully arrived yet.
  struct Receiving {
    int fd = -1;
    std::chrono::steady_clock::time_point deadline;
    std::string buffer;
    std::optional<HttpServerRequest> request;  // once the head is read
    std::size_t body_start = 0;
    std::size_t body_length = 0;
  };
  enum class Progress { waiting, answered, complete };

  LoopbackHttpServer(int listener, std::uint16_t port, Handler handler, LoopbackHttpLimits limits);
  void receive_loop();
  void accept_waiting();
  Progress read_from(Receiving& connection);
  void answer(Receiving connection);

  int listener_;
  int wake_[2] = {-1, -1};  // written to on stop, so the receiving loop leaves its poll
  std::uint16_t port_;
  Handler handler_;
  LoopbackHttpLimits limits_;
  std::deque<Receiving> receiving_;  // in order of acceptance; only the receiving thread touches it
  std::mutex mutex_;
  std::condition_variable idle_;
  int answering_ = 0;
  std::thread receiver_;
};

}  // namespace quillon::tools
