#include "lcu/util/reader_pool.hpp"

#ifdef __linux__
#include <sched.h>
#endif

#include <algorithm>
#include <thread>

#include "lcu/util/heap_trim.hpp"

namespace lcu {

ReaderPool& ReaderPool::shared() {
  // Never destroyed: its threads wait for work until the process ends, and the program leaves
  // without running static destructors under running threads.
  static ReaderPool* const pool =
      new ReaderPool(kReaderThreads, reader_spin_time(usable_hardware_threads(), kReaderThreads));
  return *pool;
}

std::size_t usable_hardware_threads() {
#ifdef __linux__
  // The threads this process may run on: fewer than the machine has under taskset or a
  // container's CPU set.
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<std::size_t>(CPU_COUNT(&set));
#endif
  return std::thread::hardware_concurrency();
}

std::chrono::microseconds reader_spin_time(std::size_t hardware_threads, std::size_t readers) {
  // While a fetch runs, the next piece or answer comes within a fraction of a millisecond to a
  // few milliseconds. A reader that sleeps in between must be woken for it, and on the virtual
  // machines we measure on, those sleeps and wake-ups slowed the requests going on meanwhile by
  // more than a tenth of the fetch. Looking for work costs a hardware thread nobody else needs,
  // and only for a few milliseconds after each job; with fewer hardware threads it would take
  // one from the requests.
  if (hardware_threads < readers + 2) return std::chrono::microseconds::zero();
  return std::chrono::milliseconds(3);
}

ReaderPool::ReaderPool(std::size_t threads, std::chrono::microseconds spin)
    : spin_(spin), threads_(std::max<std::size_t>(threads, 1)) {
  for (std::size_t i = 0; i < threads_; ++i) {
    std::thread([this] { run(); }).detach();
    ++running_;
  }
}

ReaderPool::~ReaderPool() {
  std::unique_lock lock(mutex_);
  closing_ = true;
  wake_.notify_all();
  ended_.wait(lock, [this] { return running_ == 0; });
}

void ReaderPool::post(Job job) {
  bool helpers_waiting = false;
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
    queued_.fetch_add(1, std::memory_order_relaxed);
    helpers_waiting = helpers_waiting_ != 0;
  }
  wake_.notify_one();
  if (helpers_waiting) helpers_.notify_all();
}

void ReaderPool::help_until(const std::function<bool()>& done) {
  std::unique_lock lock(mutex_);
  while (!done()) {
    if (jobs_.empty()) {
      ++helpers_waiting_;
      helpers_.wait(lock);
      --helpers_waiting_;
      continue;
    }
    run_next(lock);
  }
}

void ReaderPool::wake_helpers() {
  {
    std::lock_guard lock(mutex_);
    if (helpers_waiting_ == 0) return;
  }
  helpers_.notify_all();
}

void ReaderPool::look_for_jobs(std::chrono::steady_clock::time_point until) const {
  while (queued_.load(std::memory_order_relaxed) == 0 && std::chrono::steady_clock::now() < until) {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
  }
}

void ReaderPool::run() {
  std::unique_lock lock(mutex_);
  bool worked = false;  // since this thread last gave back the top of its arena
  const auto ready = [this] { return closing_ || !jobs_.empty(); };
  for (;;) {
    if (jobs_.empty() && !closing_ && spin_.count() > 0) {
      // Another reader may take the job this one saw: it looks on until its time is up.
      const auto until = std::chrono::steady_clock::now() + spin_;
      while (jobs_.empty() && !closing_ && std::chrono::steady_clock::now() < until) {
        lock.unlock();
        look_for_jobs(until);
        lock.lock();
      }
    }
    if (worked && !wake_.wait_for(lock, kIdleHeapTrim, ready)) {
      // The answers read here are long gone: what they took at the top of this thread's arena
      // goes back to the system instead of waiting for the next fetch.
      lock.unlock();
      trim_thread_heap();
      lock.lock();
      worked = false;
    }
    wake_.wait(lock, ready);
    if (jobs_.empty()) break;  // closing, and nothing is left to do
    run_next(lock);
    worked = true;
  }
  if (--running_ == 0) ended_.notify_all();
}

void ReaderPool::run_next(std::unique_lock<std::mutex>& lock) {
  Job job = std::move(jobs_.front());
  jobs_.pop_front();
  queued_.fetch_sub(1, std::memory_order_relaxed);
  lock.unlock();
  job();
  job = Job();  // what the job owned goes before the next one starts
  lock.lock();
}

OrderedReads::~OrderedReads() {
  std::unique_lock lock(mutex_);
  done_.wait(lock, [this] { return next_use_ == next_index_ && !using_; });
}

std::size_t OrderedReads::queue_index() {
  std::lock_guard lock(mutex_);
  return next_index_++;
}

void OrderedReads::note_failure(std::exception_ptr failure) {
  std::lock_guard lock(mutex_);
  if (!failure_) failure_ = std::move(failure);
}

void OrderedReads::complete(std::size_t index, Job step) {
  std::unique_lock lock(mutex_);
  ready_.emplace(index, std::move(step));
  if (using_) return;  // the thread running uses takes this one in its turn
  using_ = true;
  for (auto next = ready_.find(next_use_); next != ready_.end(); next = ready_.find(next_use_)) {
    Job use = std::move(next->second);
    ready_.erase(next);
    const bool run = use && !failure_;
    lock.unlock();
    if (run) {
      try {
        use();
      } catch (...) {
        note_failure(std::current_exception());
      }
    }
    use = Job();
    lock.lock();
    ++next_use_;
  }
  using_ = false;
  if (next_use_ != next_index_) return;
  done_.notify_all();
  // Once unlocked, the waiting caller may return and end this object: only the pool is touched.
  ReaderPool& pool = pool_;
  lock.unlock();
  pool.wake_helpers();
}

void OrderedReads::wait() {
  pool_.help_until([this] {
    std::lock_guard lock(mutex_);
    return next_use_ == next_index_ && !using_;
  });
  std::lock_guard lock(mutex_);
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

}  // namespace lcu
