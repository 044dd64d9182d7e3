// HttpClient: one HTTPS exchange with a bounded time and a bounded reply body.
// It never follows redirects, never speaks plain HTTP and never skips certificate verification.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillon {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
  std::string method = "GET";
  std::string url;  // must be https://
  HttpHeaders headers;
  std::string body;  // sent when method is not GET/HEAD
  std::chrono::milliseconds time_limit{25'000};  // the whole exchange, head and body
  std::size_t body_limit = 1'000'000;  // largest reply body accepted, in bytes
};

struct HttpResponse {
  std::uint16_t status = 0;
  HttpHeaders headers;  // as received, in order, names as the server wrote them
  std::string body;

  // First header of that name, compared without regard to ASCII case.
  std::optional<std::string> header(std::string_view name) const {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    for (const auto& [key, value] : headers) {
      if (key.size() == name.size() && std::equal(key.begin(), key.end(), name.begin(), [&](char a, char b) { return lower(a) == lower(b); })) {
        return value;
      }
    }
    return std::nullopt;
  }
};

// Where an exchange failed; callers turn the stage into their own message.
enum class HttpFailureStage {
  start,         // the client could not be set up (nothing was sent)
  before_head,   // connecting, TLS, sending, or waiting for the reply head
  reading_body,  // after the head, while the body was read (time-out included)
  too_large,     // declared or actual body longer than body_limit
};

struct HttpFailure {
  HttpFailureStage stage;
  std::string detail;  // the library's own text, for diagnostics only
};

using HttpResult = std::expected<HttpResponse, HttpFailure>;

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  virtual HttpResult send(const HttpRequest& request) = 0;
};

}  // namespace quillon
