#include "platform/tasks/task_pool.hpp"

#include <exception>
#include <system_error>
#include <utility>

#include "lcu/util/fatal.hpp"
#include "lcu/util/heap_trim.hpp"

namespace lt::webview {

namespace {

thread_local TaskPool* current_pool = nullptr;

lcu::Result<std::thread, std::string> start_system_thread(std::function<void()> loop) {
  try {
    return std::thread(std::move(loop));
  } catch (const std::system_error& e) {
    return lcu::fail(std::string(e.what()));
  }
}

// A task's failure to catch its own exception is a fault of the program.
void run_guarded(std::function<void()>& work) noexcept {
  try {
    work();
  } catch (const std::exception& e) {
    lcu::fatal(std::string("fatal: exception escaped a task: ") + e.what());
  } catch (...) {
    lcu::fatal("fatal: exception escaped a task");
  }
}

}  // namespace

TaskPool::TaskPool(Limits limits, ThreadStarter starter)
    : limits_(limits), starter_(starter ? std::move(starter) : ThreadStarter(&start_system_thread)) {
  LT_EXPECT(limits_.workers > 0, "a task pool needs at least one worker");
}

TaskPool::~TaskPool() {
  std::vector<std::thread> workers;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    workers.swap(workers_);
  }
  wake_.notify_all();
  for (auto& w : workers) w.join();
}

bool TaskPool::grow_locked(std::string& why) {
  if (stopping_ || queue_.size() <= idle_ || workers_.size() >= limits_.workers) return true;
  auto thread = starter_([this] { worker_loop(); });
  if (!thread) {
    why = std::move(thread.error());
    return false;
  }
  workers_.push_back(std::move(*thread));
  return true;
}

lcu::Result<void, std::string> TaskPool::start(std::function<void()> work) {
  std::function<void()> refused;  // dropped after the lock is released
  std::string why;
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return lcu::fail(std::string("the task pool is stopping"));
    if (queue_.size() >= limits_.queued)
      return lcu::fail("too many calls are waiting (" + std::to_string(limits_.queued) + ")");
    queue_.push_back(std::move(work));
    if (!grow_locked(why) && workers_.empty()) {
      refused = std::move(queue_.back());
      queue_.pop_back();
    }
  }
  if (refused) return lcu::fail("no worker thread could be started (" + why + ")");
  wake_.notify_one();
  return {};
}

void TaskPool::resume(std::coroutine_handle<> handle) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back([handle] { handle.resume(); });
    std::string ignored;  // the workers that exist take it in turn
    (void)grow_locked(ignored);
  }
  wake_.notify_one();
}

std::size_t TaskPool::threads() const {
  std::lock_guard lock(mutex_);
  return workers_.size();
}

TaskPool& TaskPool::shared() {
  // Never destroyed: at the end of the process its workers may still be inside a call.
  static TaskPool* pool = new TaskPool();
  return *pool;
}

TaskPool* TaskPool::current() noexcept { return current_pool; }

void TaskPool::worker_loop() {
  current_pool = this;
  std::unique_lock lock(mutex_);
  bool worked = false;  // since this worker last gave back the top of its arena
  const auto ready = [this] { return stopping_ || !queue_.empty(); };
  for (;;) {
    ++idle_;
    // A call's work (a collection fetched, built and written: tens of MiB) is done: what it took
    // at the top of this worker's arena goes back to the system once the whole pool has been
    // quiet a while. Calls that follow one another on other workers keep it for the next one,
    // and no trim meets them.
    while (worked && !ready()) {
      if (wake_.wait_until(lock, last_work_ + lcu::kIdleHeapTrim, ready)) break;
      if (std::chrono::steady_clock::now() < last_work_ + lcu::kIdleHeapTrim) continue;
      lock.unlock();
      lcu::trim_thread_heap();
      lock.lock();
      worked = false;
    }
    wake_.wait(lock, ready);
    --idle_;
    if (queue_.empty()) return;  // stopping, and nothing is left to run
    std::function<void()> work = std::move(queue_.front());
    queue_.pop_front();
    last_work_ = std::chrono::steady_clock::now();
    lock.unlock();
    run_guarded(work);
    work = nullptr;  // whatever the task still owned goes before the lock is taken again
    worked = true;
    lock.lock();
    last_work_ = std::chrono::steady_clock::now();
  }
}

}  // namespace lt::webview
