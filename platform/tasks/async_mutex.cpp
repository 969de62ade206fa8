/*
 * Keeps AsyncMutex's whole state under one std::mutex: held_ plus a first-come queue whose waiters
 * are either suspended coroutines or threads blocked in lock_blocking. Taking the lock sets held_
 * only when it is free. Releasing it hands the lock to the front waiter without clearing held_.
 */
#include "platform/tasks/async_mutex.hpp"

#include "lcu/util/fatal.hpp"
#include "platform/tasks/task_pool.hpp"

namespace lt::webview {

AsyncMutex::~AsyncMutex() {
  std::lock_guard lock(mutex_);
  LT_EXPECT(!held_ && waiters_.empty(), "an AsyncMutex was destroyed while held");
}

bool AsyncMutex::try_acquire() {
  std::lock_guard lock(mutex_);
  if (held_) return false;
  held_ = true;
  return true;
}

// held_ is checked again because the lock may have been released between await_ready and
// await_suspend; returning false resumes the caller at once as the owner.
bool AsyncMutex::enqueue(std::coroutine_handle<> waiting) {
  std::lock_guard lock(mutex_);
  if (!held_) {
    held_ = true;
    return false;
  }
  // The pool is null off a pool worker, so the task then resumes on the releasing thread.
  waiters_.push_back({waiting, TaskPool::current(), nullptr});
  return true;
}

std::optional<AsyncMutex::Guard> AsyncMutex::try_lock() {
  if (!try_acquire()) return std::nullopt;
  return Guard(this);
}

AsyncMutex::Guard AsyncMutex::lock_blocking() {
  std::unique_lock lock(mutex_);
  if (!held_) {
    held_ = true;
    return Guard(this);
  }
  bool granted = false;
  waiters_.push_back({nullptr, nullptr, &granted});
  granted_.wait(lock, [&] { return granted; });
  return Guard(this);
}

std::size_t AsyncMutex::waiting() const {
  std::lock_guard lock(mutex_);
  return waiters_.size();
}

void AsyncMutex::release() {
  Waiter next{};
  {
    std::lock_guard lock(mutex_);
    if (waiters_.empty()) {
      held_ = false;
      return;
    }
    // The lock passes on without ever being free: nobody can slip in before the first waiter.
    next = waiters_.front();
    waiters_.pop_front();
    if (next.granted) {
      *next.granted = true;
      granted_.notify_all();
      return;
    }
  }
  // Resuming after mutex_ is released matters: the resumed task may release this same lock, and
  // std::mutex cannot be locked again by the thread that holds it.
  if (next.pool)
    next.pool->resume(next.handle);
  else
    next.handle.resume();
}

}  // namespace lt::webview
