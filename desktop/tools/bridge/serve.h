// Serve mode of quillon-bridge: the built page and POST /invoke on 127.0.0.1, for a browser only
// with the start-up token. Must never answer a request that lacks the token, nor leave the page folder.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>

#include "loopback_http.h"
#include "program/headless_shell.h"

namespace quillon::tools {

struct ServeSettings {
  std::filesystem::path dist;  // the built page
  std::string token;           // 64 hexadecimal characters
  std::atomic<std::uint16_t> port = 0;  // the bound port (checked against the Host header)
};

// Answers one request: the gatekeeping, the page files and the command calls.
HttpServerResponse handle_serve_request(HeadlessShell& shell, const ServeSettings& settings,
                                        const HttpServerRequest& request);

// The script that joins the page to /invoke, as the window shell's script joins it to the window.
std::string bridge_script(const std::string& token);

}  // namespace quillon::tools
