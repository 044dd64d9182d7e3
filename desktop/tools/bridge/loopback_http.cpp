/*
 * Serves HTTP/1.1 on the loopback address with one request per connection. A single thread in
 * receive_loop polls a wake pipe, the listener and every connection still sending, and reads each
 * nonblocking socket into its Receiving buffer until the head parses and the announced body has
 * arrived. Refusals for malformed, oversized, slow or surplus requests are written from that
 * thread, and the socket is then closed. A complete request goes to answer, which runs the handler
 * on a detached thread. The answering_ count, guarded by mutex_ and signalled through idle_, lets
 * the destructor wait for those threads after the wake pipe has stopped the receiver.
 */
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
#include <climits>
#include <cstring>
#include <system_error>

namespace quillon::tools {
namespace {

// An answer is written by a thread of its own; a client that stops reading it is given up on.
constexpr int kSendTimeoutSeconds = 30;

// Lowers ASCII letters only, byte by byte; every other byte, UTF-8 included, passes through
// unchanged, so stored header names can be compared with lower-case literals such as
// "content-length".
std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
  return out;
}

// Strips only spaces and tabs from both ends; a value made of nothing else becomes empty.
std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Any status not listed gets the phrase "Status", so a handler may return any code and still
// produce a well-formed status line.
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

// Loops because send may take only part of the data, retrying on EINTR. MSG_NOSIGNAL turns a
// closed peer into an error return instead of SIGPIPE. After answer sets SO_SNDTIMEO, a send that
// times out fails and ends the loop with false.
bool send_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t sent = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

// Builds the whole response in one string. For HEAD the body is left out but Content-Length still
// gives its size. The fixed headers come before the handler's own. The send result is ignored
// because every caller closes the socket afterwards.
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

// The method is what comes before the first space, the version what comes after the last, and the
// target everything in between. For example, "GET /a?b=1 HTTP/1.1" gives GET and /a?b=1. A line
// with a single space, or none, is refused with 400.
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
  // The head passed in stops before the blank line, so the last header has no trailing CRLF and
  // ends the loop through npos.
  std::string_view rest = line_end == std::string_view::npos ? std::string_view() : head.substr(line_end + 2);
  while (!rest.empty()) {
    auto end = rest.find("\r\n");
    std::string_view header = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 2);
    auto colon = header.find(':');
    // Header names are stored lower-cased and values trimmed. Repeated headers are all kept in
    // order, which lets ambiguous_header see duplicates.
    if (colon == std::string_view::npos || colon == 0) return std::unexpected(400);
    auto name = header.substr(0, colon);
    if (name.find_first_of(" \t") != std::string_view::npos) return std::unexpected(400);
    request.headers.emplace_back(lower(name), std::string(trim(header.substr(colon + 1))));
  }
  return request;
}

// The refusal text for a head with more than one Host, or Content-Length values that differ.
std::optional<std::string> ambiguous_header(const HttpServerRequest& request) {
  // Content-Length values are compared as text, so "5" and "05" count as a conflict while two "5"
  // headers pass.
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

// The length of the body the head announces, or the answer that refuses the head.
std::expected<std::size_t, HttpServerResponse> announced_body(const HttpServerRequest& request) {
  // Two Host headers, or Content-Lengths that disagree, make the request ambiguous (RFC 9112):
  // refused rather than served by the first.
  if (auto ambiguous = ambiguous_header(request)) return std::unexpected(plain(400, *ambiguous));
  // Any Transfer-Encoding is refused, since read_from only knows how to wait for a Content-Length
  // body.
  if (request.header("transfer-encoding")) return std::unexpected(plain(411, "Send the body with a Content-Length.\n"));
  std::size_t length = 0;
  if (auto declared = request.header("content-length")) {
    // from_chars refuses signs, non-digits and values that overflow size_t; the check on end
    // refuses trailing characters. With no header at all, the length stays 0.
    auto [end, error] = std::from_chars(declared->data(), declared->data() + declared->size(), length);
    if (error != std::errc() || end != declared->data() + declared->size())
      return std::unexpected(plain(400, "Malformed Content-Length.\n"));
  }
  // Checked from the head alone, so an oversized body is refused before any of it is kept.
  if (length > LoopbackHttpServer::kBodyLimit) return std::unexpected(plain(413, "Request body too large.\n"));
  return length;
}

}  // namespace

// Returns a copy of the first value whose name matches exactly; the caller must pass a lower-case
// name.
std::optional<std::string> HttpServerRequest::header(std::string_view lower_name) const {
  for (const auto& [name, value] : headers) {
    if (name == lower_name) return value;
  }
  return std::nullopt;
}

