// The bodies of check_update and install_update as the bridge runs them on a worker thread: their
// shared state from the registry, their answers as command replies. Never holds a lock while the
// network is used, and never answers after a started installer has ended the process.
#pragma once

#include <filesystem>
#include <memory>
#include <string_view>

#include "common/http_client.h"
#include "shell_api.h"

namespace quillon {

// Registers the program's update services on `http`, with backups under `data_folder`. A value
// registered earlier stays in place (tests register their own first).
void register_update_services(App& app, std::shared_ptr<HttpClient> http, const std::filesystem::path& data_folder);

// `command` names the call in the shell's failure for state that was never registered.
CommandReply check_update_command(App& app, std::string_view command);
CommandReply install_update_command(App& app, std::string_view command, std::string_view version);

}  // namespace quillon
