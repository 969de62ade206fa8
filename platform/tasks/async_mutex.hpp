#pragma once
// A lock for tasks of the async runtime (task.hpp): one holder at a time, the others queued in
// arrival order as suspended tasks, not as blocked threads. When the holder lets go, the lock
// passes straight to the first waiter, which is handed back to the pool it waited on; so a
// thousand calls waiting for one lock occupy no worker and never delay other commands.
//
//   AsyncMutex cache_lock;
//   Task<Answer> body(...) {
//     AsyncMutex::Guard held = co_await cache_lock.lock();
//     ...                          // may block on the network while holding it
//   }                              // released here, however the body ends
//
// Outside a task (a test, a thread of its own) `lock_blocking()` waits the old way.
// A waiter is never cancelled; the lock is not re-entrant.
#include <condition_variable>
#include <coroutine>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

namespace lt::webview {

class TaskPool;

class AsyncMutex {
 public:
  // Holding the lock; moving passes it on, destroying (or `unlock`) releases it.
  class [[nodiscard]] Guard {
   public:
    Guard() = default;
    Guard(Guard&& other) noexcept : mutex_(std::exchange(other.mutex_, nullptr)) {}
    Guard& operator=(Guard&& other) noexcept {
      if (this != &other) {
        unlock();
        mutex_ = std::exchange(other.mutex_, nullptr);
      }
      return *this;
    }
    ~Guard() { unlock(); }
    void unlock() {
      if (auto* m = std::exchange(mutex_, nullptr)) m->release();
    }
    bool owns_lock() const noexcept { return mutex_ != nullptr; }

   private:
    friend class AsyncMutex;
    explicit Guard(AsyncMutex* mutex) : mutex_(mutex) {}
    AsyncMutex* mutex_ = nullptr;
  };

  class [[nodiscard]] LockAwaiter {
   public:
    bool await_ready() { return mutex_.try_acquire(); }
    bool await_suspend(std::coroutine_handle<> waiting) { return mutex_.enqueue(waiting); }
    Guard await_resume() noexcept { return Guard(&mutex_); }

   private:
    friend class AsyncMutex;
    explicit LockAwaiter(AsyncMutex& mutex) : mutex_(mutex) {}
    AsyncMutex& mutex_;
  };

  AsyncMutex() = default;
  AsyncMutex(const AsyncMutex&) = delete;
  AsyncMutex& operator=(const AsyncMutex&) = delete;
  // Must be free and without waiters.
  ~AsyncMutex();

  // `co_await lock()` gives a Guard once the lock is this task's.
  LockAwaiter lock() { return LockAwaiter(*this); }
  // The lock now, or nothing when it is held.
  std::optional<Guard> try_lock();
  // Blocks the calling thread until the lock is its (never inside a task: that is what
  // `lock()` is for).
  Guard lock_blocking();

  // Tasks queued for the lock at this moment.
  std::size_t waiting() const;

 private:
  struct Waiter {
    std::coroutine_handle<> handle;  // a suspended task, or null for a blocked thread
    TaskPool* pool;                  // where the task goes on; null: in the releasing thread
    bool* granted;                   // for a blocked thread: set when the lock is its
  };

  bool try_acquire();
  // True: suspended in the queue. False: the lock came free meanwhile and is the caller's.
  bool enqueue(std::coroutine_handle<> waiting);
  void release();

  mutable std::mutex mutex_;
  std::condition_variable granted_;  // for threads in lock_blocking
  bool held_ = false;
  std::deque<Waiter> waiters_;
};

}  // namespace lt::webview
