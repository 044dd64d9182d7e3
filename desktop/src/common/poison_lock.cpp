/*
 * Reads and sets the poison flag, pairing a release store with acquire loads.
 */
#include "common/poison_lock.h"

namespace quillon {

bool PoisonFlag::is_set() const noexcept { return set_.load(std::memory_order_acquire); }

void PoisonFlag::set() noexcept { set_.store(true, std::memory_order_release); }

}  // namespace quillon
