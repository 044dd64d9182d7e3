/*
 * Runs an HTTPS test server on a loopback port chosen by the system. The constructor loads the
 * test authority's server certificate and key into one TLS context, binds and listens, then starts
 * an acceptor thread. The acceptor polls the listening socket together with a wake pipe and gives
 * each accepted connection its own worker running serve. serve does the handshake, reads one
 * request, records it, asks the current handler for a FakeReply and writes it with the reply's
 * framing, stalls and hang-ups. The destructor sets stopping_, shuts down open sockets, wakes the
 * acceptor through the pipe and stalled workers through stop_cv_, then joins every thread.
 */
#include "fake_https_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <stdexcept>

namespace quillon::testing {
namespace {

// The fold is ASCII only, and ranges::equal also requires equal lengths, so "Host" matches "host"
// but not "hosts".
bool iequals(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}

// Both ends lose spaces and tabs, and a carriage return is removed at the end only.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

const char* standard_reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 409: return "Conflict";
    case 422: return "Unprocessable Content";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    // A status missing from the table still gets the generic reason "Status", so the status line
    // is never empty.
    default: return "Status";
  }
}

// Reads from a TLS connection into a buffer on demand.
class Reader {
 public:
  explicit Reader(SSL* ssl) : ssl_(ssl) {}
  bool fill() {
    char chunk[16384];
    // One read returns at most 16384 bytes. A return of zero or less means the peer closed or an
    // error occurred, and either one ends the read.
    int n = SSL_read(ssl_, chunk, sizeof chunk);
    if (n <= 0) return false;
    buffer_.append(chunk, static_cast<std::size_t>(n));
    return true;
  }
  // Everything up to and including `delimiter`, or nullopt when the peer stops first.
  std::optional<std::string> until(std::string_view delimiter, std::size_t limit) {
    for (;;) {
      auto at = buffer_.find(delimiter);
      if (at != std::string::npos) {
        std::string out = buffer_.substr(0, at + delimiter.size());
        buffer_.erase(0, at + delimiter.size());
        return out;
      }
      // The limit is checked only when the delimiter is still missing. The buffer can therefore
      // exceed the limit by up to one chunk before the read gives up.
      if (buffer_.size() > limit || !fill()) return std::nullopt;
    }
  }
  // Bytes past n stay in the buffer for the next read.
  std::optional<std::string> exactly(std::size_t n) {
    while (buffer_.size() < n) {
      if (!fill()) return std::nullopt;
    }
    std::string out = buffer_.substr(0, n);
    buffer_.erase(0, n);
    return out;
  }

 private:
  SSL* ssl_;
  std::string buffer_;
};

bool write_all(SSL* ssl, std::string_view data) {
  while (!data.empty()) {
    // SSL_write takes an int length, so each write is capped at 1 MiB and the loop sends the rest.
    int n = SSL_write(ssl, data.data(), static_cast<int>(std::min<std::size_t>(data.size(), 1 << 20)));
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::optional<RecordedRequest> read_request(Reader& reader) {
  // The head, up to the blank line, is capped at 1 MiB.
  auto head = reader.until("\r\n\r\n", 1 << 20);
  if (!head) return std::nullopt;
  RecordedRequest request;
  std::string_view rest(*head);
  auto line_end = rest.find("\r\n");
  std::string_view request_line = rest.substr(0, line_end);
  // The head always ends in CRLF CRLF, so a line end is always found here.
  rest.remove_prefix(line_end + 2);
  auto sp1 = request_line.find(' ');
  auto sp2 = request_line.find(' ', sp1 + 1);
  // The request line needs a method, a target and a version. The version is read but never stored.
  if (sp1 == std::string_view::npos || sp2 == std::string_view::npos) return std::nullopt;
  request.method = std::string(request_line.substr(0, sp1));
  request.target = std::string(request_line.substr(sp1 + 1, sp2 - sp1 - 1));
  while (!rest.empty()) {
    auto end = rest.find("\r\n");
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 2);
    if (line.empty()) break;
    auto colon = line.find(':');
    // A header line with no colon is skipped.
    if (colon == std::string_view::npos) continue;
    request.headers.emplace_back(std::string(line.substr(0, colon)), std::string(trim(line.substr(colon + 1))));
  }
  // When the request is chunked, that framing wins over any Content-Length.
  if (auto te = request.header("transfer-encoding"); te && iequals(*te, "chunked")) {
    for (;;) {
      auto size_line = reader.until("\r\n", 1 << 16);
      if (!size_line) return std::nullopt;
      // The size is parsed as hex and parsing stops at the first non-hex character. For example,
      // "1a\r\n" gives 26.
      std::size_t size = std::stoul(*size_line, nullptr, 16);
      if (size == 0) {
        (void)reader.until("\r\n", 1 << 16);
        break;
      }
      // The extra 2 bytes are the CRLF after each chunk's data. Only the first size bytes are
      // kept.
      auto data = reader.exactly(size + 2);
      if (!data) return std::nullopt;
      request.body.append(*data, 0, size);
    }
  } else if (auto length = request.header("content-length")) {
    // Content-Length is read as decimal. A request with neither header keeps an empty body.
    auto data = reader.exactly(std::stoul(*length));
    if (!data) return std::nullopt;
    request.body = std::move(*data);
  }
  return request;
}

std::string hex(std::size_t n) {
  char buf[32];
  // Prints lowercase hex for chunk size lines. For example, 16384 becomes "4000".
  std::snprintf(buf, sizeof buf, "%zx", n);
  return buf;
}

}  // namespace

