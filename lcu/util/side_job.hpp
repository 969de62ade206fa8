#pragma once
// A piece of work that goes on beside the thread that starts it.
//
// A step that nothing needs until later (the skin list, needed only once the game data is in)
// need not hold up the steps in between: start() hands it to the reader threads, and wait()
// returns once it has run. When wait() comes before any reader took it, the waiting thread
// runs it itself, so waiting never depends on a free reader: a reader thread may start and wait
// for a side job too.
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <utility>

#include "lcu/util/reader_pool.hpp"

namespace lcu {

class SideJob {
 public:
  SideJob() = default;
  SideJob(const SideJob&) = delete;
  SideJob& operator=(const SideJob&) = delete;
  // Waits for a started job (it refers to its starter's state); a failure goes unreported.
  ~SideJob();

  // At most once before each wait().
  template <class F>
  void start(F work, ReaderPool& pool = ReaderPool::shared()) {
    state_ = std::make_shared<State>();
    state_->work = Job(std::move(work));
    pool.post(Job([state = state_] { run_if_waiting(*state); }));
  }

  // Returns once the started job has run (at once when none was started); rethrows its failure.
  void wait();

 private:
  enum class Phase { Waiting, Running, Done };
  struct State {
    std::mutex mutex;
    std::condition_variable done;
    Phase phase = Phase::Waiting;
    Job work;
    std::exception_ptr failure;
  };
  // Runs the work unless another thread took it first; true when it ran here.
  static bool run_if_waiting(State& state);

  std::shared_ptr<State> state_;
};

}  // namespace lcu
