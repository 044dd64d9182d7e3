// A small HTTP/1.1 server on 127.0.0.1 for quillon-bridge's serve mode: one request per connection,
// bounded heads, bodies, connections and waits. Never listens on any other address.
#pragma once

#include <condition_variable>
#include <memory>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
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

class LoopbackHttpServer {
 public:
  using Handler = std::function<HttpServerResponse(const HttpServerRequest&)>;

  static constexpr std::size_t kHeadLimit = 32 * 1024;
  static constexpr std::size_t kBodyLimit = 16 * 1024 * 1024;
  static constexpr int kMaxConnections = 64;

  // Binds 127.0.0.1:port (0 picks a free port) and starts accepting on its own thread.
  static std::expected<std::unique_ptr<LoopbackHttpServer>, std::string> start(std::uint16_t port, Handler handler);
  ~LoopbackHttpServer();  // stops accepting and waits for the connections being served

  std::uint16_t port() const { return port_; }

 private:
  LoopbackHttpServer(int listener, std::uint16_t port, Handler handler);
  void accept_loop();
  void serve(int connection);

  int listener_;
  int wake_[2] = {-1, -1};  // written to on stop, so the accept loop leaves its poll
  std::uint16_t port_;
  Handler handler_;
  std::mutex mutex_;
  std::condition_variable idle_;
  int active_ = 0;
  std::thread acceptor_;
};

}  // namespace quillon::tools