std::optional<std::string> RecordedRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    // Only the first matching header is returned. header_count counts any repeats.
    if (iequals(key, name)) return value;
  }
  return std::nullopt;
}

std::size_t RecordedRequest::header_count(std::string_view name) const {
  return static_cast<std::size_t>(std::ranges::count_if(headers, [&](const auto& h) { return iequals(h.first, name); }));
}

FakeReply FakeReply::json(int status, std::string body) {
  FakeReply reply;
  reply.status = status;
  reply.headers.emplace_back("Content-Type", "application/json");
  reply.body = std::move(body);
  return reply;
}

FakeReply FakeReply::redirect(int status, std::string location, std::string body) {
  // A redirect is a JSON reply with a Location header added.
  FakeReply reply = json(status, std::move(body));
  reply.headers.emplace_back("Location", std::move(location));
  return reply;
}

struct FakeHttpsServer::Impl {
  SSL_CTX* ctx = nullptr;
  ~Impl() { SSL_CTX_free(ctx); }
};

FakeHttpsServer::FakeHttpsServer(const TestCertificateAuthority& ca) : impl_(std::make_unique<Impl>()) {
  std::signal(SIGPIPE, SIG_IGN);  // a client that hangs up mid-reply must not end the test process
  impl_->ctx = SSL_CTX_new(TLS_server_method());
  if (!impl_->ctx) throw std::runtime_error("fake server: TLS context");
  BIO* cert_bio = BIO_new_mem_buf(ca.server_cert_pem().data(), static_cast<int>(ca.server_cert_pem().size()));
  X509* cert = PEM_read_bio_X509(cert_bio, nullptr, nullptr, nullptr);
  BIO_free(cert_bio);
  BIO* key_bio = BIO_new_mem_buf(ca.server_key_pem().data(), static_cast<int>(ca.server_key_pem().size()));
  EVP_PKEY* key = PEM_read_bio_PrivateKey(key_bio, nullptr, nullptr, nullptr);
  BIO_free(key_bio);
  // Installing the certificate and key gives the context its own references, so the local ones are
  // freed below whether or not this succeeded.
  const bool ok = cert && key && SSL_CTX_use_certificate(impl_->ctx, cert) == 1 && SSL_CTX_use_PrivateKey(impl_->ctx, key) == 1;
  X509_free(cert);
  EVP_PKEY_free(key);
  if (!ok) throw std::runtime_error("fake server: certificate");

  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a port. getsockname then reads the port that was chosen.
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  if (listen_fd_ < 0 || ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listen_fd_, 64) != 0 ||
      ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0 || ::pipe2(wake_pipe_, O_CLOEXEC) != 0) {
    throw std::runtime_error("fake server: listen");
  }
  port_ = ntohs(addr.sin_port);
  handler_ = [](const RecordedRequest&) { return FakeReply::json(404, "{}"); };
  acceptor_ = std::thread([this] { accept_loop(); });
}

FakeHttpsServer::~FakeHttpsServer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    // Shutting down the open sockets makes workers that are blocked in a read or write return at
    // once.
    for (int fd : open_fds_) ::shutdown(fd, SHUT_RDWR);
  }
  stop_cv_.notify_all();
  char byte = 1;
  (void)!::write(wake_pipe_[1], &byte, 1);
  if (acceptor_.joinable()) acceptor_.join();
  // The acceptor is joined first, so no worker can be added after this swap. The workers are
  // joined outside the lock because each one takes mutex_ in its finish step.
  std::vector<std::thread> workers;
  {
    std::lock_guard lock(mutex_);
    workers.swap(workers_);
  }
  for (auto& t : workers) t.join();
  ::close(listen_fd_);
  ::close(wake_pipe_[0]);
  ::close(wake_pipe_[1]);
}

std::string FakeHttpsServer::origin() const { return "https://127.0.0.1:" + std::to_string(port_); }

void FakeHttpsServer::set_handler(FakeHandler handler) {
  std::lock_guard lock(mutex_);
  handler_ = std::move(handler);
}

std::vector<RecordedRequest> FakeHttpsServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::size_t FakeHttpsServer::request_count() const {
  std::lock_guard lock(mutex_);
  return requests_.size();
}

