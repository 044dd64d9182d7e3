/*
 * Routes page command calls by name to handlers that check their arguments and the application's
 * shared state, do the work, and answer through the call's responder. Five commands run on the
 * calling thread and three are moved onto the runtime as tasks. The ledger and workspace commands
 * share take_ledger and with_ledger. take_ledger collects the store, the account lock and, for
 * writes, the update state. with_ledger locks the account, checks its gate, locks the database,
 * refuses writes while an update is installed, and then runs the work. Every handler runs inside
 * guarded, so an exception is answered with a failure text.
 */
#include "bridge.h"

#include <string_view>

#include "account/access_store.h"
#include "account/account_actions.h"
#include "account/account_view.h"
#include "common/json.h"
#include "database/mutation.h"
#include "database/mutation_engine.h"
#include "database/snapshot.h"
#include "database/store.h"
#include "platform_services.h"
#include "task_runtime.h"
#include "update_commands.h"
#include "workspace/quote_conversion.h"
#include "workspace/workspace_records.h"

namespace quillon {
namespace {

using nlohmann::json;

template <class T>
using Taken = std::expected<T, std::string>;

// The caller supplies the cause; missing_key builds the cause itself from the command and key.
std::string argument_failure(std::string_view key, std::string_view command, std::string_view cause) {
  return invalid_args_message(key, command, cause);
}

std::string missing_key(std::string_view command, std::string_view key) {
  return invalid_args_message(key, command, missing_args_key_message(command, key));
}

// A page argument as sent: any JSON value, but the key must be present.
Taken<const json*> take_value(const CommandCall& call, std::string_view key) {
  // A payload that is not an object (e.g. null) is reported as the key being missing, not as a
  // type error.
  if (!call.arguments.is_object()) return std::unexpected(missing_key(call.name, key));
  auto found = call.arguments.find(key);
  if (found == call.arguments.end()) return std::unexpected(missing_key(call.name, key));
  // The pointer refers into call.arguments, so it is only usable while the call and its arguments
  // stay as they are.
  return &*found;
}

Taken<std::string> take_string(const CommandCall& call, std::string_view key) {
  auto value = take_value(call, key);
  if (!value) return std::unexpected(value.error());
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
  if (!call.window) return std::unexpected(argument_failure("window", call.name, "the call came from no window"));
  return call.window;
}

Taken<std::shared_ptr<App>> take_app(const CommandCall& call) {
  if (!call.app) return std::unexpected(argument_failure("app", call.name, "the call came from no application"));
  return call.app;
}

// Each action maps to one window operation, and any other name is refused before the window is
// touched.
CommandReply window_action(Window& window, std::string_view action) {
  std::expected<void, std::string> done;
  if (action == "drag") {
    done = window.start_dragging();
  } else if (action == "minimize") {
    done = window.minimize();
  } else if (action == "maximize") {
    // "maximize" toggles: it reads the current state and unmaximizes a maximized window, otherwise
    // maximizes; a failed read returns before any change.
    auto maximized = window.is_maximized();
    if (!maximized) return std::unexpected(maximized.error());
    done = *maximized ? window.unmaximize() : window.maximize();
  } else if (action == "close") {
    done = window.close();
  } else {
    return std::unexpected("Unknown window action.");
  }
  if (!done) return std::unexpected(done.error());
  // Every successful window action answers the JSON text null.
  return JsonText{"null"};
}

CommandReply auth_window(const CommandCall& call) {
  auto window = take_window(call);
  if (!window) return std::unexpected(window.error());
  auto action = take_string(call, "action");
  if (!action) return std::unexpected(action.error());
  return window_action(**window, *action);
}

// A value from the registry of shared state. All three are registered before the first call can
// arrive, so the failure is the shell's own text for a program that was not started properly.
template <class T>
Taken<std::shared_ptr<T>> take_state(const CommandCall& call, std::string_view key) {
  // Without an application the lookup is skipped, and the same "not registered" text is returned.
  auto value = call.app ? call.app->state().get<T>() : nullptr;
  if (!value) return std::unexpected(argument_failure(key, call.name, "this state is not registered"));
  return value;
}

std::string json_string(std::string_view text) {
  std::string out;
  append_json_string(out, text);
  return out;
}

// The shared state a ledger command works on; `updating` only for the commands that write.
struct Ledger {
  std::shared_ptr<Store> store;
  std::shared_ptr<AccessLock> access;
  std::shared_ptr<UpdateState> updating;
};

enum class Gate { kSignedIn, kWriteAccess };

// With Gate::kSignedIn, updating stays null, which with_ledger reads as "skip the update check".
Taken<Ledger> take_ledger(const CommandCall& call, Gate gate) {
  Ledger ledger;
  auto store = take_state<Store>(call, "state");
  if (!store) return std::unexpected(store.error());
  ledger.store = std::move(*store);
  auto access = take_state<AccessLock>(call, "access");
  if (!access) return std::unexpected(access.error());
  ledger.access = std::move(*access);
  if (gate == Gate::kWriteAccess) {
    auto updating = take_state<UpdateState>(call, "updating");
    if (!updating) return std::unexpected(updating.error());
    ledger.updating = std::move(*updating);
  }
  return ledger;
}

// What a command answers when the account or the database cannot be locked, or an update runs.
struct OpeningTexts {
  std::string_view account_unavailable;
  std::string_view database_unavailable;
  std::string_view update_in_progress;  // writing commands only
};

// The common opening of the ledger commands: the account locked and its gate checked, the database
// locked and, for writes, no update installation running; then `work` on the connection with both
// locks held. The locks are released before the caller writes its answer.
template <class Work>
auto with_ledger(const Ledger& ledger, Gate gate, const OpeningTexts& texts, Work&& work)
    -> decltype(work(std::declval<Connection&>())) {
  // The gate is checked before the database lock is taken, so a caller without access is refused
  // without waiting on the database.
  auto account = ledger.access->lock();
  if (!account) return std::unexpected(std::string(texts.account_unavailable));
  // Reading needs only a signed-in account; writing needs write access.
  auto allowed = gate == Gate::kSignedIn ? require_signed_in(**account) : require_write_access(**account);
  if (!allowed) return std::unexpected(allowed.error());
  auto connection = ledger.store->lock();
  if (!connection) return std::unexpected(std::string(texts.database_unavailable));
  // Read with both locks held: a write that passes finishes before an installation's backup,
  // which takes the same two locks.
  if (ledger.updating && ledger.updating->in_progress.load()) {
    return std::unexpected(std::string(texts.update_in_progress));
  }
  // The return type follows work's, which is why every early return above builds the same expected
  // from a std::string.
  return work(**connection);
}

// Ledger and workspace commands go through the same opening and differ only in these texts.
constexpr OpeningTexts kLedgerTexts{"Account service unavailable.", "Database unavailable. Restart Quillon.",
                                    "Update installation is in progress. Please wait."};
constexpr OpeningTexts kWorkspaceTexts{"Account unavailable.", "Database unavailable.",
                                       "Please wait for the update to finish."};

CommandReply get_snapshot(const CommandCall& call) {
  // The gate given here and to with_ledger must agree: take_ledger with kSignedIn and with_ledger
  // with kWriteAccess would check write access but skip the update check, since updating would be
  // null.
  auto ledger = take_ledger(call, Gate::kSignedIn);
  if (!ledger) return std::unexpected(ledger.error());
  auto snapshot = with_ledger(*ledger, Gate::kSignedIn, kLedgerTexts, [](Connection& connection) {
    return snapshot_json(connection);
  });
  if (!snapshot) return std::unexpected(std::move(snapshot.error()));
  return JsonText{std::move(*snapshot)};
}

CommandReply workspace_data(const CommandCall& call) {
  auto ledger = take_ledger(call, Gate::kSignedIn);
  if (!ledger) return std::unexpected(ledger.error());
  auto records = with_ledger(*ledger, Gate::kSignedIn, kWorkspaceTexts, [](Connection& connection) {
    return list_workspace_records(connection);
  });
  if (!records) return std::unexpected(std::move(records.error()));
  std::string text = "[";
  for (const auto& record : *records) {
    // A comma goes before every record after the first, since the text is longer than "[" only
    // once a record is written; e.g. two records give [r1,r2] and none give [].
    if (text.size() > 1) text += ',';
    append_json(text, record);
  }
  text += ']';
  return JsonText{std::move(text)};
}

CommandReply mutate(const CommandCall& call) {
  auto ledger = take_ledger(call, Gate::kWriteAccess);
  if (!ledger) return std::unexpected(ledger.error());
  // The mutation is parsed before any lock is taken, so malformed input is refused without
  // touching the account or the database.
  auto mutation = deserialize_mutation(call.arguments);
  if (!mutation) return std::unexpected(std::move(mutation.error()));
  auto id = with_ledger(*ledger, Gate::kWriteAccess, kLedgerTexts, [&](Connection& connection) {
    return apply_mutation(connection, std::move(*mutation));
  });
  if (!id) return std::unexpected(std::move(id.error()));
  // The new id is answered as JSON string text, quoted and escaped.
  return JsonText{json_string(*id)};
}

CommandReply workspace_save(const CommandCall& call) {
  auto ledger = take_ledger(call, Gate::kWriteAccess);
  if (!ledger) return std::unexpected(ledger.error());
  auto record = take_value(call, "record");
  if (!record) return std::unexpected(record.error());
  auto convert = take_bool(call, "convert");
  if (!convert) return std::unexpected(convert.error());
  auto id = with_ledger(*ledger, Gate::kWriteAccess, kWorkspaceTexts,
                        [&](Connection& connection) -> std::expected<std::string, std::string> {
    // Without conversion the record is saved as sent; with conversion only its string "id" is
    // used, as the quotation to convert.
    if (!*convert) return save_workspace_record(connection, **record);
    const json& body = **record;
    // For a non-object, end() stands in for "not found", so the single test below covers both
    // cases.
    const auto quote_id = body.is_object() ? body.find("id") : body.end();
    if (!body.is_object() || quote_id == body.end() || !quote_id->is_string()) {
      return std::unexpected("Choose a quotation.");
    }
    return convert_quote_to_invoice(connection, quote_id->get_ref<const std::string&>());
  });
  if (!id) return std::unexpected(std::move(id.error()));
  return JsonText{json_string(*id)};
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
  auto access = (*app)->state().get<AccessLock>();
  auto store = (*app)->state().get<Store>();
  auto services = (*app)->state().get<PlatformServices>();
  // All three are checked together and any gap is reported under the key "app".
  if (!access || !store || !services) return std::unexpected(argument_failure("app", call.name, "this state is not registered"));

  // The action may wait minutes (a Google sign-in); it runs on the blocking pool so the worker
  // threads stay free for other tasks.
  auto work = (*app)->runtime().spawn_blocking([access, store, services, action = std::move(*action), input = **input] {
    return quillon::account_action(*access, *store, action, input, services->account());
  });
  std::expected<std::string, std::string> view;
  try {
    // This handler already runs as a task and blocks here until the blocking work ends; an
    // exception from get is answered with kAccountTaskIncomplete.
    view = work.get();
  } catch (...) {
    return std::unexpected(std::string(kAccountTaskIncomplete));
  }
  if (!view) return std::unexpected(std::move(view.error()));
  return JsonText{std::move(*view)};
}

void answer(CommandCall& call, CommandReply reply) { call.responder.respond(std::move(reply)); }

// An unexpected fault inside a command (not an ordinary failure text) has already marked every
// lock it unwound through; the call itself still gets one answer, after the locks are released.
constexpr std::string_view kCommandFailed = "The command could not complete.";

// Every handler has the same signature, so one wrapper serves all of them, and catch(...) turns
// any exception into kCommandFailed.
CommandReply guarded(const CommandCall& call, CommandReply (*body)(const CommandCall&)) {
  try {
    return body(call);
  } catch (...) {
    return std::unexpected(std::string(kCommandFailed));
  }
}

void run_now(CommandCall& call, CommandReply (*body)(const CommandCall&)) { answer(call, guarded(call, body)); }

// The three commands that run as tasks: the call moves to a worker, which takes the arguments
// and answers from there.
void spawn_task(CommandCall call, CommandReply (*body)(const CommandCall&)) {
  auto app = call.app;
  // Without an application there is no runtime to spawn on, so the call is answered at once.
  if (!app) {
    answer(call, std::unexpected(argument_failure("app", call.name, "the call came from no application")));
    return;
  }
  // The lambda is mutable because answer needs the moved-in call as non-const to reach its
  // responder.
  app->runtime().spawn([call = std::move(call), body]() mutable { answer(call, guarded(call, body)); });
}

}  // namespace

// Returns true once a known name has its reply arranged; for any other name it returns false and
// the call is not answered here.
bool command_dispatch(CommandCall call) {
  const std::string_view name = call.name;
  // The comma operator runs the handler and then yields true, so each known name dispatches and
  // reports success on one line.
  if (name == "get_snapshot") return run_now(call, get_snapshot), true;
  if (name == "workspace_data") return run_now(call, workspace_data), true;
  if (name == "workspace_save") return run_now(call, workspace_save), true;
  if (name == "mutate") return run_now(call, mutate), true;
  if (name == "auth_window") return run_now(call, auth_window), true;
  if (name == "check_update") return spawn_task(std::move(call), check_update), true;
  if (name == "install_update") return spawn_task(std::move(call), install_update), true;
  if (name == "account_action") return spawn_task(std::move(call), account_action), true;
  return false;
}

bool handle_invoke(CommandCall call) { return command_dispatch(std::move(call)); }

}  // namespace quillon
