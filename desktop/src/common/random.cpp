/*
 * Fills buffers from getrandom, retrying when a signal interrupts the call or fewer bytes arrive
 * than asked, and keeps one shared SystemRandom; bytes() builds a byte string through whichever
 * fill the subclass provides.
 */
#include "common/random.h"

#include <sys/random.h>

#include <cerrno>

namespace quillon {

std::expected<std::string, std::string> Random::bytes(std::size_t count) {
  std::string out(count, '\0');
  auto filled = fill(std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(out.data()), out.size()));
  if (!filled) return std::unexpected(filled.error());
  return out;
}

std::expected<void, std::string> SystemRandom::fill(std::span<std::uint8_t> out) {
  std::size_t done = 0;
  while (done < out.size()) {
    // A call may return fewer bytes than requested, so the loop asks again for the rest until
    // every byte is written.
    const ssize_t n = ::getrandom(out.data() + done, out.size() - done, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected("Unable to read random bytes from the system.");
    }
    done += static_cast<std::size_t>(n);
  }
  return {};
}

Random& system_random() {
  static SystemRandom instance;
  return instance;
}

}  // namespace quillon
