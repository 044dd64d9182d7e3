// The JSON-lines command loop of the development tools: one {"cmd":..,"args":{..}} per input line, one
// {"ok":value} or {"err":"message"} per output line, in order. It must never stop on a bad line, nor reorder answers.
#pragma once

#include "common/json.h"

#include <expected>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

namespace quillon {

// A command's answer: the JSON text of its value, or its message.
using JsonLinesAnswer = std::expected<std::string, std::string>;
using JsonLinesHandler = std::function<JsonLinesAnswer(std::string_view command, const Json& args)>;

// {"err":"<message>"}.
std::string err_line(std::string_view message);

// One input line to its answer line (without the line feed). Blank lines answer nothing (empty result).
// A large value gets its envelope in place, without a second copy.
std::string answer_json_line(std::string_view line, const JsonLinesHandler& handler);

// Runs until the input ends; flushes after every answer so a reader on a pipe sees it at once.
void run_json_lines(std::istream& in, std::ostream& out, const JsonLinesHandler& handler);

}  // namespace quillon
