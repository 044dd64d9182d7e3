// The text that crosses between a page and the shell: command messages in, reply envelopes out,
// and the rules for which addresses a page may leave for. Pure functions; never touches a window.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shell_api.h"

#include <expected>

namespace quillon {

struct PageMessage {
  std::string name;
  nlohmann::json arguments;  // always an object
};

// Reads `{"cmd": text, "args": object}` as posted by the injected script; a missing `args` is {}.
std::expected<PageMessage, std::string> parse_page_message(std::string_view text);

// `{"ok": value}` or `{"err": "message"}` as one JSON text. The window shell hands a failure to the
// page in this form; an answer goes as its bare JSON text, never copied into an envelope. A message
// that is not valid UTF-8 (a database's own text may not be) has the bad bytes replaced, never dropped.
std::string envelope_for_page(const CommandReply& reply);

// True for a document of the program's own origin (quillon://localhost/…).
bool is_own_page(std::string_view uri);

// True for the addresses a page may hand to the user's default handler: http, https and mailto.
bool may_open_externally(std::string_view uri);

// Where a download offered under `suggested` lands in `folder`: only the file name's last part is
// kept, unsafe characters are replaced, and an existing file is never overwritten (" (n)" added).
std::filesystem::path download_destination(const std::filesystem::path& folder, std::string_view suggested);

}  // namespace quillon
