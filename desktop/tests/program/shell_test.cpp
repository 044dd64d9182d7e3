// The headless shell's path for a call: command thread, answer once, window actions, task runtime.
#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "headless_shell.h"
#include "startup.h"

namespace quillon {
namespace {

using nlohmann::json;
using Outcome = std::expected<void, std::string>;

// Each thread captures its own copy of one Responder; odd indices resolve and even ones reject.
// The counts can only both be 1 if the copies share a single answered state, so whichever call
// lands first wins and every later call returns false without delivering.
TEST(Responder, FirstAnswerWinsAcrossThreads) {
  std::atomic<int> delivered{0};
  Responder responder([&](CommandReply) { ++delivered; });
  std::atomic<int> accepted{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([responder, &accepted, i]() mutable {
      if (i % 2 ? responder.resolve(JsonText{std::to_string(i)}) : responder.reject("no")) ++accepted;
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(accepted.load(), 1);
  EXPECT_EQ(delivered.load(), 1);
  EXPECT_TRUE(responder.answered());
}

TEST(HeadlessShell, UnknownNamesAreAnsweredByTheShell) {
  HeadlessShell shell;
  // Case changes, a trailing space, an empty name and near-miss spellings are all refused, so
  // command lookup is by exact name only.
  for (const char* name : {"Mutate", "mutate ", "", "get_snapshots", "AUTH_WINDOW"}) {
    auto reply = shell.invoke(name, json::object());
    ASSERT_FALSE(reply.has_value()) << name;
    EXPECT_EQ(reply.error(), std::string("Command ") + name + " not found");
  }
}

TEST(AuthWindow, ActionsReachTheCallingWindow) {
  HeadlessShell shell;
  auto main_window = shell.app()->window_record("main");
  auto act = [&](json args) { return shell.invoke("auth_window", std::move(args)); };

  // Maximize toggles. The first call finds the window not maximized and maximizes it. The second
  // call finds it maximized and unmaximizes it, as the action log below shows.
  ASSERT_EQ(act({{"action", "maximize"}}), CommandReply(JsonText{"null"}));
  EXPECT_TRUE(main_window->maximized());
  ASSERT_EQ(act({{"action", "maximize"}}), CommandReply(JsonText{"null"}));
  EXPECT_FALSE(main_window->maximized());
  ASSERT_EQ(act({{"action", "minimize"}}), CommandReply(JsonText{"null"}));
  ASSERT_EQ(act({{"action", "drag"}}), CommandReply(JsonText{"null"}));
  // Each maximize asks is_maximized before it chooses, and drag is recorded as start_dragging.
  EXPECT_EQ(main_window->actions(), (std::vector<std::string>{"is_maximized", "maximize", "is_maximized",
                                                                "unmaximize", "minimize", "start_dragging"}));

  struct Case {
    json args;
    std::string answer;
  };
  // Actions are matched exactly, so "Close" fails although "close" works. A missing, numeric or
  // null action is refused before any window call, with a message naming the key and the command.
  const Case refused[] = {
      {{{"action", "Close"}}, "Unknown window action."},
      {{{"action", ""}}, "Unknown window action."},
      {{{"action", "restore"}}, "Unknown window action."},
      {json::object(), "invalid args `action` for command `auth_window`: command auth_window missing required key action"},
      {{{"action", 5}}, "invalid args `action` for command `auth_window`: invalid type: integer `5`, expected a string"},
      {{{"action", nullptr}}, "invalid args `action` for command `auth_window`: invalid type: null, expected a string"},
  };
  for (const auto& row : refused) {
    auto reply = act(row.args);
    ASSERT_FALSE(reply.has_value()) << row.args;
    EXPECT_EQ(reply.error(), row.answer) << row.args;
  }
  // No refused row, not even "Close", reached the window.
  EXPECT_FALSE(main_window->closed());
}

TEST(AuthWindow, WindowSystemFailuresArePassedOn) {
  HeadlessShell shell;
  auto main_window = shell.app()->window_record("main");
  // The failure is placed on the is_maximized query, so maximize is never reached and the error
  // text comes back as the reply unchanged.
  main_window->fail_next("is_maximized", "The display went away.");
  EXPECT_EQ(shell.invoke("auth_window", {{"action", "maximize"}}), CommandReply(std::unexpected("The display went away.")));
  EXPECT_FALSE(main_window->maximized());
}

TEST(AuthWindow, CloseEndsTheProgramOnlyWithTheLastWindow) {
  HeadlessShell shell;
  // With no window given, the call acts on main. The third argument below picks the calling
  // window.
  EXPECT_EQ(shell.invoke("auth_window", {{"action", "close"}}), CommandReply(JsonText{"null"}));
  EXPECT_EQ(shell.app()->get_window("main"), nullptr);
  EXPECT_FALSE(shell.app()->exit_code().has_value());  // the splash is still open
  EXPECT_EQ(shell.invoke("auth_window", {{"action", "close"}}, "splash"), CommandReply(JsonText{"null"}));
  // An exit code is set only after the last window closes, and it is 0.
  EXPECT_EQ(shell.app()->exit_code(), 0);
  // A handle that outlived its window fails with a message instead of acting.
  EXPECT_FALSE(shell.invoke("auth_window", {{"action", "minimize"}}).has_value());
}

TEST(Handover, MainTakesOverFromTheSplash) {
  HeadlessShell shell;
  // The hand-over shows main, focuses it and closes the splash, in that order.
  ASSERT_TRUE(finish_startup(*shell.app()).has_value());
  auto main_window = shell.app()->window_record("main");
  EXPECT_EQ(main_window->actions(), (std::vector<std::string>{"show", "set_focus"}));
  EXPECT_TRUE(main_window->visible());
  EXPECT_TRUE(shell.app()->window_record("splash")->closed());
}

TEST(Handover, AFailedShowLeavesTheSplashOpen) {
  HeadlessShell shell;
  shell.app()->window_record("main")->fail_next("show", "Cannot show.");
  // A failed show stops the hand-over at once: no set_focus, the splash stays open, and the error
  // text is returned as is.
  EXPECT_EQ(finish_startup(*shell.app()), Outcome(std::unexpected("Cannot show.")));
  EXPECT_FALSE(shell.app()->window_record("splash")->closed());
  EXPECT_EQ(shell.app()->window_record("main")->actions(), (std::vector<std::string>{"show"}));
}

TEST(Handover, NoMainWindowIsReported) {
  HeadlessShell shell;
  // Closing main first makes the hand-over report the missing window rather than act.
  ASSERT_TRUE(shell.app()->window_record("main")->close().has_value());
  EXPECT_EQ(finish_startup(*shell.app()),
            Outcome(std::unexpected("Main window is unavailable.")));
}

TEST(Handover, TimerDoesNothingWhenTheSplashIsGone) {
  HeadlessShell shell;
  ASSERT_TRUE(shell.app()->window_record("splash")->close().has_value());
  // With a zero delay the timer runs straight through, and with the splash already closed it
  // leaves main untouched.
  run_splash_timer(shell.app(), std::chrono::milliseconds(0));
  EXPECT_TRUE(shell.app()->window_record("main")->actions().empty());
}

TEST(TaskRuntime, BlockingWorkReportsAnAbnormalEnd) {
  TaskRuntime runtime(2, 2);
  auto fine = runtime.spawn_blocking([] { return 7; });
  // An exception thrown inside blocking work comes back out of get() on the returned future.
  auto broken = runtime.spawn_blocking([]() -> int { throw std::runtime_error("boom"); });
  EXPECT_EQ(fine.get(), 7);
  EXPECT_THROW(broken.get(), std::runtime_error);
}

TEST(TaskRuntime, TasksWaitingOnBlockingWorkDoNotStarveEachOther) {
  // Every worker task waits for blocking work that waits for all of them to have started:
  // this only finishes when neither pool makes a job wait behind a busy thread.
  TaskRuntime runtime;
  constexpr int kTasks = 16;
  std::atomic<int> started{0};
  std::vector<std::promise<int>> results(kTasks);
  for (int i = 0; i < kTasks; ++i) {
    // Each worker task blocks in work.get() until its blocking job returns, so all sixteen tasks
    // stay busy at the same time.
    runtime.spawn([&, i] {
      auto work = runtime.spawn_blocking([&, i] {
        ++started;
        while (started.load() < kTasks) std::this_thread::yield();
        return i;
      });
      results[i].set_value(work.get());
    });
  }
  // Each promise is set by task i with the value its own blocking job returned, so the order of
  // the results is checked as well.
  for (int i = 0; i < kTasks; ++i) EXPECT_EQ(results[i].get_future().get(), i);
}

}  // namespace
}  // namespace quillon
