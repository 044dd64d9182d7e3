// Random sources for tests: a predictable counter and one that always fails.
// Tests only; never used by the program.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "common/random.h"

namespace quillon::testing_support {

class CountingRandom final : public Random {
 public:
  explicit CountingRandom(std::uint8_t start = 0) : next_(start) {}
  std::expected<void, std::string> fill(std::span<std::uint8_t> out) override {
    for (auto& b : out) b = next_++;
    ++calls_;
    return {};
  }
  int calls() const { return calls_; }

 private:
  std::uint8_t next_;
  int calls_ = 0;
};

class FailingRandom final : public Random {
 public:
  std::expected<void, std::string> fill(std::span<std::uint8_t>) override {
    return std::unexpected(std::string("no entropy"));
  }
};

}  // namespace quillon::testing_support
