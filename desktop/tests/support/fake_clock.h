// A test clock whose time moves only when the test (or a sleep) moves it.
// Never reads real time; a sleep yields briefly so threads the test started can make progress.
#pragma once

#include <atomic>
#include <chrono>
#include <thread>

#include "common/clock.h"

namespace quillon::testing {

class FakeClock final : public Clock {
 public:
  // per_now: added after every now() call; per_sleep: added by every sleep_for call.
  explicit FakeClock(Duration per_sleep = Duration::zero(), Duration per_now = Duration::zero())
      : per_sleep_(per_sleep), per_now_(per_now) {}

  Duration now() override {
    const auto value = Duration(ticks_.fetch_add(per_now_.count()));
    now_calls_.fetch_add(1);
    return value;
  }

  void sleep_for(Duration duration) override {
    sleeps_.fetch_add(1);
    slept_.fetch_add(duration.count());
    ticks_.fetch_add(per_sleep_.count());
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }

  void advance(Duration duration) { ticks_.fetch_add(duration.count()); }
  int sleeps() const { return sleeps_.load(); }
  Duration slept() const { return Duration(slept_.load()); }

 private:
  Duration per_sleep_;
  Duration per_now_;
  std::atomic<Duration::rep> ticks_{0};
  std::atomic<Duration::rep> slept_{0};
  std::atomic<int> sleeps_{0};
  std::atomic<int> now_calls_{0};
};

}  // namespace quillon::testing
