#pragma once
// The async runtime's workers: a bounded pool of threads with a queue. Every asynchronous
// command call and every background job of the framework is a task here, never a thread of its
// own, so a burst of calls cannot exhaust the process's threads. Workers start when work waits
// and no worker is idle, up to the limit, and then stay.
//
// A task that has to wait for something other than its own input or output (a lock held by
// another call) must not hold its worker meanwhile: it waits as a suspended coroutine
// (task.hpp, async_mutex.hpp) and comes back through `resume` when it may go on.
#include <chrono>
#include <condition_variable>
#include <coroutine>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "lcu/util/result.hpp"

namespace lt::webview {

struct TaskPoolLimits {
  // The calls block on the network (60 s time-outs), so more workers than cores help, but a
  // few dozen are plenty for one page.
  std::size_t workers = 32;
  // New tasks waiting for a worker; one more is refused.
  std::size_t queued = 10'000;
};

class TaskPool {
 public:
  using Limits = TaskPoolLimits;
  // Starts a thread running `loop`, or says why it cannot. Tests pass one that fails.
  using ThreadStarter = std::function<lcu::Result<std::thread, std::string>(std::function<void()> loop)>;

  explicit TaskPool(Limits limits = {}, ThreadStarter starter = {});
  // Refuses new tasks, lets the queued ones run, and joins the workers.
  ~TaskPool();
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;

  // Queues a new task. Fails, without running or keeping `work`, when the queue is full or no
  // worker exists and none can be started; the text says which. Never throws.
  lcu::Result<void, std::string> start(std::function<void()> work);

  // Continues a task that was already started (a coroutine that may go on). Never refused: the
  // task was admitted once and a worker exists since then.
  void resume(std::coroutine_handle<> handle);

  // Worker threads started so far.
  std::size_t threads() const;

  // The process's runtime, created on first use and never destroyed (tasks are cut off when the
  // process ends).
  static TaskPool& shared();
  // The pool whose worker runs the caller, or null on any other thread.
  static TaskPool* current() noexcept;

 private:
  // Under mutex_: starts a worker when queued work outnumbers the idle workers. False when none
  // could be started; `why` then holds the reason.
  bool grow_locked(std::string& why);
  void worker_loop();

  const Limits limits_;
  const ThreadStarter starter_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  std::vector<std::thread> workers_;
  std::size_t idle_ = 0;
  std::chrono::steady_clock::time_point last_work_;  // when a task last started or ended
  bool stopping_ = false;
};

}  // namespace lt::webview
