// Monotonic time and sleeping behind a small interface, so deadlines can be driven by tests.
// Never answers wall-clock time: a deadline must not move when the user changes the system clock.
#pragma once

#include <chrono>
#include <thread>

namespace quillon {

class Clock {
 public:
  using Duration = std::chrono::steady_clock::duration;

  virtual ~Clock() = default;
  // Time since an arbitrary fixed point; never goes backwards.
  virtual Duration now() = 0;
  virtual void sleep_for(Duration duration) = 0;
};

class SteadyClock final : public Clock {
 public:
  Duration now() override { return std::chrono::steady_clock::now().time_since_epoch(); }
  void sleep_for(Duration duration) override { std::this_thread::sleep_for(duration); }
};

}  // namespace quillon
