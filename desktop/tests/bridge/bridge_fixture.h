// A started program behind the headless shell, on a fresh data folder, with ways for a test to
// sign in, poison a lock or hold it as a long account action would.
#pragma once

#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "account/access_store.h"
#include "bridge.h"
#include "common/json.h"
#include "database/store.h"
#include "headless_shell.h"
#include "program/program_services.h"
#include "startup.h"
#include "temp_dir.h"
#include "wait_until.h"

namespace quillon::testing {

using namespace std::chrono_literals;

inline CommandReply err(std::string message) { return std::unexpected(std::move(message)); }
inline CommandReply ok(std::string json_text) { return JsonText{std::move(json_text)}; }

class StartedBridge {
 public:
  StartedBridge() {
    auto services = tool_platform_services("", temp_ / "keys");
    EXPECT_TRUE(services.has_value());
    auto started = setup_app(shell_.app(), temp_ / "data", {.handover_delay = 0ms}, *services);
    EXPECT_TRUE(started.has_value()) << (started ? "" : started.error());
    // Let the hand-over finish so window records hold only what the test does.
    EXPECT_TRUE(wait_until([&] { return shell_.app()->window_record("splash")->closed(); })) << "no hand-over";
  }

  HeadlessShell& shell() { return shell_; }
  const std::filesystem::path& folder() const { return temp_.path(); }
  AccessLock& access() { return *shell_.app()->state().get<AccessLock>(); }
  Store& store() { return *shell_.app()->state().get<Store>(); }
  UpdateState& updating() { return *shell_.app()->state().get<UpdateState>(); }

  CommandReply call(const std::string& name, const Json& args) { return shell_.invoke(name, args); }

  // Signs a user in; `onboarded` decides whether the write gate lets them write.
  void sign_in(bool onboarded = true) {
    auto state = access().lock();
    ASSERT_TRUE(state.has_value());
    (*state)->user = User{.id = "user-1", .name = "Ada", .email = "ada@example.com", .picture = std::nullopt};
    (*state)->settings.onboarding_complete = onboarded;
    (*state)->settings.needs_onboarding = !onboarded;
  }

  // Poisons a lock the way a fault does: an exception unwinds through its holder.
  template <class Lock>
  static void poison(Lock& lock) {
    try {
      auto held = lock.lock();
      ASSERT_TRUE(held.has_value());
      throw std::runtime_error("fault while holding the lock");
    } catch (const std::runtime_error&) {
    }
    ASSERT_TRUE(lock.is_poisoned());
  }

 private:
  TempDir temp_;
  HeadlessShell shell_;
};

}  // namespace quillon::testing
