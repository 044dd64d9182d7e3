/*
 * Runs the two update commands on state looked up in the app registry, answering a named failure
 * when a piece is missing, and registers the update services at start-up.
 */
#include "update_commands.h"

#include <expected>
#include <string>

#include "account/access_store.h"
#include "bridge.h"
#include "common/json.h"
#include "database/store.h"
#include "updates/updates.h"

namespace quillon {
namespace {

// Fetches the registered T; when it is absent, the failure names `key` and `command` through
// invalid_args_message.
template <class T>
std::expected<std::shared_ptr<T>, std::string> registered(App& app, std::string_view key, std::string_view command) {
  auto value = app.state().get<T>();
  if (!value) return std::unexpected(invalid_args_message(key, command, "this state is not registered"));
  return value;
}

}  // namespace

void register_update_services(App& app, std::shared_ptr<HttpClient> http, const std::filesystem::path& data_folder) {
  // manage refuses a second registration, so update services registered before this call stay in
  // place.
  app.state().manage(std::make_shared<UpdateServices>(program_update_services(std::move(http), data_folder)));
}

CommandReply check_update_command(App& app, std::string_view command) {
  // Lookups run in order and the first missing piece answers; a failed check passes its own
  // message through unchanged.
  auto access = registered<AccessLock>(app, "access", command);
  if (!access) return std::unexpected(access.error());
  auto services = registered<UpdateServices>(app, "app", command);
  if (!services) return std::unexpected(services.error());
  auto info = check_update(**access, **services);
  if (!info) return std::unexpected(std::move(info.error()));
  return JsonText{update_info_json(*info)};
}

CommandReply install_update_command(App& app, std::string_view command, std::string_view version) {
  auto access = registered<AccessLock>(app, "access", command);
  if (!access) return std::unexpected(access.error());
  auto store = registered<Store>(app, "state", command);
  if (!store) return std::unexpected(store.error());
  auto updating = registered<UpdateState>(app, "updating", command);
  if (!updating) return std::unexpected(updating.error());
  auto services = registered<UpdateServices>(app, "app", command);
  if (!services) return std::unexpected(services.error());
  // The in-progress flag goes by reference to install_update; success answers the JSON null.
  auto installed = install_update(**access, **store, (*updating)->in_progress, **services, version);
  if (!installed) return std::unexpected(std::move(installed.error()));
  return JsonText{"null"};
}

}  // namespace quillon
