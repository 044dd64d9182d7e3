// The source of random bytes for salts, ids and sign-in values; tests replace it with a fixed one.
// Must never hand out bytes that did not come from the operating system's cryptographic source.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>

namespace quillon {

class Random {
 public:
  virtual ~Random() = default;
  // Fills every byte of `out`, or answers a message and leaves nothing usable.
  virtual std::expected<void, std::string> fill(std::span<std::uint8_t> out) = 0;

  // `count` random bytes as a byte string.
  std::expected<std::string, std::string> bytes(std::size_t count);
};

// The operating system's cryptographic source (getrandom(2), blocking until it is seeded).
class SystemRandom final : public Random {
 public:
  std::expected<void, std::string> fill(std::span<std::uint8_t> out) override;
};

// One process-wide SystemRandom.
Random& system_random();

}  // namespace quillon
