/*
 * Serves commands with no toolkit: HeadlessShell builds a HeadlessApp holding two recorded
 * windows, a hidden "main" and a visible "splash", and posts calls carrying that app and the named
 * window to its command queue. Each HeadlessWindow logs every action it is asked for, can be told
 * to fail the next call of an action, and reports its closing to the app. The app records an exit
 * code when exit is called or when every window has closed. invoke blocks the caller until the
 * command's responder has been called.
 */
#include "headless_shell.h"

#include <future>

namespace quillon {

// The window holds the app only weakly, while the app owns its windows through shared pointers, so
// the two never keep each other alive.
HeadlessWindow::HeadlessWindow(std::string label, bool visible, std::weak_ptr<HeadlessApp> app)
    : label_(std::move(label)), app_(std::move(app)), visible_(visible) {}

// Callers hold mutex_. Every call is logged, even one that then fails; a queued failure is used up
// once and wins over the closed check.
std::expected<void, std::string> HeadlessWindow::begin(const char* action) {
  actions_.emplace_back(action);
  if (auto failure = failures_.find(action); failure != failures_.end()) {
    auto message = std::move(failure->second);
    failures_.erase(failure);
    return std::unexpected(std::move(message));
  }
  if (closed_) return std::unexpected("The window is closed.");
  return {};
}

std::expected<void, std::string> HeadlessWindow::show() {
  std::lock_guard lock(mutex_);
  auto ok = begin("show");
  // Showing a window also clears its minimized state.
  if (ok) visible_ = true, minimized_ = false;
  return ok;
}

std::expected<void, std::string> HeadlessWindow::close() {
  {
    std::lock_guard lock(mutex_);
    auto ok = begin("close");
    if (!ok) return ok;
    closed_ = true;
    visible_ = false;
  }
  if (auto app = app_.lock()) app->window_closed();
  return {};
}

std::expected<void, std::string> HeadlessWindow::set_focus() {
  std::lock_guard lock(mutex_);
  return begin("set_focus");
}

std::expected<void, std::string> HeadlessWindow::minimize() {
  std::lock_guard lock(mutex_);
  auto ok = begin("minimize");
  if (ok) minimized_ = true;
  return ok;
}

std::expected<void, std::string> HeadlessWindow::maximize() {
  std::lock_guard lock(mutex_);
  auto ok = begin("maximize");
  if (ok) maximized_ = true;
  return ok;
}

std::expected<void, std::string> HeadlessWindow::unmaximize() {
  std::lock_guard lock(mutex_);
  auto ok = begin("unmaximize");
  if (ok) maximized_ = false;
  return ok;
}

std::expected<bool, std::string> HeadlessWindow::is_maximized() {
  std::lock_guard lock(mutex_);
  auto ok = begin("is_maximized");
  if (!ok) return std::unexpected(ok.error());
  return maximized_;
}

std::expected<void, std::string> HeadlessWindow::start_dragging() {
  std::lock_guard lock(mutex_);
  return begin("start_dragging");
}

std::vector<std::string> HeadlessWindow::actions() const {
  std::lock_guard lock(mutex_);
  return actions_;
}

bool HeadlessWindow::visible() const {
  std::lock_guard lock(mutex_);
  return visible_;
}

bool HeadlessWindow::maximized() const {
  std::lock_guard lock(mutex_);
  return maximized_;
}

bool HeadlessWindow::minimized() const {
  std::lock_guard lock(mutex_);
  return minimized_;
}

bool HeadlessWindow::closed() const {
  std::lock_guard lock(mutex_);
  return closed_;
}

// A second request for the same action replaces the earlier message instead of queuing both.
void HeadlessWindow::fail_next(std::string action, std::string message) {
  std::lock_guard lock(mutex_);
  failures_[std::move(action)] = std::move(message);
}

std::shared_ptr<Window> HeadlessApp::get_window(std::string_view label) {
  std::lock_guard lock(mutex_);
  auto found = windows_.find(label);
  // A closed window looks absent to commands, while window_record still returns it so its state
  // can be inspected.
  if (found == windows_.end() || found->second->closed()) return nullptr;
  return found->second;
}

std::shared_ptr<HeadlessWindow> HeadlessApp::window_record(std::string_view label) const {
  std::lock_guard lock(mutex_);
  auto found = windows_.find(label);
  return found == windows_.end() ? nullptr : found->second;
}

void HeadlessApp::exit(int code) {
  std::lock_guard lock(mutex_);
  // Only the first code is kept: exit(3) followed by exit(0) leaves 3.
  if (!exit_code_) exit_code_ = code;
}

std::optional<int> HeadlessApp::exit_code() const {
  std::lock_guard lock(mutex_);
  return exit_code_;
}

void HeadlessApp::window_closed() {
  // As with a real event loop: the program ends once its last window has closed (a hidden
  // window counts as open). Nothing is torn down here; the end is only recorded.
  bool all_closed = true;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [label, window] : windows_) all_closed = all_closed && window->closed();
  }
  // exit is called after the lock is dropped because it locks mutex_ itself; an earlier exit code
  // still stands.
  if (all_closed) exit(0);
}

HeadlessShell::HeadlessShell() : app_(std::make_shared<HeadlessApp>()) {
  // The app keeps the address of this shell's runtime_, which lives only as long as the shell.
  app_->runtime_ = &runtime_;
  std::weak_ptr<HeadlessApp> weak = app_;
  app_->windows_.emplace("main", std::make_shared<HeadlessWindow>("main", false, weak));
  app_->windows_.emplace("splash", std::make_shared<HeadlessWindow>("splash", true, weak));
}

HeadlessShell::~HeadlessShell() = default;

void HeadlessShell::post(std::string name, nlohmann::json arguments, Responder responder,
                         std::string_view window) {
  CommandCall call;
  call.name = std::move(name);
  call.arguments = std::move(arguments);
  // An unknown label leaves the call with a null window, while a closed window is still passed
  // along.
  call.window = app_->window_record(window);
  call.app = app_;
  call.responder = std::move(responder);
  commands_.post(std::move(call));
}

CommandReply HeadlessShell::invoke(std::string name, nlohmann::json arguments, std::string_view window) {
  // The promise sits in a shared pointer so that the responder's copy keeps it alive until the
  // reply is set, wherever the responder runs.
  auto answer = std::make_shared<std::promise<CommandReply>>();
  auto future = answer->get_future();
  post(std::move(name), std::move(arguments),
       Responder([answer](CommandReply reply) { answer->set_value(std::move(reply)); }), window);
  return future.get();
}

}  // namespace quillon