std::size_t FakeHttpsServer::connection_count() const {
  std::lock_guard lock(mutex_);
  return connections_;
}

bool FakeHttpsServer::wait_stop(std::chrono::milliseconds duration) {
  std::unique_lock lock(mutex_);
  // Returns true when the server is stopping, which cuts a stall short.
  return stop_cv_.wait_for(lock, duration, [this] { return stopping_; });
}

void FakeHttpsServer::accept_loop() {
  for (;;) {
    pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {wake_pipe_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) continue;
    // The wake pipe is checked first, so a stop request wins over a pending connection.
    if (fds[1].revents != 0) return;
    int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::lock_guard lock(mutex_);
    // Because stopping_ is checked under the lock, no connection is registered after the
    // destructor has begun stopping.
    if (stopping_) {
      ::close(fd);
      return;
    }
    ++connections_;
    open_fds_.push_back(fd);
    workers_.emplace_back([this, fd] { serve(fd); });
  }
}

void FakeHttpsServer::serve(int fd) {
  timeval tv{10, 0};  // a silent client cannot keep a worker forever
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  SSL* ssl = SSL_new(impl_->ctx);
  SSL_set_fd(ssl, fd);
  // The fd is removed from open_fds_ under the lock before it is closed, so the destructor never
  // shuts down a descriptor that has already been closed.
  auto finish = [&] {
    SSL_free(ssl);
    std::lock_guard lock(mutex_);
    std::erase(open_fds_, fd);
    ::close(fd);
  };
  if (SSL_accept(ssl) != 1) {
    finish();
    return;
  }
  Reader reader(ssl);
  auto request = read_request(reader);
  if (!request) {
    finish();
    return;
  }
  FakeHandler handler;
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(*request);
    // The handler is copied under the lock and called outside it, so a handler can block, for
    // example on a ReplyGate, without holding up set_handler or other connections.
    handler = handler_;
  }
  FakeReply reply = handler(*request);
  if (reply.close_without_reply) {
    finish();
    return;
  }
  // A stall that ends because the server is stopping abandons the reply.
  if (reply.stall_before_head.count() > 0 && wait_stop(reply.stall_before_head)) {
    finish();
    return;
  }
  std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " + (reply.reason.empty() ? standard_reason(reply.status) : reply.reason) + "\r\n";
  for (const auto& [name, value] : reply.headers) head += name + ": " + value + "\r\n";
  switch (reply.framing) {
    case FakeReply::Framing::sized:
      // When declared_length is set, it is sent instead of the real length.
      head += "Content-Length: " + reply.declared_length.value_or(std::to_string(reply.body.size())) + "\r\n";
      break;
    case FakeReply::Framing::chunked:
      head += "Transfer-Encoding: chunked\r\n";
      break;
    case FakeReply::Framing::close_delimited:
      break;
  }
  // Every reply closes the connection, so each connection serves exactly one request.
  head += "Connection: close\r\n\r\n";
  if (!write_all(ssl, head)) {
    finish();
    return;
  }
  std::string_view body(reply.body);
  auto send_body = [&](std::string_view part) {
    if (reply.framing != FakeReply::Framing::chunked) return write_all(ssl, part);
    while (!part.empty()) {
      // A chunk_size of zero is treated as 1. For example, a 40000-byte body with the default size
      // goes out as chunks of 4000, 4000 and 1c40 bytes (in hex).
      std::string_view piece = part.substr(0, std::max<std::size_t>(reply.chunk_size, 1));
      part.remove_prefix(piece.size());
      if (!write_all(ssl, hex(piece.size()) + "\r\n") || !write_all(ssl, piece) || !write_all(ssl, "\r\n")) return false;
    }
    return true;
  };
  // The body is split at the earlier of the stall point and the close point. For example, a
  // 100-byte body with stall_after_body_bytes 30 sends 30 bytes, waits for stall, then sends the
  // other 70.
  std::size_t cut = body.size();
  if (reply.stall_after_body_bytes) cut = std::min(cut, *reply.stall_after_body_bytes);
  if (reply.close_after_body_bytes) cut = std::min(cut, *reply.close_after_body_bytes);
  bool ok = send_body(body.substr(0, cut));
  // A close point at or inside the body ends the connection there, without the final zero chunk. A
  // close point past the end of the body never triggers.
  if (ok && reply.close_after_body_bytes && *reply.close_after_body_bytes <= cut) {
    finish();  // hang up mid-body
    return;
  }
  // A stall that is cut short by the server stopping skips the rest of the body.
  if (ok && reply.stall_after_body_bytes && wait_stop(reply.stall)) ok = false;
  if (ok) ok = send_body(body.substr(cut));
  if (ok && reply.framing == FakeReply::Framing::chunked) ok = write_all(ssl, "0\r\n\r\n");
  // A clean TLS close is sent only after a reply that was written completely.
  if (ok) SSL_shutdown(ssl);
  finish();
}

}  // namespace quillon::testing
