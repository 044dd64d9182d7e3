// The toolkit-free face of the window shell as the command bridge sees it: calls, windows, the
// application handle, the registry of shared state. Must never include GTK, WebKit or libcurl.
#pragma once

#include <atomic>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>

#include <nlohmann/json.hpp>

namespace quillon {

class TaskRuntime;

// A success value as compact JSON text, kept exactly as the service wrote it, so its key order
// (the snapshot's, the account view's) reaches the page unchanged.
struct JsonText {
  std::string text;
  bool operator==(const JsonText&) const = default;
};

// What a command answers: a JSON value, or one message text that the page's call fails with.
using CommandReply = std::expected<JsonText, std::string>;

// The reply as the page receives it: {"ok":<value>} or {"err":"<message>"}.
std::string reply_envelope(const CommandReply& reply);

// Answers one call. Copies share one answer: the first answer from any thread is delivered, every
// later one is dropped (and reports false), so a call can never be answered twice.
class Responder {
 public:
  using Sink = std::function<void(CommandReply)>;

  Responder() = default;  // answers into nothing; for calls nobody waits for
  explicit Responder(Sink sink);

  bool respond(CommandReply reply);
  bool resolve(JsonText value) { return respond(CommandReply(std::move(value))); }
  bool reject(std::string message) { return respond(std::unexpected(std::move(message))); }
  bool answered() const;

 private:
  struct Shared {
    std::atomic<bool> answered{false};
    Sink sink;
  };
  std::shared_ptr<Shared> shared_;
};

// One window of the shell. The actions may be called from any thread; an implementation carries
// them to its toolkit's thread and answers the window system's own error text on failure.
// A handle may outlive its window: actions on a closed window then fail with a message.
class Window {
 public:
  virtual ~Window() = default;
  virtual std::string label() const = 0;
  virtual std::expected<void, std::string> show() = 0;
  virtual std::expected<void, std::string> close() = 0;
  virtual std::expected<void, std::string> set_focus() = 0;
  virtual std::expected<void, std::string> minimize() = 0;
  virtual std::expected<void, std::string> maximize() = 0;
  virtual std::expected<void, std::string> unmaximize() = 0;
  virtual std::expected<bool, std::string> is_maximized() = 0;
  // Starts the window system's move loop with the mouse (the primary button is already down).
  virtual std::expected<void, std::string> start_dragging() = 0;
};

// Shared state owned for the life of the process, looked up by type. Each type is registered
// at most once; a second registration is refused and leaves the first value in place.
class StateRegistry {
 public:
  template <class T>
  bool manage(std::shared_ptr<T> value) {
    std::lock_guard lock(mutex_);
    return values_.try_emplace(std::type_index(typeid(T)), std::move(value)).second;
  }

  // The registered value, or null when that type was never registered.
  template <class T>
  std::shared_ptr<T> get() const {
    std::lock_guard lock(mutex_);
    auto found = values_.find(std::type_index(typeid(T)));
    if (found == values_.end()) return nullptr;
    return std::static_pointer_cast<T>(found->second);
  }

 private:
  mutable std::mutex mutex_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> values_;
};

// The application as commands and start-up see it. Lives as long as the process (or the test).
class App {
 public:
  virtual ~App() = default;
  // The window with that label ("main", "splash"), or null when it does not exist (any more).
  virtual std::shared_ptr<Window> get_window(std::string_view label) = 0;
  virtual StateRegistry& state() = 0;
  virtual TaskRuntime& runtime() = 0;
  // Ends the program with that exit status (the event loop stops; no answer is owed after it).
  virtual void exit(int code) = 0;
};

// One call from a page, as the shell delivers it to the command bridge.
struct CommandCall {
  std::string name;
  nlohmann::json arguments = nlohmann::json::object();  // the page's argument object
  std::shared_ptr<Window> window;                      // the window whose page sent the call
  std::shared_ptr<App> app;
  Responder responder;
};

}  // namespace quillon
