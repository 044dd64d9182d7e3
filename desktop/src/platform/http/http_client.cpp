// The libcurl client: one bounded HTTPS exchange per send, never a redirect, never plain HTTP.
#include "platform/http/curl_http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <charconv>
#include <mutex>

namespace quillon {
namespace {

// Compares two views letter by letter with ASCII case folding only; views of different lengths are
// never equal, so in send a URL shorter than eight characters fails the https check.
bool iequals(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}

// Strips spaces and tabs from the front, and also CR and LF from the back, because each header
// line libcurl passes still ends in CRLF.
std::string_view trim_ows(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
  return s;
}

// State shared with libcurl's callbacks during one exchange.
struct Exchange {
  // Largest body in bytes; it is compared both with the declared Content-Length and with the bytes
  // actually received.
  std::size_t body_limit = 0;
  HttpResponse response;
  // Set once the final (non-1xx) head has ended; send uses it to tell a failure before the head
  // from one while reading the body.
  bool head_done = false;
  // Set by either callback when it stops the transfer for size; send checks it before the libcurl
  // result, because stopping also turns that result into an error.
  bool too_large = false;
};

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto* ex = static_cast<Exchange*>(user);
  const std::size_t n = size * count;
  std::string_view line(data, n);
  // For "HTTP/1.1 200 OK" the first space is at index 8 and the next three characters parse to
  // 200; a line with no space or a non-numeric code leaves status at 0.
  if (line.starts_with("HTTP/")) {
    // A new status line: an interim (1xx) head came before, or this is the first one.
    ex->response.headers.clear();
    ex->response.status = 0;
    const auto space = line.find(' ');
    if (space != std::string_view::npos) {
      std::string_view code = line.substr(space + 1, 3);
      unsigned value = 0;
      auto [ptr, ec] = std::from_chars(code.data(), code.data() + code.size(), value);
      if (ec == std::errc{} && ptr == code.data() + code.size() && value <= 999) {
        ex->response.status = static_cast<std::uint16_t>(value);
      }
    }
    return n;
  }
  // A blank line ends a head. After a 1xx status more heads follow, so only a blank line after a
  // later status marks the head as done.
  if (trim_ows(line).empty()) {
    if (ex->response.status >= 100 && ex->response.status < 200) return n;  // interim head
    ex->head_done = true;
    if (auto declared = ex->response.header("content-length")) {
      std::string_view text = trim_ows(*declared);
      unsigned long long length = 0;
      auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), length);
      // A Content-Length too big for unsigned long long counts as too large; a value that does not
      // parse as a whole number is ignored, and the limit is then left to on_body.
      if (ec == std::errc::result_out_of_range || (ec == std::errc{} && ptr == text.data() + text.size() && length > ex->body_limit)) {
        ex->too_large = true;
        return 0;  // stop before any byte of the body is read
      }
    }
    return n;
  }
  // Lines without a colon are dropped; the value is trimmed, but the name is kept as sent.
  const auto colon = line.find(':');
  if (colon != std::string_view::npos) {
    ex->response.headers.emplace_back(std::string(line.substr(0, colon)), std::string(trim_ows(line.substr(colon + 1))));
  }
  return n;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* ex = static_cast<Exchange*>(user);
  const std::size_t n = size * count;
  // Checked before appending, so the body never grows past the limit: with a limit of 1000, 900
  // bytes held and a 200-byte chunk, 1100 exceeds 1000 and the transfer stops with nothing
  // appended.
  if (ex->response.body.size() + n > ex->body_limit) {
    ex->too_large = true;
    return 0;
  }
  ex->response.body.append(data, n);
  return n;
}

