// Fuzz target: the JSON reader and writer, and the stored lines reader.
// Invariants: no crash; a parsed value writes to a text that parses back to the same value and writes
// the same text again; every failure carries its position; the reader agrees with nlohmann's on
// which texts are JSON (apart from our nesting limit, numbers past the double range and NUL bytes).
#include "common/json.h"
#include "database/records.h"

#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <string_view>

namespace {

void check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

bool has_position(const std::string& message) {
  return message.find(" at line ") != std::string::npos && message.find(" column ") != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto parsed = quillon::parse_json(text);
  // nlohmann stops at a NUL byte as if the text ended there; compare only texts without one.
  const bool comparable = text.find('\0') == std::string_view::npos;
  const bool nlohmann_accepts = comparable && nlohmann::json::accept(text);
  if (parsed) {
    const std::string written = quillon::write_json(*parsed);
    const auto again = quillon::parse_json(written);
    check(again.has_value(), "written text parses");
    check(*again == *parsed, "written text parses to the same value");
    check(quillon::write_json(*again) == written, "writing is stable");
    (void)quillon::write_json_pretty(*parsed);
    (void)quillon::describe_json_value(*parsed);
    check(nlohmann_accepts || !comparable, "nlohmann accepts what we accept");
  } else {
    check(has_position(parsed.error()), "parse failure has a position");
    const bool ours_only = parsed.error().starts_with("recursion limit exceeded") ||
                           parsed.error().starts_with("number out of range");
    check(!nlohmann_accepts || ours_only, "we accept what nlohmann accepts");
  }
  const auto lines = quillon::read_stored_lines(text);
  if (lines) {
    const std::string encoded = quillon::encode_lines_json(*lines);
    const auto back = quillon::read_stored_lines(encoded);
    check(back.has_value() && *back == *lines, "stored lines round-trip");
  } else {
    check(has_position(lines.error()), "stored lines failure has a position");
  }
  return 0;
}
