/*
 * Routes each page command by name to a handler that takes typed arguments from the call's JSON
 * object and answers through the call's responder. Each taker returns either the value or a
 * finished failure message, so a handler stops at the first absent or mistyped argument. The
 * window command and workspace_save answer on the calling thread. The update and account commands
 * move the whole call to the application's task runtime and answer from a worker. Some handlers
 * check their arguments and then reply with the not-available message.
 */
#include "bridge.h"

#include <string_view>

#include "common/json.h"
#include "task_runtime.h"
#include "update_commands.h"

namespace quillon {
namespace {

using nlohmann::json;

template <class T>
using Taken = std::expected<T, std::string>;

std::string argument_failure(std::string_view key, std::string_view command, std::string_view cause) {
  return invalid_args_message(key, command, cause);
}

std::string missing_key(std::string_view command, std::string_view key) {
  return invalid_args_message(key, command, missing_args_key_message(command, key));
}

// A page argument as sent: any JSON value, but the key must be present.
Taken<const json*> take_value(const CommandCall& call, std::string_view key) {
  // Arguments that are not an object get the missing-key message, the same one the page sees for
  // an absent key.
  if (!call.arguments.is_object()) return std::unexpected(missing_key(call.name, key));
  auto found = call.arguments.find(key);
  if (found == call.arguments.end()) return std::unexpected(missing_key(call.name, key));
  // Points into call.arguments, so it is valid only while the call is alive.
  return &*found;
}

Taken<std::string> take_string(const CommandCall& call, std::string_view key) {
  auto value = take_value(call, key);
  if (!value) return std::unexpected(value.error());
  // The message shows the value that was actually sent next to the expected type.
  if (!(*value)->is_string()) return std::unexpected(argument_failure(key, call.name, invalid_type_message(**value, "a string")));
  return (*value)->get<std::string>();
}

Taken<bool> take_bool(const CommandCall& call, std::string_view key) {
  auto value = take_value(call, key);
  if (!value) return std::unexpected(value.error());
  if (!(*value)->is_boolean()) return std::unexpected(argument_failure(key, call.name, invalid_type_message(**value, "a boolean")));
  return (*value)->get<bool>();
}

Taken<std::shared_ptr<Window>> take_window(const CommandCall& call) {
  // A call with no window fails like a bad argument, under the key "window".
  if (!call.window) return std::unexpected(argument_failure("window", call.name, "the call came from no window"));
  return call.window;
}

Taken<std::shared_ptr<App>> take_app(const CommandCall& call) {
  if (!call.app) return std::unexpected(argument_failure("app", call.name, "the call came from no application"));
  return call.app;
}

// Any name other than the four actions is refused before the window is touched. On success the
// reply is the JSON text null.
CommandReply window_action(Window& window, std::string_view action) {
  std::expected<void, std::string> done;
  if (action == "drag") {
    done = window.start_dragging();
  } else if (action == "minimize") {
    done = window.minimize();
  } else if (action == "maximize") {
    auto maximized = window.is_maximized();
    if (!maximized) return std::unexpected(maximized.error());
    // Maximize toggles: it reads the current state, so a maximized window is restored.
    done = *maximized ? window.unmaximize() : window.maximize();
  } else if (action == "close") {
    done = window.close();
  } else {
    return std::unexpected("Unknown window action.");
  }
  if (!done) return std::unexpected(done.error());
  return JsonText{"null"};
}

CommandReply auth_window(const CommandCall& call) {
  auto window = take_window(call);
  if (!window) return std::unexpected(window.error());
  auto action = take_string(call, "action");
  if (!action) return std::unexpected(action.error());
  return window_action(**window, *action);
}

CommandReply not_available_yet(const CommandCall&) { return std::unexpected("This command is not available yet."); }

// Both record (any JSON value) and convert (a boolean) are checked first, so argument errors take
// priority over the not-available reply.
CommandReply workspace_save(const CommandCall& call) {
  auto record = take_value(call, "record");
  if (!record) return std::unexpected(record.error());
  auto convert = take_bool(call, "convert");
  if (!convert) return std::unexpected(convert.error());
  return not_available_yet(call);
}

CommandReply check_update(const CommandCall& call) {
  auto app = take_app(call);
  if (!app) return std::unexpected(app.error());
  return check_update_command(**app, call.name);
}

CommandReply install_update(const CommandCall& call) {
  auto app = take_app(call);
  if (!app) return std::unexpected(app.error());
  auto version = take_string(call, "version");
  if (!version) return std::unexpected(version.error());
  return install_update_command(**app, call.name, *version);
}

CommandReply account_action(const CommandCall& call) {
  auto app = take_app(call);
  if (!app) return std::unexpected(app.error());
  auto action = take_string(call, "action");
  if (!action) return std::unexpected(action.error());
  auto input = take_value(call, "input");
  if (!input) return std::unexpected(input.error());
  return not_available_yet(call);
}

// The reply is moved into the responder, which passes on only the first reply it gets for a call.
void answer(CommandCall& call, CommandReply reply) { call.responder.respond(std::move(reply)); }

// The three commands that run as tasks: the call moves to a worker, which takes the arguments
// and answers from there.
void spawn_task(CommandCall call, CommandReply (*body)(const CommandCall&)) {
  // The application is copied out before the call is moved into the task. Without an application
  // there is no runtime to spawn on, so the call is answered here on the caller's thread.
  auto app = call.app;
  if (!app) {
    answer(call, std::unexpected(argument_failure("app", call.name, "the call came from no application")));
    return;
  }
  // The task owns the call. It is mutable so that answer can use the call's responder, and the
  // body reads its arguments on the worker.
  app->runtime().spawn([call = std::move(call), body]() mutable { answer(call, body(call)); });
}

}  // namespace

// Returns true when the name is known, whether the call is answered now or later by a task.
// Returns false, without answering, for any other name.
bool command_dispatch(CommandCall call) {
  const std::string_view name = call.name;
  if (name == "get_snapshot" || name == "workspace_data" || name == "mutate") {
    answer(call, not_available_yet(call));
    return true;
  }
  if (name == "workspace_save") {
    auto reply = workspace_save(call);
    answer(call, std::move(reply));
    return true;
  }
  if (name == "auth_window") {
    auto reply = auth_window(call);
    answer(call, std::move(reply));
    return true;
  }
  // The comma operator returns true once the task is spawned.
  if (name == "check_update") return spawn_task(std::move(call), check_update), true;
  if (name == "install_update") return spawn_task(std::move(call), install_update), true;
  if (name == "account_action") return spawn_task(std::move(call), account_action), true;
  return false;
}

bool handle_invoke(CommandCall call) { return command_dispatch(std::move(call)); }

}  // namespace quillon
