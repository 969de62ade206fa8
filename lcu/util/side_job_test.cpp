/*
 * Runs SideJob on a one-thread ReaderPool, either free so a reader takes the job or held by
 * BusyPool so only the waiter can run it, and checks where the job ran, that it ran once, and how
 * failures reach wait() or are dropped by the destructor.
 */
#include "lcu/util/side_job.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

namespace lcu {
namespace {

// Holds the pool's only thread until released, so that nothing posted meanwhile runs there.
class BusyPool {
 public:
  BusyPool() {
    std::promise<void> holding;
    // The job gets its own copy of the shared future, so the pool's thread blocks on it until
    // release() sets the promise.
    pool.post(Job([&holding, released = released_] {
      holding.set_value();
      released.wait();
    }));
    // Returns only once the single thread is inside that job, so every later post queues behind
    // it.
    holding.get_future().wait();
  }
  ~BusyPool() { release(); }
  void release() {
    // The flag lets release() run twice, from a test and then from the destructor, though a
    // promise can be set only once.
    if (!released_flag_) release_.set_value();
    released_flag_ = true;
  }

  ReaderPool pool{1};

 private:
  std::promise<void> release_;
  std::shared_future<void> released_ = release_.get_future().share();
  bool released_flag_ = false;
};

TEST(SideJob, RunsOnAReaderThreadAndWaitReturnsOnceItHasEnded) {
  ReaderPool pool(1);
  std::promise<void> started;
  std::thread::id ran_on;
  std::atomic<bool> ended{false};
  SideJob job;
  job.start(
      [&] {
        started.set_value();
        ran_on = std::this_thread::get_id();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ended = true;
      },
      pool);
  // Once started is set the reader has taken the job, so wait() must block on the condition
  // variable, not run it; the sleep keeps the job running meanwhile.
  started.get_future().wait();
  job.wait();
  EXPECT_TRUE(ended);
  EXPECT_NE(ran_on, std::this_thread::get_id());
}

TEST(SideJob, TheWaiterRunsTheJobWhenNoReaderTookItYet) {
  BusyPool busy;
  std::thread::id ran_on;
  int runs = 0;
  SideJob job;
  job.start(
      [&] {
        ran_on = std::this_thread::get_id();
        ++runs;
      },
      busy.pool);
  // The pool's thread is still held, so the job is still Waiting and wait() runs it on this
  // thread.
  job.wait();
  EXPECT_EQ(ran_on, std::this_thread::get_id());
  // The queued copy finds the job done and leaves it.
  busy.release();
  std::promise<void> drained;
  busy.pool.post(Job([&drained] { drained.set_value(); }));
  drained.get_future().wait();
  EXPECT_EQ(runs, 1);
}

TEST(SideJob, AFailureReachesTheWaiterWhereverTheJobRan) {
  for (const bool here : {false, true}) {
    SCOPED_TRACE(here ? "run by the waiter" : "run by a reader");
    BusyPool busy;
    // Released, the reader takes the job; held, it stays queued for the waiter.
    if (!here) busy.release();
    std::promise<void> ran;
    auto ran_future = ran.get_future();
    SideJob job;
    job.start(
        [&ran] {
          ran.set_value();
          throw std::runtime_error("no skins");
        },
        busy.pool);
    // The reader has taken the job before wait(), so the failure arrives through the stored
    // exception_ptr.
    if (!here) ran_future.wait();
    EXPECT_THROW(job.wait(), std::runtime_error);
    // The failure is reported once; a second wait has nothing to wait for.
    EXPECT_NO_THROW(job.wait());
  }
}

TEST(SideJob, TheDestructorWaitsForTheJobAndKeepsItsFailureToItself) {
  ReaderPool pool(1);
  std::atomic<bool> ended{false};
  {
    std::promise<void> started;
    SideJob job;
    job.start(
        [&] {
          started.set_value();
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
          ended = true;
          throw std::runtime_error("nobody asks");
        },
        pool);
    // The job is still running when the scope ends, so ~SideJob blocks until it ends and drops its
    // exception.
    started.get_future().wait();
  }
  EXPECT_TRUE(ended);
}

TEST(SideJob, WaitWithoutAStartedJobReturnsAtOnce) {
  SideJob job;
  EXPECT_NO_THROW(job.wait());
}

}  // namespace
}  // namespace lcu
