// The tasks' lock: waiting tasks hold no worker, the lock passes to waiters in arrival order
// without a gap a newcomer could use, and threads outside the pool can share it.
#include "platform/tasks/async_mutex.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "platform/tasks/task.hpp"
#include "platform/tasks/task_pool.hpp"

namespace lt::webview {
namespace {

struct Flag {
  std::mutex mutex;
  std::condition_variable cv;
  bool set = false;
  void raise() {
    std::lock_guard lock(mutex);
    set = true;
    cv.notify_all();
  }
  bool wait() {
    std::unique_lock lock(mutex);
    return cv.wait_for(lock, std::chrono::seconds(30), [&] { return set; });
  }
};

// The order in which tasks held the lock.
struct Order {
  std::mutex mutex;
  std::condition_variable cv;
  std::vector<int> seen;
  void add(int i) {
    std::lock_guard lock(mutex);
    seen.push_back(i);
    cv.notify_all();
  }
  bool wait_for(size_t n) {
    std::unique_lock lock(mutex);
    return cv.wait_for(lock, std::chrono::seconds(30), [&] { return seen.size() >= n; });
  }
};

Task<int> hold_until(AsyncMutex& mutex, Flag& holding, Flag& release) {
  auto held = co_await mutex.lock();
  holding.raise();
  release.wait();  // blocks its worker, as a network call under the lock would
  co_return 0;
}

Task<int> take_in_turn(AsyncMutex& mutex, Order& order, int i) {
  auto held = co_await mutex.lock();
  order.add(i);
  co_return i;
}

bool wait_until(const std::function<bool()>& done) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

TEST(AsyncMutex, WaitingTasksHoldNoWorkerAndGetTheLockInArrivalOrder) {
  AsyncMutex mutex;
  Flag holding, release, other;
  Order order;
  TaskPool pool({.workers = 2, .queued = 1000});  // first to go: its workers are joined
  ASSERT_TRUE(pool.start([&] { run_detached(hold_until(mutex, holding, release), [](int) {}); }));
  ASSERT_TRUE(holding.wait());

  constexpr int kWaiters = 200;
  for (int i = 0; i < kWaiters; ++i)
    ASSERT_TRUE(pool.start([&, i] { run_detached(take_in_turn(mutex, order, i), [](int) {}); }));
  ASSERT_TRUE(wait_until([&] { return mutex.waiting() == kWaiters; }));

  // Two hundred calls wait, one worker is blocked by the holder, and other work still runs.
  ASSERT_TRUE(pool.start([&] { other.raise(); }));
  EXPECT_TRUE(other.wait());
  EXPECT_EQ(pool.threads(), 2u);

  release.raise();
  ASSERT_TRUE(order.wait_for(kWaiters));
  std::vector<int> expected;
  for (int i = 0; i < kWaiters; ++i) expected.push_back(i);
  EXPECT_EQ(order.seen, expected);
  EXPECT_TRUE(wait_until([&] { return mutex.try_lock().has_value(); }));
}

TEST(AsyncMutex, TheLockPassesToTheFirstWaiterWithoutAGap) {
  AsyncMutex mutex;
  Flag holding, release;
  TaskPool pool({.workers = 1, .queued = 10});
  AsyncMutex::Guard mine = mutex.lock_blocking();
  EXPECT_FALSE(mutex.try_lock().has_value());

  ASSERT_TRUE(pool.start([&] { run_detached(hold_until(mutex, holding, release), [](int) {}); }));
  ASSERT_TRUE(wait_until([&] { return mutex.waiting() == 1; }));
  mine.unlock();
  // The waiter owns the lock from the moment it was let go, whether or not it has run yet.
  EXPECT_FALSE(mutex.try_lock().has_value());
  EXPECT_TRUE(holding.wait());
  release.raise();
  EXPECT_TRUE(wait_until([&] { return mutex.try_lock().has_value(); }));
}

TEST(AsyncMutex, ThreadsOutsideThePoolQueueWithTheTasks) {
  AsyncMutex mutex;
  Flag holding, release, got;
  Order order;
  TaskPool pool({.workers = 2, .queued = 10});
  ASSERT_TRUE(pool.start([&] { run_detached(hold_until(mutex, holding, release), [](int) {}); }));
  ASSERT_TRUE(holding.wait());

  std::thread blocked([&] {
    AsyncMutex::Guard held = mutex.lock_blocking();
    got.raise();
  });
  ASSERT_TRUE(wait_until([&] { return mutex.waiting() == 1; }));
  ASSERT_TRUE(pool.start([&] { run_detached(take_in_turn(mutex, order, 2), [](int) {}); }));
  ASSERT_TRUE(wait_until([&] { return mutex.waiting() == 2; }));

  release.raise();
  EXPECT_TRUE(got.wait());
  blocked.join();
  ASSERT_TRUE(order.wait_for(1));
  EXPECT_TRUE(wait_until([&] { return mutex.try_lock().has_value(); }));
}

TEST(AsyncMutex, RunBlockingWaitsForATaskThatWaitsForTheLock) {
  AsyncMutex mutex;
  AsyncMutex::Guard mine = mutex.lock_blocking();
  Order order;
  std::optional<int> result;
  std::thread caller([&] { result = run_blocking(take_in_turn(mutex, order, 7)); });
  ASSERT_TRUE(wait_until([&] { return mutex.waiting() == 1; }));
  mine.unlock();  // the waiter goes on right here, on this thread
  caller.join();
  EXPECT_EQ(result, 7);
  EXPECT_EQ(order.seen, std::vector<int>{7});
}

}  // namespace
}  // namespace lt::webview
