// A mutual-exclusion lock around one value that is poisoned for good when a holder ends by an exception.
// It must never hand the value to a taker once poisoned: later takers are told, and answer their own text.
#pragma once

#include <atomic>
#include <exception>
#include <expected>
#include <mutex>
#include <utility>

namespace quillon {

// What lock() answers once an earlier holder failed while holding the lock.
struct LockPoisoned {};

// The flag half, kept out of the template so the rule lives in one place.
class PoisonFlag {
 public:
  bool is_set() const noexcept;
  void set() noexcept;

 private:
  std::atomic<bool> set_{false};
};

template <class T>
class PoisonLock {
 public:
  class Guard {
   public:
    Guard(Guard&& other) noexcept
        : owner_(std::exchange(other.owner_, nullptr)),
          lock_(std::move(other.lock_)),
          uncaught_at_entry_(other.uncaught_at_entry_) {}
    Guard& operator=(Guard&&) = delete;
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

    // An exception that unwinds through the holder marks the value as possibly half-changed.
    ~Guard() {
      if (owner_ != nullptr && std::uncaught_exceptions() > uncaught_at_entry_) {
        owner_->flag_.set();
      }
    }

    T& operator*() const noexcept { return owner_->value_; }
    T* operator->() const noexcept { return &owner_->value_; }
    T& get() const noexcept { return owner_->value_; }

   private:
    friend class PoisonLock;
    Guard(PoisonLock* owner, std::unique_lock<std::mutex> lock)
        : owner_(owner), lock_(std::move(lock)), uncaught_at_entry_(std::uncaught_exceptions()) {}

    PoisonLock* owner_;
    std::unique_lock<std::mutex> lock_;
    int uncaught_at_entry_;
  };

  template <class... Args>
  explicit PoisonLock(Args&&... args) : value_(std::forward<Args>(args)...) {}

  PoisonLock(const PoisonLock&) = delete;
  PoisonLock& operator=(const PoisonLock&) = delete;

  // Waits for the lock; answers the guard, or LockPoisoned (the lock is then not held).
  std::expected<Guard, LockPoisoned> lock() {
    std::unique_lock<std::mutex> held(mutex_);
    if (flag_.is_set()) {
      return std::unexpected(LockPoisoned{});
    }
    return Guard(this, std::move(held));
  }

  bool is_poisoned() const noexcept { return flag_.is_set(); }

  // Test hook: behave as if a holder had ended by an exception.
  void poison_for_testing() noexcept { flag_.set(); }

 private:
  std::mutex mutex_;
  PoisonFlag flag_;
  T value_;
};

}  // namespace quillon
