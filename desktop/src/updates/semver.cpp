/*
 * Parses MAJOR.MINOR.PATCH texts with optional "-pre-release" and "+build" parts into
 * SemanticVersion, refusing anything malformed, and orders two parsed versions. Parsing cuts the
 * build part at the first '+', then the pre-release at the first '-' of what remains, and reads
 * the three core numbers from the rest. compare_versions compares the core numbers, then the
 * pre-release identifiers one by one through compare_identifier.
 */
#include "semver.h"

#include <algorithm>
#include <charconv>

namespace quillon {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_identifier_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}
bool all_digits(std::string_view text) {
  for (char c : text) {
    if (!is_digit(c)) return false;
  }
  return true;
}

// A numeric part: digits, no leading zero, fits 64 bits.
bool read_number(std::string_view text, std::uint64_t& out) {
  // A leading zero is refused except for "0" itself, so "01" fails; from_chars reports values
  // above 2^64-1 as an error, which the errc check catches.
  if (text.empty() || !all_digits(text) || (text.size() > 1 && text[0] == '0')) return false;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return error == std::errc() && end == text.data() + text.size();
}

// Always yields at least one part: "" gives {""} and "a..b" gives {"a", "", "b"}, so empty
// identifiers reach the caller, which refuses them.
std::vector<std::string_view> split_dots(std::string_view text) {
  std::vector<std::string_view> parts;
  while (true) {
    auto dot = text.find('.');
    parts.push_back(text.substr(0, dot));
    if (dot == std::string_view::npos) return parts;
    text.remove_prefix(dot + 1);
  }
}

// Build identifiers may have leading zeros ("+001"); all-digit pre-release identifiers may not
// ("-01" fails, "-0a" passes).
bool valid_identifiers(std::string_view text, bool numeric_without_leading_zero) {
  for (auto part : split_dots(text)) {
    if (part.empty()) return false;
    for (char c : part) {
      if (!is_identifier_char(c)) return false;
    }
    if (numeric_without_leading_zero && all_digits(part) && part.size() > 1 && part[0] == '0') return false;
  }
  return true;
}

int compare_identifier(const std::string& a, const std::string& b) {
  const bool a_numeric = all_digits(a);
  const bool b_numeric = all_digits(b);
  if (a_numeric && b_numeric) {
    // Both texts are digits without leading zeros, so the shorter one is the smaller number ("9"
    // before "10"); equal lengths compare by bytes, which matches numeric order.
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
  }
  // A numeric identifier sorts before an alphanumeric one; two alphanumeric ones compare by ASCII
  // bytes, so "Beta" sorts before "alpha".
  if (a_numeric != b_numeric) return a_numeric ? -1 : 1;
  const int order = a.compare(b);
  return order < 0 ? -1 : (order == 0 ? 0 : 1);
}

}  // namespace

std::expected<SemanticVersion, std::string> parse_semantic_version(std::string_view text) {
  const std::string invalid = "\"" + std::string(text) + "\" is not a semantic version.";
  SemanticVersion version;
  std::string_view rest = text;
  // The '+' is cut first because a build part may itself contain '-': "1.0.0+a-b" has no
  // pre-release.
  if (auto plus = rest.find('+'); plus != std::string_view::npos) {
    const std::string_view build = rest.substr(plus + 1);
    if (!valid_identifiers(build, false)) return std::unexpected(invalid);
    version.build = std::string(build);
    rest = rest.substr(0, plus);
  }
  if (auto dash = rest.find('-'); dash != std::string_view::npos) {
    const std::string_view pre = rest.substr(dash + 1);
    if (!valid_identifiers(pre, true)) return std::unexpected(invalid);
    for (auto part : split_dots(pre)) version.pre_release.emplace_back(part);
    rest = rest.substr(0, dash);
  }
  auto core = split_dots(rest);
  if (core.size() != 3 || !read_number(core[0], version.major) || !read_number(core[1], version.minor) ||
      !read_number(core[2], version.patch)) {
    return std::unexpected(invalid);
  }
  return version;
}

int compare_versions(const SemanticVersion& a, const SemanticVersion& b) {
  if (a.major != b.major) return a.major < b.major ? -1 : 1;
  if (a.minor != b.minor) return a.minor < b.minor ? -1 : 1;
  if (a.patch != b.patch) return a.patch < b.patch ? -1 : 1;
  // With equal cores, a release outranks any pre-release: 1.0.0-rc.1 sorts before 1.0.0.
  if (a.pre_release.empty() || b.pre_release.empty()) {
    if (a.pre_release.empty() == b.pre_release.empty()) return 0;
    return a.pre_release.empty() ? 1 : -1;
  }
  const std::size_t common = std::min(a.pre_release.size(), b.pre_release.size());
  for (std::size_t i = 0; i < common; ++i) {
    if (int order = compare_identifier(a.pre_release[i], b.pre_release[i]); order != 0) return order;
  }
  // When all shared identifiers match, the longer list is greater: "alpha" sorts before "alpha.1".
  if (a.pre_release.size() == b.pre_release.size()) return 0;
  return a.pre_release.size() < b.pre_release.size() ? -1 : 1;
}

}  // namespace quillon
