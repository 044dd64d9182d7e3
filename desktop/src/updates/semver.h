// Semantic versions (MAJOR.MINOR.PATCH, optional pre-release and build parts) and their order.
// Must never accept a text that is not a semantic version, so an odd release is refused, not guessed at.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre_release;  // dot-separated identifiers; empty for a release
  std::string build;                     // kept, but never part of the order
};

std::expected<SemanticVersion, std::string> parse_semantic_version(std::string_view text);

// Precedence: negative, zero or positive. Build metadata is ignored; a pre-release sorts before
// its release; numeric identifiers compare as numbers and before alphanumeric ones.
int compare_versions(const SemanticVersion& a, const SemanticVersion& b);

}  // namespace quillon
