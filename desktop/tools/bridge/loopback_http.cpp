#include "loopback_http.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>

namespace quillon::tools {
namespace {

constexpr int kIoTimeoutSeconds = 30;
// The whole request head must arrive within this time, however slowly its bytes trickle in, so a
// few slow clients cannot keep every connection slot taken.
constexpr auto kHeadDeadline = std::chrono::seconds(5);

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
  return out;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

const char* reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 411: return "Length Required";
    case 413: return "Content Too Large";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
  }
}

bool send_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t sent = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

void write_response(int fd, const HttpServerResponse& response, bool head_only) {
  std::string out = "HTTP/1.1 " + std::to_string(response.status) + " " + reason(response.status) + "\r\n";
  out += "Content-Type: " + response.content_type + "\r\n";
  out += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
  out += "Cache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\nConnection: close\r\n";
  for (const auto& [name, value] : response.headers) out += name + ": " + value + "\r\n";
  out += "\r\n";
  if (!head_only) out += response.body;
  send_all(fd, out);
}

HttpServerResponse plain(int status, std::string body) {
  HttpServerResponse response;
  response.status = status;
  response.body = std::move(body);
  return response;
}

// Reads until the head is complete; whatever of the body came with it stays in `buffer`. A head not
// complete by its deadline answers 408.
std::expected<std::size_t, int> read_head(int fd, std::string& buffer) {
  char chunk[8192];
  const auto deadline = std::chrono::steady_clock::now() + kHeadDeadline;
  for (;;) {
    if (auto end = buffer.find("\r\n\r\n"); end != std::string::npos) return end;
    if (buffer.size() > LoopbackHttpServer::kHeadLimit) return std::unexpected(413);
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::unexpected(408);
    pollfd wait{fd, POLLIN, 0};
    const int ready = ::poll(&wait, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) return std::unexpected(408);
    const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return std::unexpected(0);  // closed or timed out: nothing to answer
    buffer.append(chunk, static_cast<std::size_t>(got));
  }
}

std::expected<HttpServerRequest, int> parse_head(std::string_view head) {
  HttpServerRequest request;
  auto line_end = head.find("\r\n");
  std::string_view line = head.substr(0, line_end);
  auto first_space = line.find(' ');
  auto second_space = line.rfind(' ');
  if (first_space == std::string_view::npos || second_space == first_space) return std::unexpected(400);
  request.method = std::string(line.substr(0, first_space));
  request.target = std::string(line.substr(first_space + 1, second_space - first_space - 1));
  const auto version = line.substr(second_space + 1);
  if (version != "HTTP/1.1" && version != "HTTP/1.0") return std::unexpected(400);
  if (request.target.empty() || request.target.front() != '/') return std::unexpected(400);
  std::string_view rest = line_end == std::string_view::npos ? std::string_view() : head.substr(line_end + 2);
  while (!rest.empty()) {
    auto end = rest.find("\r\n");
    std::string_view header = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 2);
    auto colon = header.find(':');
    if (colon == std::string_view::npos || colon == 0) return std::unexpected(400);
    auto name = header.substr(0, colon);
    if (name.find_first_of(" \t") != std::string_view::npos) return std::unexpected(400);
    request.headers.emplace_back(lower(name), std::string(trim(header.substr(colon + 1))));
  }
  return request;
}

// The refusal text for a head with more than one Host, or Content-Length values that differ.
std::optional<std::string> ambiguous_header(const HttpServerRequest& request) {
  int hosts = 0;
  std::optional<std::string_view> length;
  for (const auto& [name, value] : request.headers) {
    if (name == "host" && ++hosts > 1) return "More than one Host header.\n";
    if (name == "content-length") {
      if (length && *length != value) return "Conflicting Content-Length headers.\n";
      length = value;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> HttpServerRequest::header(std::string_view lower_name) const {
  for (const auto& [name, value] : headers) {
    if (name == lower_name) return value;
  }
  return std::nullopt;
}

std::expected<std::unique_ptr<LoopbackHttpServer>, std::string> LoopbackHttpServer::start(std::uint16_t port,
                                                                                          Handler handler) {
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener < 0) return std::unexpected(std::string(std::strerror(errno)));
  const int yes = 1;
  ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 64) != 0) {
    std::string message = std::strerror(errno);
    ::close(listener);
    return std::unexpected(message);
  }
  socklen_t length = sizeof address;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  std::unique_ptr<LoopbackHttpServer> server(new LoopbackHttpServer(listener, ntohs(address.sin_port), std::move(handler)));
  if (::pipe2(server->wake_, O_CLOEXEC) != 0) return std::unexpected(std::string(std::strerror(errno)));
  server->acceptor_ = std::thread([raw = server.get()] { raw->accept_loop(); });
  return server;
}