struct CurlDeleter {
  void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct SlistDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// Initialises libcurl once per process and remembers the outcome; a failed start is not retried,
// so every later send fails at the start stage.
bool global_ready() {
  static std::once_flag once;
  static bool ok = false;
  std::call_once(once, [] { ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
  return ok;
}

class CurlHttpClient final : public HttpClient {
 public:
  explicit CurlHttpClient(HttpClientOptions options) : options_(std::move(options)) {}

  HttpResult send(const HttpRequest& request) override {
    auto fail_start = [](std::string detail) { return std::unexpected(HttpFailure{HttpFailureStage::start, std::move(detail)}); };
    if (!iequals(std::string_view(request.url).substr(0, 8), "https://")) return fail_start("only https addresses are allowed");
    if (request.time_limit.count() <= 0) return fail_start("the time limit must be positive");
    if (!global_ready()) return fail_start("the HTTP library could not start");
    std::unique_ptr<CURL, CurlDeleter> handle(curl_easy_init());
    if (!handle) return fail_start("the HTTP library could not start");
    CURL* h = handle.get();

    Exchange ex;
    ex.body_limit = request.body_limit;

    std::unique_ptr<curl_slist, SlistDeleter> header_list;
    // The list returned by curl_slist_append becomes the owned one. Release comes first so that
    // reset does not free nodes the returned list still holds; on failure the old list stays owned
    // and is freed on return.
    auto add_header = [&](const std::string& line) {
      curl_slist* next = curl_slist_append(header_list.get(), line.c_str());
      if (next == nullptr) return false;
      (void)header_list.release();
      header_list.reset(next);
      return true;
    };
    for (const auto& [name, value] : request.headers) {
      if (name.find_first_of(":\r\n") != std::string::npos || value.find_first_of("\r\n") != std::string::npos) {
        return fail_start("a header holds a forbidden character");
      }
      // An empty value is sent as "Name;", libcurl's form for a header with no value.
      if (!add_header(value.empty() ? name + ";" : name + ": " + value)) return fail_start("out of memory");
    }
    // No "Expect: 100-continue" round trip for larger bodies.
    if (!add_header("Expect:")) return fail_start("out of memory");

    bool ok = true;
    // Once any option fails, ok stays false and the short-circuit skips every later setopt call; a
    // single check after the whole list catches it.
    auto set = [&](CURLoption opt, auto value) { ok = ok && curl_easy_setopt(h, opt, value) == CURLE_OK; };
    set(CURLOPT_URL, request.url.c_str());
    set(CURLOPT_PROTOCOLS_STR, "https");
    set(CURLOPT_REDIR_PROTOCOLS_STR, "https");
    set(CURLOPT_FOLLOWLOCATION, 0L);
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_TIMEOUT_MS, static_cast<long>(request.time_limit.count()));
    set(CURLOPT_HTTPHEADER, header_list.get());
    set(CURLOPT_HEADERFUNCTION, &on_header);
    set(CURLOPT_HEADERDATA, &ex);
    set(CURLOPT_WRITEFUNCTION, &on_body);
    set(CURLOPT_WRITEDATA, &ex);
    curl_blob ca{};
    if (!options_.extra_ca_pem.empty()) {
      ca.data = options_.extra_ca_pem.data();
      ca.len = options_.extra_ca_pem.size();
      // With NOCOPY libcurl reads the PEM straight from options_, so that string and ca must
      // outlive curl_easy_perform; both do, as a member and as a local of send.
      ca.flags = CURL_BLOB_NOCOPY;
      set(CURLOPT_CAINFO_BLOB, &ca);
    }
    if (request.method == "GET") {
      set(CURLOPT_HTTPGET, 1L);
    } else if (request.method == "HEAD") {
      set(CURLOPT_NOBODY, 1L);
    } else {
      // The size is set before the copy, so libcurl copies exactly that many bytes, zero bytes
      // included, instead of stopping at the first zero.
      if (request.method != "POST") set(CURLOPT_CUSTOMREQUEST, request.method.c_str());
      set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
      set(CURLOPT_COPYPOSTFIELDS, request.body.c_str());
    }
    if (!ok) return fail_start("the HTTP client could not be configured");

    const CURLcode rc = curl_easy_perform(h);
    if (ex.too_large) return std::unexpected(HttpFailure{HttpFailureStage::too_large, "reply body exceeds the limit"});
    if (rc != CURLE_OK) {
      // A libcurl error after the final head counts as a body failure; any earlier error counts as
      // a failure before the head.
      return std::unexpected(HttpFailure{ex.head_done ? HttpFailureStage::reading_body : HttpFailureStage::before_head, curl_easy_strerror(rc)});
    }
    // libcurl reported success, but no blank line after a final status ever ended a head.
    if (!ex.head_done) return std::unexpected(HttpFailure{HttpFailureStage::before_head, "no reply head"});
    return std::move(ex.response);
  }

 private:
  HttpClientOptions options_;
};

}  // namespace

std::unique_ptr<HttpClient> make_http_client(HttpClientOptions options) {
  return std::make_unique<CurlHttpClient>(std::move(options));
}

}  // namespace quillon
