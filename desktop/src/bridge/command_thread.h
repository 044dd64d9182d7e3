// The one thread on which the immediate commands run, one at a time in arrival order, so a long
// lock wait never freezes the window's own thread. Never touches a toolkit itself.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "shell_api.h"

namespace quillon {

// Hands the call to the command bridge; a name the bridge does not handle is answered
// "Command {} not found" with the name as sent (a long one shortened). The shell's single entry for every call.
void deliver_command(CommandCall call);

class CommandThread {
 public:
  CommandThread();
  ~CommandThread();  // serves every call already posted, then joins
  CommandThread(const CommandThread&) = delete;
  CommandThread& operator=(const CommandThread&) = delete;

  // Queues the call; it is delivered after every call posted before it has been delivered.
  void post(CommandCall call);

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<CommandCall> calls_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace quillon
