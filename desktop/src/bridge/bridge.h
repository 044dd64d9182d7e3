// The native end of the page's eight commands: argument reading, locks, gates, the update flag
// and exactly one answer per call. Must never answer while holding a lock, nor touch a toolkit.
#pragma once

#include <atomic>

#include "shell_api.h"

namespace quillon {

// Set while an update installation runs; the bridge only reads it, right before a write.
struct UpdateState {
  std::atomic<bool> in_progress{false};
};

// The command handler registered with the shell. Answers true when the name is one of the eight
// commands (the call is then answered, or its task will answer it); false leaves the call
// unanswered for the shell, which answers "Command {} not found".
bool handle_invoke(CommandCall call);
bool command_dispatch(CommandCall call);

}  // namespace quillon
