// The shared state of the business records store: the one workspace connection behind a poisonable lock.
// It must never be used without holding the lock, and never by two threads at once.
#pragma once

#include "common/poison_lock.h"
#include "database/connection.h"

#include <utility>

namespace quillon {

class Store : public PoisonLock<Connection> {
 public:
  explicit Store(Connection connection) : PoisonLock<Connection>(std::move(connection)) {}
};

}  // namespace quillon
