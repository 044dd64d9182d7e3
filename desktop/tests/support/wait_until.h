// Waiting in a test for what another thread or process does. The wait ends the moment its condition
// holds, within a budget that a busy machine meets; never a fixed sleep where the condition can be asked.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace quillon::testing {

// Long enough for a loaded machine (a load of 13 on 8 cores); a wait that holds ends far sooner.
inline constexpr std::chrono::seconds kWaitBudget{60};

// Asks the condition until it holds or the budget is spent; answers whether it held.
inline bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds budget = kWaitBudget,
                       std::chrono::milliseconds step = std::chrono::milliseconds(5)) {
  const auto deadline = std::chrono::steady_clock::now() + budget;
  while (true) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(step);
  }
}

}  // namespace quillon::testing
