// The task pool: bounded workers whatever the load, every admitted task runs, and a task that
// cannot be admitted is refused with a reason instead of ending the process.
#include "platform/tasks/task_pool.hpp"
#include "testsupport/arena_give_back.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace lt::webview {
namespace {

// Holds tasks until the test opens it.
struct Gate {
  std::mutex mutex;
  std::condition_variable cv;
  bool open = false;
  int waiting = 0;
  void wait() {
    std::unique_lock lock(mutex);
    ++waiting;
    cv.notify_all();
    cv.wait(lock, [&] { return open; });
  }
  void release() {
    std::lock_guard lock(mutex);
    open = true;
    cv.notify_all();
  }
  bool wait_for_waiting(int n) {
    std::unique_lock lock(mutex);
    return cv.wait_for(lock, std::chrono::seconds(30), [&] { return waiting >= n; });
  }
};

// Counts finished tasks and lets the test wait for a number of them.
struct Done {
  std::mutex mutex;
  std::condition_variable cv;
  int count = 0;
  void one() {
    std::lock_guard lock(mutex);
    ++count;
    cv.notify_all();
  }
  bool wait_for(int n) {
    std::unique_lock lock(mutex);
    return cv.wait_for(lock, std::chrono::seconds(30), [&] { return count >= n; });
  }
};

TEST(TaskPool, ABurstOfBlockingTasksNeverStartsMoreThanTheWorkerLimit) {
  Gate gate;
  Done done;
  std::mutex ids_mutex;
  std::set<std::thread::id> ids;
  TaskPool pool({.workers = 4, .queued = 1000});  // first to go: its workers are joined
  for (int i = 0; i < 300; ++i) {
    ASSERT_TRUE(pool.start([&] {
      {
        std::lock_guard lock(ids_mutex);
        ids.insert(std::this_thread::get_id());
      }
      gate.wait();
      done.one();
    }));
  }
  ASSERT_TRUE(gate.wait_for_waiting(4));
  EXPECT_EQ(pool.threads(), 4u);
  gate.release();
  ASSERT_TRUE(done.wait_for(300));
  EXPECT_EQ(pool.threads(), 4u);
  EXPECT_EQ(ids.size(), 4u);
}

TEST(TaskPool, AFullQueueRefusesTheNextTaskAndKeepsTheOthers) {
  Gate gate;
  Done done;
  TaskPool pool({.workers = 1, .queued = 2});
  ASSERT_TRUE(pool.start([&] {
    gate.wait();
    done.one();
  }));
  ASSERT_TRUE(gate.wait_for_waiting(1));  // the only worker is busy
  ASSERT_TRUE(pool.start([&] { done.one(); }));
  ASSERT_TRUE(pool.start([&] { done.one(); }));
  bool ran = false;
  auto refused = pool.start([&] { ran = true; });
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "too many calls are waiting (2)");
  gate.release();
  ASSERT_TRUE(done.wait_for(3));
  EXPECT_FALSE(ran);
  // Room again once the queue has drained.
  EXPECT_TRUE(pool.start([&] { done.one(); }));
  EXPECT_TRUE(done.wait_for(4));
}

TEST(TaskPool, ThreadsThatCannotStartRefuseOnlyWhenNoWorkerExists) {
  std::atomic<int> allowed = 0;  // starts that succeed before the system refuses
  TaskPool::ThreadStarter starter = [&](std::function<void()> loop) -> lcu::Result<std::thread, std::string> {
    if (allowed.fetch_sub(1) <= 0) return lcu::fail(std::string("Resource temporarily unavailable"));
    return std::thread(std::move(loop));
  };
  {
    TaskPool none({.workers = 4, .queued = 10}, starter);
    bool ran = false;
    auto refused = none.start([&] { ran = true; });
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "no worker thread could be started (Resource temporarily unavailable)");
    EXPECT_FALSE(ran);
  }
  // With one worker running, further tasks wait for it instead.
  allowed = 1;
  Done done;
  TaskPool one({.workers = 4, .queued = 100}, starter);
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(one.start([&] { done.one(); }));
  EXPECT_TRUE(done.wait_for(10));
  EXPECT_EQ(one.threads(), 1u);
}

TEST(TaskPool, WorkersKnowTheirPool) {
  std::atomic<TaskPool*> seen = nullptr;
  Done done;
  TaskPool pool({.workers = 1, .queued = 10});
  EXPECT_EQ(TaskPool::current(), nullptr);
  ASSERT_TRUE(pool.start([&] {
    seen = TaskPool::current();
    done.one();
  }));
  ASSERT_TRUE(done.wait_for(1));
  EXPECT_EQ(seen.load(), &pool);
}

TEST(TaskPool, AWorkerGivesBackWhatItsTaskFreedOnceItHasNoMoreWork) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizer's allocator keeps its own books";
#endif
  // A call that builds a collection and drops it again.
  testsupport::raise_arena_trim_threshold();
  TaskPool pool;
  std::promise<std::size_t> built;
  ASSERT_TRUE(pool.start([&built] { built.set_value(testsupport::take_and_free_small_blocks()); }));
  auto done = built.get_future();
  ASSERT_EQ(done.wait_for(std::chrono::minutes(2)), std::future_status::ready);
  EXPECT_TRUE(testsupport::arena_given_back(done.get()));
}

}  // namespace
}  // namespace lt::webview
