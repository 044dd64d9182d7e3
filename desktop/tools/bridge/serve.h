// Serve mode of quillon-bridge: the built page and POST /invoke on 127.0.0.1, for a browser only
// with the start-up token. Must never hand the token, the data or the page to anyone else.
//
// The token travels in two places only: the page's address (/?token=…), which the user opens, and
// the X-Quillon-Token header of each POST /invoke, the one way to the data. No answer holds it and
// no cookie carries it (cookies ignore ports): the bridge script reads it from the page's address.
// Any other request is answered when it shows the token (in its query or that header) or when the
// browser marks it as made by a page of this very origin (Sec-Fetch-Site: same-origin, and Origin,
// when sent, this origin); a page on another port of this machine is same-site, never same-origin.
// Every answer says Referrer-Policy: no-referrer, so the address never leaves as a referrer, and
// HTML pages carry the program's content-security policy.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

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
std::string_view bridge_script();

// The packaged pages' policy with serve mode's one addition: the page's calls to its own origin.
std::string serve_content_security_policy();

}  // namespace quillon::tools