// The socket is nonblocking so that accept_waiting's loop ends on EAGAIN instead of blocking the
// receiving thread.
std::expected<std::unique_ptr<LoopbackHttpServer>, std::string> LoopbackHttpServer::start(std::uint16_t port,
                                                                                          Handler handler,
                                                                                          LoopbackHttpLimits limits) {
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listener < 0) return std::unexpected(std::string(std::strerror(errno)));
  const int yes = 1;
  ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 128) != 0) {
    std::string message = std::strerror(errno);
    ::close(listener);
    return std::unexpected(message);
  }
  // Reads back the port the kernel picked, which is the only way to learn it when port was 0.
  socklen_t length = sizeof address;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  std::unique_ptr<LoopbackHttpServer> server(
      new LoopbackHttpServer(listener, ntohs(address.sin_port), std::move(handler), limits));
  // The pipe must exist before the thread starts, because receive_loop polls wake_[0] from its
  // first round.
  if (::pipe2(server->wake_, O_CLOEXEC) != 0) return std::unexpected(std::string(std::strerror(errno)));
  // The raw pointer stays valid because the destructor joins this thread before tearing anything
  // else down.
  server->receiver_ = std::thread([raw = server.get()] { raw->receive_loop(); });
  return server;
}

LoopbackHttpServer::LoopbackHttpServer(int listener, std::uint16_t port, Handler handler, LoopbackHttpLimits limits)
    : listener_(listener), port_(port), handler_(std::move(handler)), limits_(limits) {}

// Order matters: the wake byte makes receive_loop return, join waits for it, and connections still
// receiving are closed without an answer. The wait on answering_ then ensures no detached thread
// still uses handler_ or mutex_ before the listener and pipe are closed.
LoopbackHttpServer::~LoopbackHttpServer() {
  if (wake_[1] >= 0) {
    const char byte = 1;
    [[maybe_unused]] auto written = ::write(wake_[1], &byte, 1);
  }
  if (receiver_.joinable()) receiver_.join();
  for (const auto& connection : receiving_) ::close(connection.fd);
  {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return answering_ == 0; });
  }
  ::close(listener_);
  for (int fd : wake_) {
    if (fd >= 0) ::close(fd);
  }
}

// One thread receives every request, each connection with its own deadline; only complete requests
// get a thread of their own. A client that trickles its bytes costs a socket, never a thread.
void LoopbackHttpServer::receive_loop() {
  // Index 0 holds the wake pipe, index 1 the listener, and index i+2 receiving_[i]; the loop below
  // maps revents by this layout.
  std::vector<pollfd> waits;
  for (;;) {
    waits.clear();
    waits.push_back({wake_[0], POLLIN, 0});
    waits.push_back({listener_, POLLIN, 0});
    for (const auto& connection : receiving_) waits.push_back({connection.fd, POLLIN, 0});
    int timeout = -1;
    if (!receiving_.empty()) {
      // All deadlines are equally long, so the first connection's comes first.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(receiving_.front().deadline -
                                                                     std::chrono::steady_clock::now());
      // Rounding up avoids a zero timeout that would spin on a deadline 0.4 ms away. A deadline
      // already past clamps to 0 so it is handled at once.
      timeout = static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, INT_MAX));
    }
    if (::poll(waits.data(), waits.size(), timeout) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Any event on the wake pipe stops the loop before connections are read.
    if (waits[0].revents != 0) return;
    const auto now = std::chrono::steady_clock::now();
    // Requests already arriving are read before newcomers are let in, so a flood of new
    // connections cannot push them out.
    std::deque<Receiving> still;
    for (std::size_t i = 0; i < receiving_.size(); ++i) {
      auto& connection = receiving_[i];
      auto progress = waits[i + 2].revents != 0 ? read_from(connection) : Progress::waiting;
      // The deadline applies only while still waiting. With a 10 s limit, a connection accepted at
      // t and still incomplete at t+10 s is answered 408.
      if (progress == Progress::waiting && now >= connection.deadline) {
        write_response(connection.fd, plain(408, "The request took too long.\n"), false);
        progress = Progress::answered;
      }
      if (progress == Progress::answered) ::close(connection.fd);
      else if (progress == Progress::complete) answer(std::move(connection));
      else still.push_back(std::move(connection));
    }
    // Survivors keep their order of acceptance, so the front still holds the earliest deadline.
    receiving_ = std::move(still);
    if (waits[1].revents != 0) accept_waiting();
  }
}

