#include "lcu/util/side_job.hpp"

namespace lcu {

SideJob::~SideJob() {
  try {
    wait();
  } catch (...) {
    // Whoever started the job stopped caring for its result.
  }
}

bool SideJob::run_if_waiting(State& state) {
  {
    std::lock_guard lock(state.mutex);
    if (state.phase != Phase::Waiting) return false;
    state.phase = Phase::Running;
  }
  std::exception_ptr failure;
  try {
    state.work();
  } catch (...) {
    failure = std::current_exception();
  }
  // What the work captured goes before the waiter hears of it.
  state.work = Job();
  {
    std::lock_guard lock(state.mutex);
    state.failure = failure;
    state.phase = Phase::Done;
  }
  state.done.notify_all();
  return true;
}

void SideJob::wait() {
  if (!state_) return;
  const std::shared_ptr<State> state = std::move(state_);
  if (!run_if_waiting(*state)) {
    std::unique_lock lock(state->mutex);
    state->done.wait(lock, [&state] { return state->phase == Phase::Done; });
  }
  if (state->failure) std::rethrow_exception(state->failure);
}

}  // namespace lcu
