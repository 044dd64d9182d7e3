/*
 * Turns a page's posted text into a command, wraps command replies for the page, decides which
 * addresses count as the program's own or may leave for the default handler, and picks a free file
 * path for a download. The functions keep no state, and only download_destination touches the file
 * system, to check whether its candidate names already exist.
 */
#include "page_messages.h"

#include <algorithm>

#include "common/text.h"

namespace quillon {

std::expected<PageMessage, std::string> parse_page_message(std::string_view text) {
  // The non-throwing parse, with false as its third argument, gives a discarded value instead of
  // an exception, so any unreadable text becomes an error reply.
  nlohmann::json message = nlohmann::json::parse(text, nullptr, false);
  if (message.is_discarded() || !message.is_object()) return std::unexpected("The command message is malformed.");
  auto cmd = message.find("cmd");
  if (cmd == message.end() || !cmd->is_string()) return std::unexpected("The command message has no name.");
  PageMessage out{cmd->get<std::string>(), nlohmann::json::object()};
  auto args = message.find("args");
  // A null args counts as missing, so {"cmd":"x","args":null} parses with the empty object as its
  // arguments.
  if (args != message.end() && !args->is_null()) {
    if (!args->is_object()) return std::unexpected("The arguments of " + shorten_echoed_value(out.name) + " must be an object.");
    out.arguments = std::move(*args);
  }
  return out;
}

std::string envelope_for_page(const CommandReply& reply) {
  // The answer text is spliced in unparsed, so it must already be one JSON value; an empty text
  // becomes null, giving {"ok":null}.
  if (reply) return "{\"ok\":" + (reply->text.empty() ? std::string("null") : reply->text) + "}";
  return "{\"err\":" + nlohmann::json(reply.error()).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) +
         "}";
}

namespace {

std::string lower_scheme(std::string_view uri) {
  const size_t colon = uri.find(':');
  if (colon == std::string_view::npos) return {};
  std::string scheme(uri.substr(0, colon));
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
  return scheme;
}

}  // namespace

bool is_own_page(std::string_view uri) {
  // The origin must end right after the host: "quillon://localhost.evil/" is someone else.
  constexpr std::string_view kOrigin = "quillon://localhost";
  if (!uri.starts_with(kOrigin)) return false;
  return uri.size() == kOrigin.size() || uri[kOrigin.size()] == '/' || uri[kOrigin.size()] == '?' ||
         uri[kOrigin.size()] == '#';
}

bool may_open_externally(std::string_view uri) {
  const std::string scheme = lower_scheme(uri);
  // "mailto:" is seven characters long, so a bare "mailto:" with no address after it is refused.
  if (scheme == "mailto") return uri.size() > 7;
  if (scheme != "http" && scheme != "https") return false;
  const std::string_view rest = uri.substr(scheme.size() + 1);
  return rest.starts_with("//") && rest.size() > 2 && rest[2] != '/';
}

std::filesystem::path download_destination(const std::filesystem::path& folder, std::string_view suggested) {
  std::string name(suggested);
  // Both slash kinds cut the name, so "a\\b/c.txt" keeps only "c.txt".
  if (const size_t slash = name.find_last_of("/\\"); slash != std::string::npos) name.erase(0, slash + 1);
  for (char& c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' ||
        c == '|') {
      c = '_';
    }
  }
  while (!name.empty() && (name.front() == '.' || name.front() == ' ')) name.erase(0, 1);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  if (name.empty()) name = "download";
  if (name.size() > 200) name.resize(200);

  const std::filesystem::path first = folder / name;
  std::error_code ignored;
  // Passing an error code makes a path that cannot be checked count as absent instead of throwing.
  if (!std::filesystem::exists(first, ignored)) return first;
  const std::filesystem::path plain(name);
  const std::string stem = plain.stem().string();
  const std::string extension = plain.extension().string();
  // Counting starts at 1 and stops at the first free name: with "a.txt" taken, the result is "a
  // (1).txt", then "a (2).txt". The stem and extension split at the last dot.
  for (int n = 1;; ++n) {
    std::filesystem::path candidate = folder / (stem + " (" + std::to_string(n) + ")" + extension);
    if (!std::filesystem::exists(candidate, ignored)) return candidate;
  }
}

}  // namespace quillon
