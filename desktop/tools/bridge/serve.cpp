#include "serve.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <iterator>
#include <sstream>
#include <string_view>
#include <system_error>

#include "app_context.h"
#include "json_lines.h"

namespace quillon::tools {
namespace {

constexpr std::string_view kScriptPath = "/__quillon/bridge.js";

HttpServerResponse text_response(int status, std::string body) {
  HttpServerResponse response;
  response.status = status;
  response.body = std::move(body);
  return response;
}

// Equal texts, compared in a time that does not depend on where they differ.
bool same_token(std::string_view presented, std::string_view token) {
  if (presented.size() != token.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < token.size(); ++i) {
    difference |= static_cast<unsigned char>(presented[i] ^ token[i]);
  }
  return difference == 0;
}

std::string query_value(std::string_view query, std::string_view name) {
  while (!query.empty()) {
    auto end = query.find('&');
    auto pair = query.substr(0, end);
    query = end == std::string_view::npos ? std::string_view() : query.substr(end + 1);
    auto equals = pair.find('=');
    if (equals != std::string_view::npos && pair.substr(0, equals) == name) return std::string(pair.substr(equals + 1));
  }
  return {};
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The file a page path names inside the page folder, or nothing when the path could leave it.
std::optional<std::filesystem::path> page_file(const std::filesystem::path& dist, std::string_view path) {
  std::string decoded;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '%') {
      if (i + 2 >= path.size()) return std::nullopt;
      const int high = hex_digit(path[i + 1]);
      const int low = hex_digit(path[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      decoded += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      decoded += path[i];
    }
  }
  std::filesystem::path relative;
  std::string_view rest = decoded;
  while (!rest.empty()) {
    auto end = rest.find('/');
    auto segment = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (segment.empty() || segment == ".") continue;
    if (segment == ".." || segment.find('\\') != std::string_view::npos || segment.find('\0') != std::string_view::npos)
      return std::nullopt;
    relative /= std::string(segment);
  }
  if (relative.empty()) return std::nullopt;
  std::error_code error;
  const auto root = std::filesystem::canonical(dist, error);
  if (error) return std::nullopt;
  const auto file = std::filesystem::canonical(root / relative, error);
  if (error || !std::filesystem::is_regular_file(file, error)) return std::nullopt;
  // A link inside the folder may point out of it; only files under the folder itself are served.
  auto [root_end, file_it] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
  if (root_end != root.end()) return std::nullopt;
  return file;
}

std::string content_type(const std::filesystem::path& file) {
  static const std::pair<std::string_view, std::string_view> kTypes[] = {
      {".html", "text/html; charset=utf-8"},   {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"}, {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},           {".svg", "image/svg+xml"},
      {".png", "image/png"},                   {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},                 {".webp", "image/webp"},
      {".ico", "image/x-icon"},                {".woff2", "font/woff2"},
      {".woff", "font/woff"},                  {".txt", "text/plain; charset=utf-8"},
      {".md", "text/markdown; charset=utf-8"}, {".map", "application/json"},
  };
  const auto extension = file.extension().string();
  for (const auto& [known, type] : kTypes) {
    if (extension == known) return std::string(type);
  }
  return "application/octet-stream";
}

std::optional<std::string> read_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Puts the bridge script before any of the page's own scripts.
std::string with_bridge_script(std::string html) {
  const std::string tag = "<script src=\"" + std::string(kScriptPath) + "\"></script>";
  auto head = html.find("<head>");
  if (head == std::string::npos) return tag + html;
  html.insert(head + 6, tag);
  return html;
}

HttpServerResponse serve_page(const ServeSettings& settings, std::string_view path) {
  auto file = page_file(settings.dist, path);
  if (!file) file = page_file(settings.dist, "/index.html");  // a path that names no file gets the page
  if (!file) return text_response(404, "The page folder has no index.html.\n");
  auto body = read_file(*file);
  if (!body) return text_response(404, "Cannot read the page file.\n");
  HttpServerResponse response;
  response.content_type = content_type(*file);
  if (file->extension() == ".html") {
    response.body = with_bridge_script(std::move(*body));
    response.headers.emplace_back("Content-Security-Policy", serve_content_security_policy());
  } else {
    response.body = std::move(*body);
  }
  return response;
}

HttpServerResponse invoke(HeadlessShell& shell, const HttpServerRequest& request) {
  auto handler = [&shell](std::string_view command, const Json& args) -> JsonLinesAnswer {
    auto reply = shell.invoke(std::string(command), args);
    if (!reply) return std::unexpected(std::move(reply.error()));
    return std::move(reply->text);
  };
  HttpServerResponse response;
  response.content_type = "application/json";
  response.body = answer_json_line(request.body, handler);
  if (response.body.empty()) response.body = err_line("The request body is empty.");
  return response;
}

// A request that a page of this very origin made: the browser says so, and a page of another port
// of this machine cannot pass for it (it is same-site, never same-origin). A client that does not
// send Sec-Fetch-Site must show the token.
bool from_own_origin(const HttpServerRequest& request, std::string_view host) {
  if (request.header("sec-fetch-site") != "same-origin") return false;
  const auto origin = request.header("origin");
  return !origin || *origin == "http://" + std::string(host);
}

HttpServerResponse gatekept_answer(HeadlessShell& shell, const ServeSettings& settings,
                                   const HttpServerRequest& request) {
  // Another host name would mean a page of some other site resolved its name to this machine.
  const auto host = request.header("host").value_or("");
  const auto port = std::to_string(settings.port.load());
  if (host != "127.0.0.1:" + port && host != "localhost:" + port) return text_response(403, "Forbidden.\n");

  std::string_view target = request.target;
  const auto question = target.find('?');
  const auto path = target.substr(0, question);
  const auto query = question == std::string_view::npos ? std::string_view() : target.substr(question + 1);
  const auto header_token = request.header("x-quillon-token").value_or("");

  if (path == "/invoke") {
    // Only the header opens the data: nothing else a page of another origin can make a browser send
    // carries it.
    if (!same_token(header_token, settings.token)) return text_response(403, "Forbidden.\n");
    if (request.method != "POST") return text_response(405, "Use POST.\n");
    return invoke(shell, request);
  }
  if (request.method != "GET" && request.method != "HEAD") return text_response(405, "Use GET.\n");
  if (!same_token(query_value(query, "token"), settings.token) && !same_token(header_token, settings.token) &&
      !from_own_origin(request, host)) {
    return text_response(403, "Forbidden.\n");
  }
  if (path == kScriptPath) {
    HttpServerResponse response;
    response.content_type = "text/javascript; charset=utf-8";
    response.body = std::string(bridge_script());
    return response;
  }
  return serve_page(settings, path);
}

}  // namespace

std::string_view bridge_script() {
  // The token comes from the page's own address: no answer of the server ever holds it.
  return R"JS((() => {
  "use strict";
  if (window.__QUILLON__) return;
  const token = new URLSearchParams(window.location.search).get("token") || "";
  const invoke = (cmd, args) =>
    fetch("/invoke", {
      method: "POST",
      cache: "no-store",
      headers: { "Content-Type": "application/json", "X-Quillon-Token": token },
      body: JSON.stringify({ cmd: String(cmd), args: args === undefined ? {} : args }),
    }).then((response) => response.text(), (failure) => {
      throw String(failure && failure.message ? failure.message : failure);
    }).then((text) => {
      let reply;
      try {
        reply = JSON.parse(text);
      } catch (_) {
        throw text;
      }
      if (Object.prototype.hasOwnProperty.call(reply, "ok")) return reply.ok;
      throw reply.err;
    });
  Object.defineProperty(window, "__QUILLON__", {
    value: Object.freeze({ desktop: true, invoke }),
    enumerable: false,
    configurable: false,
    writable: false,
  });
})();
)JS";
}

std::string serve_content_security_policy() {
  // The packaged policy, plus what the bridge script needs: its calls go to the page's own origin.
  return add_policy_source(base_content_security_policy(), "connect-src", "'self'");
}

HttpServerResponse handle_serve_request(HeadlessShell& shell, const ServeSettings& settings,
                                        const HttpServerRequest& request) {
  auto response = gatekept_answer(shell, settings, request);
  // The page's address holds the token: no request of the page may pass it on as its referrer.
  response.headers.emplace_back("Referrer-Policy", "no-referrer");
  return response;
}

}  // namespace quillon::tools
