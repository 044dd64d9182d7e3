/*
 * Passes a command's reply to its sink at most once: the answered flag is swapped atomically, so
 * only the first respond reaches the sink and any later one returns false.
 */
#include "shell_api.h"

namespace quillon {

Responder::Responder(Sink sink) : shared_(std::make_shared<Shared>()) { shared_->sink = std::move(sink); }

bool Responder::respond(CommandReply reply) {
  if (!shared_) return false;
  if (shared_->answered.exchange(true)) return false;
  if (shared_->sink) shared_->sink(std::move(reply));
  return true;
}

bool Responder::answered() const { return shared_ && shared_->answered.load(); }

}  // namespace quillon
