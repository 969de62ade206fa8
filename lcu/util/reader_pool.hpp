#pragma once
// Reading large answers (parsing and converting them) off the threads that request them.
//
// ReaderPool is a few threads started once for the whole process; their number never changes,
// however many fetches run. OrderedReads queues one fetch's readings there and hands their
// results back in the order the answers came, one at a time, so the code that takes them needs
// no locking of its own and sees them as if it had read each answer itself.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

namespace lcu {

// A job that runs once and may own what it captures (move-only).
class Job {
 public:
  Job() = default;
  template <class F>
  requires(!std::is_same_v<std::remove_cvref_t<F>, Job>) explicit Job(F f)
      : body_(std::make_unique<Body<F>>(std::move(f))) {}

  explicit operator bool() const { return body_ != nullptr; }
  void operator()() { body_->run(); }

 private:
  struct Base {
    virtual ~Base() = default;
    virtual void run() = 0;
  };
  template <class F>
  struct Body final : Base {
    explicit Body(F f) : f(std::move(f)) {}
    void run() override { f(); }
    F f;
  };
  std::unique_ptr<Base> body_;
};

// The hardware threads this process may run on (0 when unknown).
std::size_t usable_hardware_threads();
// How many reader threads the process has, however many hardware threads it may use. Two keep
// up with the answers as they arrive. More only slowed the fetch where the hardware threads
// allowed them: on eight, a fetch after the client sat idle took 1.27-1.46 times the bare
// transfer of its requests with three or four readers, against 1.17-1.21 with two, and neither
// a fetch right after another nor the reading of answers already in memory went faster.
inline constexpr std::size_t kReaderThreads = 2;
// How long an idle reader thread keeps looking for the next job before it sleeps: a while when
// the readers and the two request threads each have a hardware thread, else not at all.
std::chrono::microseconds reader_spin_time(std::size_t hardware_threads, std::size_t readers);

// The process's reader threads (kReaderThreads). They live until the process ends. A job must
// not wait for another job (they may share a thread) and must not throw.
class ReaderPool {
 public:
  static ReaderPool& shared();

  // An idle thread looks for a job for `spin` before it sleeps.
  explicit ReaderPool(std::size_t threads, std::chrono::microseconds spin = std::chrono::microseconds::zero());
  ReaderPool(const ReaderPool&) = delete;
  ReaderPool& operator=(const ReaderPool&) = delete;
  // Only for pools that are not shared: finishes the queued jobs, then ends the threads.
  ~ReaderPool();

  void post(Job job);
  std::size_t threads() const { return threads_; }
  // Whether an idle thread looks for a job a while before it sleeps.
  bool looks_for_work() const { return spin_.count() > 0; }

  // Runs queued jobs on the calling thread until done() holds, and sleeps while none is queued:
  // a thread that waits for readings lends a hand instead of idling while they queue. done() is
  // asked with the pool locked; whoever makes it hold calls wake_helpers() afterwards.
  void help_until(const std::function<bool()>& done);
  void wake_helpers();

 private:
  void run();
  // Returns when a job is queued or at `until`, whichever comes first.
  void look_for_jobs(std::chrono::steady_clock::time_point until) const;
  // Runs the first queued job with the pool unlocked; `lock` holds the pool before and after.
  void run_next(std::unique_lock<std::mutex>& lock);

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  std::atomic<std::size_t> queued_{0};  // jobs_.size(), for looking without the lock
  const std::chrono::microseconds spin_;
  std::condition_variable helpers_;
  std::size_t helpers_waiting_ = 0;
  bool closing_ = false;
  std::size_t threads_;
  std::size_t running_ = 0;  // threads not yet ended
  std::condition_variable ended_;
};

// Destroys `value` on a reader thread. A large tree of records (a collection, a builder's
// tables) takes milliseconds to free; whoever waits for the answer made from it need not wait
// for that too.
template <class T>
void free_on_reader_thread(T value) {
  ReaderPool::shared().post(Job([spent = std::move(value)] {}));
}

// One caller's readings: add(read, use) runs read() on the pool at once and use(result) after
// the use of every reading added before it, never two uses at the same time. An exception of a
// read or a use drops the uses still to come and reaches the caller from wait().
//
// Call add and wait from one thread, never from a reader thread.
class OrderedReads {
 public:
  explicit OrderedReads(ReaderPool& pool = ReaderPool::shared()) : pool_(pool) {}
  OrderedReads(const OrderedReads&) = delete;
  OrderedReads& operator=(const OrderedReads&) = delete;
  // Waits for the readings still running (they refer to the caller's state).
  ~OrderedReads();

  template <class Read, class Use>
  void add(Read read, Use use) {
    const std::size_t index = queue_index();
    pool_.post(Job([this, index, read = std::move(read), use = std::move(use)]() mutable {
      Job step;
      try {
        step = Job([use = std::move(use), result = read()]() mutable { use(result); });
      } catch (...) {
        // Fails in its turn, so the uses before it still run.
        step = Job([failure = std::current_exception()] { std::rethrow_exception(failure); });
      }
      complete(index, std::move(step));
    }));
  }

  // Until every use has run, reading (and using) on this thread what is still queued meanwhile;
  // rethrows the first failure.
  void wait();

 private:
  std::size_t queue_index();
  void complete(std::size_t index, Job step);
  void note_failure(std::exception_ptr failure);

  ReaderPool& pool_;

  std::mutex mutex_;
  std::size_t next_index_ = 0;  // of the next reading added
  std::condition_variable done_;
  std::map<std::size_t, Job> ready_;  // finished readings waiting for their turn
  std::size_t next_use_ = 0;
  bool using_ = false;  // a thread is running uses
  std::exception_ptr failure_;
};

}  // namespace lcu
