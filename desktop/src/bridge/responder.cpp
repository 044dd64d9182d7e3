// The answer side of a command call: one answer per call, whichever thread gives it, and its envelope.
#include "shell_api.h"

#include "common/json.h"

namespace quillon {

Responder::Responder(Sink sink) : shared_(std::make_shared<Shared>()) { shared_->sink = std::move(sink); }

bool Responder::respond(CommandReply reply) {
  if (!shared_) return false;
  if (shared_->answered.exchange(true)) return false;
  if (shared_->sink) shared_->sink(std::move(reply));
  return true;
}

std::string reply_envelope(const CommandReply& reply) {
  if (reply) return "{\"ok\":" + reply->text + "}";
  std::string envelope = "{\"err\":";
  append_json_string(envelope, reply.error());
  envelope += '}';
  return envelope;
}

bool Responder::answered() const { return shared_ && shared_->answered.load(); }

}  // namespace quillon
