#include "json_lines.h"

#include "common/text.h"

#include <istream>
#include <ostream>

namespace quillon {

std::string ok_line(std::string_view value_json) {
  std::string line = "{\"ok\":";
  line += value_json;
  line += '}';
  return line;
}

std::string err_line(std::string_view message) {
  std::string line = "{\"err\":";
  append_json_string(line, message);
  line += '}';
  return line;
}

std::string answer_json_line(std::string_view line, const JsonLinesHandler& handler) {
  if (trim_white_space(line).empty()) {
    return {};
  }
  auto request = parse_json(line);
  if (!request) {
    return err_line(request.error());
  }
  if (!request->is_object()) {
    return err_line(invalid_type_message(*request, "a command object"));
  }
  auto command = request->find("cmd");
  if (command == request->end() || !command->is_string()) {
    return err_line(missing_field_message("cmd"));
  }
  static const Json kNoArgs = Json::object();
  auto args = request->find("args");
  const Json& arguments = args == request->end() ? kNoArgs : *args;
  JsonLinesAnswer answer = handler(command->get_ref<const std::string&>(), arguments);
  return answer ? ok_line(*answer) : err_line(answer.error());
}

void run_json_lines(std::istream& in, std::ostream& out, const JsonLinesHandler& handler) {
  std::string line;
  while (std::getline(in, line)) {
    std::string answer = answer_json_line(line, handler);
    if (answer.empty()) {
      continue;
    }
    out << answer << '\n';
    out.flush();
  }
}

}  // namespace quillon
