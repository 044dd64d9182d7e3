/*
 * Delivers posted calls one at a time, in order, on a single thread, turning an exception or an
 * unhandled name into a rejection.
 */
#include "command_thread.h"

#include "bridge.h"
#include "common/text.h"

namespace quillon {

void deliver_command(CommandCall call) {
  // Kept before the call is moved away; copies share one answer, so a rejection after the bridge
  // has already answered is dropped.
  auto responder = call.responder;
  auto name = call.name;
  bool handled = false;
  try {
    handled = handle_invoke(std::move(call));
  } catch (const std::exception& error) {
    responder.reject(error.what());
    return;
  } catch (...) {
    responder.reject("Command failed.");
    return;
  }
  if (!handled) responder.reject("Command " + shorten_echoed_value(name) + " not found");
}

CommandThread::CommandThread() : thread_([this] { run(); }) {}

CommandThread::~CommandThread() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void CommandThread::post(CommandCall call) {
  {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
  }
  wake_.notify_one();
}

void CommandThread::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !calls_.empty(); });
    // The queue is empty here only when stopping, so calls posted earlier are still served.
    if (calls_.empty()) return;
    auto call = std::move(calls_.front());
    calls_.pop_front();
    // Unlocked so that posts can queue during delivery.
    lock.unlock();
    deliver_command(std::move(call));
    lock.lock();
  }
}

}  // namespace quillon
