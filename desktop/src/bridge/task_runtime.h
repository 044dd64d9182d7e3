// Worker threads for command tasks and a separate blocking pool for long account work, so a
// Google sign-in waiting minutes never holds up an update check. Never runs anything on the UI thread.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace quillon {

// A pool that starts a thread whenever a job arrives and no thread is idle, up to a limit; beyond
// the limit jobs wait in arrival order. An exception escaping a job is swallowed here: whoever
// needs to see it (a future) captures it inside the job.
class ThreadPool {
 public:
  explicit ThreadPool(std::size_t max_threads);
  ~ThreadPool();  // runs what is queued, then joins every thread
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  void post(std::function<void()> job);

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> threads_;
  std::size_t max_threads_;
  std::size_t idle_ = 0;
  bool stopping_ = false;
};

class TaskRuntime {
 public:
  static constexpr std::size_t kMaxWorkers = 64;
  static constexpr std::size_t kMaxBlocking = 512;

  TaskRuntime(std::size_t max_workers = kMaxWorkers, std::size_t max_blocking = kMaxBlocking);

  // A task on the worker threads; nothing waits for it.
  void spawn(std::function<void()> task) { workers_.post(std::move(task)); }

  // Work on the blocking pool. The future holds its result, or the exception it ended with.
  template <class F>
  auto spawn_blocking(F work) -> std::future<std::invoke_result_t<F>> {
    using Result = std::invoke_result_t<F>;
    auto task = std::make_shared<std::packaged_task<Result()>>(std::move(work));
    auto future = task->get_future();
    blocking_.post([task] { (*task)(); });
    return future;
  }

 private:
  // Declared in this order so the workers (which may wait on blocking work) stop first.
  ThreadPool blocking_;
  ThreadPool workers_;
};

}  // namespace quillon
