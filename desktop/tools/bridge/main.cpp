// quillon-bridge: the program's start-up work and command bridge behind a headless shell, for tests
// and development (never shipped). Window actions only go to recorded stand-in windows.
//
//   quillon-bridge --data DIR [--ca-file PEM]
//       Line mode: one request per line on standard input, {"cmd":"<name>","args":{...}}, one answer
//       line per request on standard output, in order: {"ok":<value>} or {"err":"<message>"}.
//   quillon-bridge --data DIR [--ca-file PEM] serve [--port N] --dist DIR
//       Serve mode on 127.0.0.1 only (port 0 or no --port: any free port). Prints one line on
//       standard output once it listens:
//           {"port":<number>,"token":"<64 hexadecimal characters>"}
//       Every request must carry the token, or the answer is 403:
//         POST /invoke          header X-Quillon-Token: <token>; body {"cmd":..,"args":..}; answer
//                               200 with {"ok":..} or {"err":".."} as in line mode.
//         GET /?token=<token>   the page from --dist (index.html for paths that name no file), with
//                               the program's content-security policy; every HTML page loads
//                               /__quillon/bridge.js first, which reads the token from the page's
//                               address and sets window.__QUILLON__ {desktop:true, invoke(name,args)}
//                               over POST /invoke.
//       The page's own requests for its files need no token: the browser marks them same-origin
//       (see serve.h). The Host header must be 127.0.0.1:<port> or localhost:<port>. A request
//       must arrive whole within 10 seconds of connecting. SIGTERM or SIGINT stops it (exit 0); so
//       does the end of the process that started it.
//
// Start-up runs on DIR exactly as the program's start-up hook does; a failure prints
// {"err":"<message>"} and exits 1. The remembered session's key is a private file in DIR/session-keys
// (no Secret Service); the program keeps its key outside its data folder. --ca-file trusts that certificate authority for the portal and
// update connections, so tests can use a fake portal on loopback; the program has no such switch.
#include <sys/prctl.h>

#include <csignal>
#include <filesystem>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

#include "common/random.h"
#include "json_lines.h"
#include "program/headless_shell.h"
#include "platform/http/curl_http_client.h"
#include "program/program_services.h"
#include "program/startup.h"
#include "serve.h"

namespace {

using quillon::HeadlessShell;
using quillon::Json;
using quillon::JsonLinesAnswer;

int usage() {
  std::cerr << "usage: quillon-bridge --data DIR [--ca-file PEM] [serve [--port N] --dist DIR]\n";
  return 2;
}

struct Options {
  std::string data;
  std::string ca_file;
  bool serve = false;
  std::string dist;
  long port = 0;
};

bool parse(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--data" && has_value) {
      options.data = argv[++i];
    } else if (arg == "--ca-file" && has_value) {
      options.ca_file = argv[++i];
    } else if (arg == "serve" && !options.serve) {
      options.serve = true;
    } else if (arg == "--port" && has_value && options.serve) {
      const std::string text = argv[++i];
      if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 5) return false;
      options.port = std::stol(text);
      if (options.port > 65535) return false;
    } else if (arg == "--dist" && has_value && options.serve) {
      options.dist = argv[++i];
    } else {
      return false;
    }
  }
  return !options.data.empty() && (!options.serve || !options.dist.empty());
}

std::string hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char byte : bytes) {
    out += kDigits[byte >> 4];
    out += kDigits[byte & 15];
  }
  return out;
}

int run_lines(HeadlessShell& shell) {
  quillon::run_json_lines(std::cin, std::cout, [&shell](std::string_view command, const Json& args) -> JsonLinesAnswer {
    auto reply = shell.invoke(std::string(command), args);
    if (!reply) return std::unexpected(std::move(reply.error()));
    return std::move(reply->text);
  });
  return 0;
}

int run_server(HeadlessShell& shell, const Options& options, const sigset_t& stop_signals) {
  auto token_bytes = quillon::system_random().bytes(32);
  if (!token_bytes) {
    std::cout << quillon::err_line(token_bytes.error()) << std::endl;
    return 1;
  }
  quillon::tools::ServeSettings settings{.dist = options.dist, .token = hex(*token_bytes), .port = 0};
  // The handler reads the settings only after the port is filled in below, before the line is printed.
  auto server = quillon::tools::LoopbackHttpServer::start(
      static_cast<std::uint16_t>(options.port), [&shell, &settings](const quillon::tools::HttpServerRequest& request) {
        return quillon::tools::handle_serve_request(shell, settings, request);
      });
  if (!server) {
    std::cout << quillon::err_line("Cannot listen on 127.0.0.1: " + server.error()) << std::endl;
    return 1;
  }
  settings.port.store((*server)->port());
  Json start = {{"port", settings.port.load()}, {"token", settings.token}};
  std::cout << quillon::write_json(start) << std::endl;
  int signal_number = 0;
  sigwait(&stop_signals, &signal_number);
  server->reset();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // A file-size limit (ulimit -f) makes the write fail with an error answer instead of ending the process.
  std::signal(SIGXFSZ, SIG_IGN);
  Options options;
  if (!parse(argc, argv, options)) return usage();

  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  if (options.serve) {
    // Blocked before any thread starts, so only the main thread's sigwait receives them.
    sigaddset(&stop_signals, SIGTERM);
    sigaddset(&stop_signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
    prctl(PR_SET_PDEATHSIG, SIGTERM);
  }

  std::string ca_pem;
  if (!options.ca_file.empty()) {
    std::ifstream in(options.ca_file, std::ios::binary);
    if (!in) {
      std::cout << quillon::err_line("Cannot read the certificate authority file.") << std::endl;
      return 1;
    }
    ca_pem.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // The session key goes with the test's data rather than into the user's own configuration, so a
  // run touches nothing of the user's and removing DIR removes everything it made.
  const auto data = std::filesystem::absolute(options.data).lexically_normal();
  const auto key_folder = data / "session-keys";
  auto services = quillon::tool_platform_services(std::move(ca_pem), key_folder);
  if (!services) {
    std::cout << quillon::err_line(services.error()) << std::endl;
    return 1;
  }

  HeadlessShell shell;
  if (auto started = quillon::setup_app(shell.app(), data, {}, *services); !started) {
    std::cout << quillon::err_line(started.error()) << std::endl;
    return 1;
  }
  return options.serve ? run_server(shell, options, stop_signals) : run_lines(shell);
}