LoopbackHttpServer::LoopbackHttpServer(int listener, std::uint16_t port, Handler handler)
    : listener_(listener), port_(port), handler_(std::move(handler)) {}

LoopbackHttpServer::~LoopbackHttpServer() {
  if (wake_[1] >= 0) {
    const char byte = 1;
    [[maybe_unused]] auto written = ::write(wake_[1], &byte, 1);
  }
  if (acceptor_.joinable()) acceptor_.join();
  {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return active_ == 0; });
  }
  ::close(listener_);
  for (int fd : wake_) {
    if (fd >= 0) ::close(fd);
  }
}

void LoopbackHttpServer::accept_loop() {
  for (;;) {
    pollfd waits[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (::poll(waits, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (waits[1].revents != 0) return;
    const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    timeval timeout{kIoTimeoutSeconds, 0};
    ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    {
      std::lock_guard lock(mutex_);
      if (active_ >= kMaxConnections) {
        write_response(connection, plain(503, "Too many connections.\n"), false);
        ::close(connection);
        continue;
      }
      ++active_;
    }
    // Detached: the destructor waits for the count of connections being served to reach zero.
    std::thread([this, connection] {
      serve(connection);
      ::close(connection);
      std::lock_guard lock(mutex_);
      --active_;
      idle_.notify_all();
    }).detach();
  }
}

void LoopbackHttpServer::serve(int connection) {
  std::string buffer;
  auto head_end = read_head(connection, buffer);
  if (!head_end) {
    if (head_end.error() == 408) write_response(connection, plain(408, "Request head took too long.\n"), false);
    else if (head_end.error() != 0) write_response(connection, plain(head_end.error(), "Request head too large.\n"), false);
    return;
  }
  auto request = parse_head(std::string_view(buffer).substr(0, *head_end));
  if (!request) {
    write_response(connection, plain(request.error(), "Malformed request.\n"), false);
    return;
  }
  // Two Host headers, or Content-Lengths that disagree, make the request ambiguous (RFC 9112):
  // refused rather than served by the first.
  if (auto ambiguous = ambiguous_header(*request)) {
    write_response(connection, plain(400, *ambiguous), false);
    return;
  }
  std::string body = buffer.substr(*head_end + 4);
  if (request->header("transfer-encoding")) {
    write_response(connection, plain(411, "Send the body with a Content-Length.\n"), false);
    return;
  }
  std::size_t length = 0;
  if (auto declared = request->header("content-length")) {
    auto [end, error] = std::from_chars(declared->data(), declared->data() + declared->size(), length);
    if (error != std::errc() || end != declared->data() + declared->size()) {
      write_response(connection, plain(400, "Malformed Content-Length.\n"), false);
      return;
    }
  }
  if (length > kBodyLimit) {
    write_response(connection, plain(413, "Request body too large.\n"), false);
    return;
  }
  char chunk[65536];
  while (body.size() < length) {
    const ssize_t got = ::recv(connection, chunk, sizeof chunk, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return;
    body.append(chunk, static_cast<std::size_t>(got));
  }
  body.resize(length);
  request->body = std::move(body);
  HttpServerResponse response;
  try {
    response = handler_(*request);
  } catch (...) {
    response = plain(500, "The request could not be served.\n");
  }
  write_response(connection, response, request->method == "HEAD");
}

}  // namespace quillon::tools
