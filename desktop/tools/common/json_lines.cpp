/*
 * Checks each request line (a JSON object with a string "cmd"), hands "cmd" and "args" to the
 * caller's handler, and wraps its value text as {"ok":value} or its message as {"err":"message"}.
 * answer_json_request does the checking for both answer_json_line, which returns one answer as a
 * string, and run_json_lines, which writes one answer per input line and flushes each.
 */
#include "json_lines.h"

#include "common/text.h"

#include <istream>
#include <optional>
#include <ostream>

namespace quillon {
namespace {

// The handler's text is placed after this head unchanged, so it must already be valid JSON.
constexpr std::string_view kOkHead = "{\"ok\":";

// One input line to its answer; a blank line answers nothing (nullopt).
std::optional<JsonLinesAnswer> answer_json_request(std::string_view line, const JsonLinesHandler& handler) {
  if (trim_white_space(line).empty()) {
    return std::nullopt;
  }
  auto request = parse_json(line);
  if (!request) {
    return std::unexpected(std::move(request.error()));
  }
  if (!request->is_object()) {
    return std::unexpected(invalid_type_message(*request, "a command object"));
  }
  auto command = request->find("cmd");
  if (command == request->end() || !command->is_string()) {
    return std::unexpected(missing_field_message("cmd"));
  }
  static const Json kNoArgs = Json::object();
  auto args = request->find("args");
  // A missing "args" becomes {}; a present one of any JSON type goes to the handler as it is.
  const Json& arguments = args == request->end() ? kNoArgs : *args;
  return handler(command->get_ref<const std::string&>(), arguments);
}

}  // namespace

std::string err_line(std::string_view message) {
  std::string line = "{\"err\":";
  append_json_string(line, message);
  line += '}';
  return line;
}

std::string answer_json_line(std::string_view line, const JsonLinesHandler& handler) {
  auto answer = answer_json_request(line, handler);
  if (!answer) {
    return {};
  }
  if (!*answer) {
    return err_line(answer->error());
  }
  // Example: a value text of 42 becomes {"ok":42}.
  std::string& value = **answer;
  value.insert(0, kOkHead);
  value += '}';
  return std::move(value);
}

void run_json_lines(std::istream& in, std::ostream& out, const JsonLinesHandler& handler) {
  std::string line;
  while (std::getline(in, line)) {
    auto answer = answer_json_request(line, handler);
    if (!answer) {
      continue;
    }
    // The value is written between its envelope's pieces rather than copied into one line.
    if (*answer) {
      out << kOkHead << **answer << "}\n";
    } else {
      out << err_line(answer->error()) << '\n';
    }
    out.flush();
  }
}

}  // namespace quillon