void LoopbackHttpServer::accept_waiting() {
  for (;;) {
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      // ECONNABORTED means a queued connection was reset before it was taken; the next one is
      // tried.
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;  // none left, or none to be had now: the next round tries again
    }
    Receiving connection;
    connection.fd = fd;
    connection.deadline = std::chrono::steady_clock::now() + limits_.request_deadline;
    // Most clients send the whole request with the connection: it is read at once.
    const auto progress = read_from(connection);
    if (progress == Progress::answered) {
      ::close(fd);
      continue;
    }
    if (progress == Progress::complete) {
      answer(std::move(connection));
      continue;
    }
    // When every slot is taken, the oldest sender is answered 503 and dropped. With 64 waiting,
    // the 65th pushes out the first. Connections finished on their first read never take a slot.
    if (static_cast<int>(receiving_.size()) >= limits_.max_receiving) {
      write_response(receiving_.front().fd, plain(503, "Too many connections.\n"), false);
      ::close(receiving_.front().fd);
      receiving_.pop_front();
    }
    receiving_.push_back(std::move(connection));
  }
}

// Reads what has arrived. Answers `answered` when the connection is done with (closed by the
// client, or refused with an answer already written), `complete` when the whole request is in.
LoopbackHttpServer::Progress LoopbackHttpServer::read_from(Receiving& connection) {
  char chunk[65536];
  for (;;) {
    const ssize_t got = ::recv(connection.fd, chunk, sizeof chunk, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Progress::waiting;
    if (got <= 0) return Progress::answered;  // closed or failed: nothing to answer
    const std::size_t before = connection.buffer.size();
    connection.buffer.append(chunk, static_cast<std::size_t>(got));
    if (!connection.request) {
      // The search starts 3 bytes before the new data, so a blank line split across two reads is
      // still found without rescanning the whole buffer.
      const auto end = connection.buffer.find("\r\n\r\n", before >= 3 ? before - 3 : 0);
      // Only the head counts toward the limit. A terminator found at 32766 gives 32770 > 32768, so
      // the request is refused with 413.
      const bool too_large = end == std::string::npos ? connection.buffer.size() >= kHeadLimit : end + 4 > kHeadLimit;
      if (too_large) {
        write_response(connection.fd, plain(413, "Request head too large.\n"), false);
        return Progress::answered;
      }
      if (end == std::string::npos) continue;
      auto request = parse_head(std::string_view(connection.buffer).substr(0, end));
      if (!request) {
        write_response(connection.fd, plain(request.error(), "Malformed request.\n"), false);
        return Progress::answered;
      }
      auto length = announced_body(*request);
      if (!length) {
        write_response(connection.fd, length.error(), false);
        return Progress::answered;
      }
      connection.request = std::move(*request);
      // Bytes already read past the blank line count toward the body.
      connection.body_start = end + 4;
      connection.body_length = *length;
    }
    // Exactly body_length bytes are taken and anything beyond is discarded. With Content-Length 5
    // and 8 bytes after the head, the body is the first 5. A zero length completes as soon as the
    // head is in.
    if (connection.buffer.size() - connection.body_start >= connection.body_length) {
      connection.request->body = connection.buffer.substr(connection.body_start, connection.body_length);
      return Progress::complete;
    }
  }
}

void LoopbackHttpServer::answer(Receiving connection) {
  const int fd = connection.fd;
  {
    std::lock_guard lock(mutex_);
    // The slot is taken under the lock, and a refusal here is written from the receiving thread.
    if (answering_ >= limits_.max_answering) {
      write_response(fd, plain(503, "Too many connections.\n"), false);
      ::close(fd);
      return;
    }
    ++answering_;
  }
  // The answer is written with blocking sends, each bounded in time.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  timeval timeout{kSendTimeoutSeconds, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  // Closes the socket and frees the slot; the notification wakes a destructor waiting for the
  // count to reach zero.
  auto done = [this, fd] {
    ::close(fd);
    std::lock_guard lock(mutex_);
    --answering_;
    idle_.notify_all();
  };
  try {
    // Detached: the destructor waits for the count of requests being answered to reach zero.
    std::thread([this, fd, done, request = std::move(*connection.request)] {
      HttpServerResponse response;
      try {
        response = handler_(request);
      } catch (...) {
        response = plain(500, "The request could not be served.\n");
      }
      // A HEAD request gets the handler's headers and length without the body.
      write_response(fd, response, request.method == "HEAD");
      done();
    }).detach();
  } catch (const std::system_error&) {
    write_response(fd, plain(503, "Too many connections.\n"), false);
    done();
  }
}

}  // namespace quillon::tools
