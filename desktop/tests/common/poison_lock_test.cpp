#include "common/poison_lock.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

namespace quillon {
namespace {

TEST(PoisonLock, HolderThatReturnsLeavesLockUsable) {
  PoisonLock<int> lock(1);
  {
    auto guard = lock.lock();
    ASSERT_TRUE(guard.has_value());
    **guard = 2;
  }
  auto again = lock.lock();
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(**again, 2);
  EXPECT_FALSE(lock.is_poisoned());
}

TEST(PoisonLock, HolderThatThrowsPoisonsForEveryLaterTaker) {
  PoisonLock<int> lock(1);
  EXPECT_THROW(
      {
        auto guard = lock.lock();
        ASSERT_TRUE(guard.has_value());
        **guard = 5;
        throw std::runtime_error("half done");
      },
      std::runtime_error);
  EXPECT_TRUE(lock.is_poisoned());
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(lock.lock().has_value());
  }
}

TEST(PoisonLock, LockTakenDuringUnwindingOfAnEarlierExceptionIsNotPoisoned) {
  PoisonLock<int> lock(0);
  struct TakesLockWhileUnwinding {
    PoisonLock<int>& lock;
    ~TakesLockWhileUnwinding() {
      auto guard = lock.lock();
      if (guard) {
        **guard += 1;
      }
    }
  };
  try {
    TakesLockWhileUnwinding cleanup{lock};
    throw std::runtime_error("unrelated");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(lock.is_poisoned());
  EXPECT_EQ(**lock.lock(), 1);
}

TEST(PoisonLock, TestHookPoisons) {
  PoisonLock<std::vector<int>> lock;
  lock.poison_for_testing();
  EXPECT_FALSE(lock.lock().has_value());
}

TEST(PoisonLock, SerialisesHolders) {
  PoisonLock<long> lock(0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&lock] {
      for (int i = 0; i < 10000; ++i) {
        auto guard = lock.lock();
        long seen = **guard;
        **guard = seen + 1;
      }
    });
  }
  for (auto& thread : threads) {
    thread.join();
  }
  EXPECT_EQ(**lock.lock(), 40000);
}

}  // namespace
}  // namespace quillon
