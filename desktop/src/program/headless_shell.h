// A window shell without a screen, for quillon-bridge and the tests: the same command path as the
// program (command thread, task runtime, registry), with windows that only record their actions.
#pragma once

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "command_thread.h"
#include "shell_api.h"
#include "task_runtime.h"

namespace quillon {

class HeadlessApp;

class HeadlessWindow final : public Window {
 public:
  HeadlessWindow(std::string label, bool visible, std::weak_ptr<HeadlessApp> app);

  std::string label() const override { return label_; }
  std::expected<void, std::string> show() override;
  std::expected<void, std::string> close() override;
  std::expected<void, std::string> set_focus() override;
  std::expected<void, std::string> minimize() override;
  std::expected<void, std::string> maximize() override;
  std::expected<void, std::string> unmaximize() override;
  std::expected<bool, std::string> is_maximized() override;
  std::expected<void, std::string> start_dragging() override;

  // Every action that reached the window, in order ("show", "close", "is_maximized", ...).
  std::vector<std::string> actions() const;
  bool visible() const;
  bool maximized() const;
  bool minimized() const;
  bool closed() const;
  // Test hook: the next call of that action fails with the message, as a window system might.
  void fail_next(std::string action, std::string message);

 private:
  std::expected<void, std::string> begin(const char* action);

  const std::string label_;
  std::weak_ptr<HeadlessApp> app_;
  mutable std::mutex mutex_;
  std::vector<std::string> actions_;
  std::map<std::string, std::string> failures_;
  bool visible_;
  bool maximized_ = false;
  bool minimized_ = false;
  bool closed_ = false;
};

class HeadlessApp final : public App, public std::enable_shared_from_this<HeadlessApp> {
 public:
  std::shared_ptr<Window> get_window(std::string_view label) override;
  StateRegistry& state() override { return registry_; }
  TaskRuntime& runtime() override { return *runtime_; }
  void exit(int code) override;

  // The window by label even after it closed, for looking at what it recorded.
  std::shared_ptr<HeadlessWindow> window_record(std::string_view label) const;
  std::optional<int> exit_code() const;

 private:
  friend class HeadlessShell;
  friend class HeadlessWindow;
  void window_closed();

  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<HeadlessWindow>, std::less<>> windows_;
  std::optional<int> exit_code_;
  StateRegistry registry_;
  TaskRuntime* runtime_ = nullptr;
};

// Owns the headless application with the windows the program starts with ("main" hidden,
// "splash" shown), the task runtime and the command thread.
class HeadlessShell {
 public:
  HeadlessShell();
  ~HeadlessShell();  // serves the calls already posted, waits for running tasks
  HeadlessShell(const HeadlessShell&) = delete;
  HeadlessShell& operator=(const HeadlessShell&) = delete;

  const std::shared_ptr<HeadlessApp>& app() const { return app_; }

  // Posts a call from the page of the window with that label to the command thread; the
  // responder gets the answer. Calls are delivered in the order they were posted.
  void post(std::string name, nlohmann::json arguments, Responder responder,
            std::string_view window = "main");
  // Posts a call and waits for its answer.
  CommandReply invoke(std::string name, nlohmann::json arguments, std::string_view window = "main");

 private:
  std::shared_ptr<HeadlessApp> app_;
  TaskRuntime runtime_;
  CommandThread commands_;
};

}  // namespace quillon
