/*
 * Exercises the reader pool and ordered readings on private pools sized per test. The tests cover
 * the order of uses whatever order the reads finish in, and the waiting caller reading for a busy
 * pool. They also cover a failure stopping later uses, many callers sharing fixed threads, the
 * spin-time rule, jobs posted while threads spin or sleep, off-thread destruction, and heap
 * trimming after idle work.
 */
#include "lcu/util/reader_pool.hpp"
#include "testsupport/arena_give_back.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace lcu {
namespace {

TEST(OrderedReads, UsesRunInTheOrderTheReadingsWereAddedWhateverOrderTheyFinish) {
  constexpr int kReads = 4;
  ReaderPool pool(kReads);  // one thread per reading: they may wait for each other here
  // Reading i finishes only after reading i + 1 has: they finish last to first.
  std::vector<std::promise<void>> finished(kReads);
  std::vector<std::shared_future<void>> done;
  for (auto& f : finished) done.push_back(f.get_future().share());
  std::vector<int> used;
  {
    OrderedReads reads(pool);
    for (int i = 0; i < kReads; ++i) {
      reads.add(
          [&, i] {
            // With four threads, reading 3 finishes first and reading 0 last, yet the uses must
            // come out as 0, 1, 2, 3.
            if (i + 1 < kReads) done[static_cast<std::size_t>(i + 1)].wait();
            finished[static_cast<std::size_t>(i)].set_value();
            return std::to_string(i);
          },
          [&](const std::string& result) { used.push_back(std::stoi(result)); });
    }
    // wait holds until every use ran; the scope then destroys the readings before used is checked.
    reads.wait();
  }
  EXPECT_EQ(used, (std::vector<int>{0, 1, 2, 3}));
}

TEST(OrderedReads, TheWaitingCallerReadsWhatIsStillQueuedWhileTheReaderThreadsAreBusy) {
  ReaderPool pool(1);
  // The pool's only thread is held until the caller's wait has ended (or given up).
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<void> holding;
  // The pool's only thread is parked in this job, so the three readings can run only on the
  // caller, inside wait.
  pool.post(Job([&holding, released] {
    holding.set_value();
    released.wait();
  }));
  // Waiting for the job to start ensures the pool thread is taken before any reading is queued.
  holding.get_future().wait();

  std::vector<int> used;
  std::set<std::thread::id> read_threads;
  std::thread::id caller;
  // The caller runs on its own thread so that the test can give up after a time limit instead of
  // hanging if wait never reads.
  auto waited = std::async(std::launch::async, [&] {
    caller = std::this_thread::get_id();
    OrderedReads reads(pool);
    for (int i = 0; i < 3; ++i) {
      reads.add(
          [&read_threads, i] {
            read_threads.insert(std::this_thread::get_id());
            return i;
          },
          [&used](int v) { used.push_back(v); });
    }
    reads.wait();
  });
  const bool in_time = waited.wait_for(std::chrono::minutes(2)) == std::future_status::ready;
  // The release comes whatever the outcome, so the pool thread finishes its job and the pool's
  // destructor can return.
  release.set_value();
  waited.wait();
  ASSERT_TRUE(in_time) << "the caller waited for a busy thread instead of reading";
  EXPECT_EQ(used, (std::vector<int>{0, 1, 2}));
  // Every reading ran on the caller's thread and none on the held pool thread.
  EXPECT_EQ(read_threads, std::set<std::thread::id>{caller});
}

TEST(OrderedReads, AFailureDropsTheLaterUsesAndReachesTheCaller) {
  ReaderPool pool(2);
  std::vector<int> used;
  OrderedReads reads(pool);
  reads.add([] { return 1; }, [&](int v) { used.push_back(v); });
  // The second read throws; its step rethrows in its turn, so use 1 still runs and use 3 is
  // dropped.
  reads.add([]() -> int { throw std::runtime_error("unreadable"); }, [&](int v) { used.push_back(v); });
  reads.add([] { return 3; }, [&](int v) { used.push_back(v); });
  try {
    reads.wait();
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "unreadable");
  }
  EXPECT_EQ(used, std::vector<int>{1});

  // A failing use counts the same.
  OrderedReads again(pool);
  // A throwing use is noted as the failure, and the next use is skipped even though its read
  // succeeded.
  again.add([] { return 1; }, [](int) { throw std::runtime_error("use"); });
  again.add([] { return 2; }, [&](int v) { used.push_back(v); });
  EXPECT_THROW(again.wait(), std::runtime_error);
  EXPECT_EQ(used, std::vector<int>{1});
}

TEST(OrderedReads, ManyCallersShareTheFixedThreads) {
  ReaderPool pool(2);
  std::set<std::thread::id> threads;
  std::mutex mutex;
  std::vector<std::thread> callers;
  std::vector<std::vector<int>> used(4);
  // Four callers each add fifty readings to one two-thread pool, and every caller's uses must
  // still come out as 0 to 49 in order.
  for (std::size_t c = 0; c < used.size(); ++c) {
    callers.emplace_back([&, c] {
      OrderedReads reads(pool);
      for (int i = 0; i < 50; ++i) {
        reads.add(
            [&, i] {
              std::lock_guard lock(mutex);
              threads.insert(std::this_thread::get_id());
              return i;
            },
            [&, c](int v) { used[c].push_back(v); });
      }
      reads.wait();
    });
  }
  std::set<std::thread::id> caller_threads;
  for (auto& t : callers) {
    caller_threads.insert(t.get_id());
    t.join();
  }
  std::vector<int> expected(50);
  for (int i = 0; i < 50; ++i) expected[static_cast<std::size_t>(i)] = i;
  for (const auto& u : used) EXPECT_EQ(u, expected);
  // Waiting callers read too; apart from them, only the pool's two threads did.
  std::erase_if(threads, [&](std::thread::id id) { return caller_threads.count(id) != 0; });
  EXPECT_LE(threads.size(), 2u);

  // The shared pool is created on this first call with kReaderThreads threads.
  EXPECT_EQ(ReaderPool::shared().threads(), kReaderThreads);
}

TEST(ReaderSpinTime, ReadersLookForWorkOnlyWhenTheRequestsKeepTwoHardwareThreads) {
  using std::chrono::microseconds;
  const microseconds looks = std::chrono::milliseconds(3);
  // Spinning needs readers plus two hardware threads: with two readers, 4 or more spin for 3 ms,
  // while 3 or fewer, including 0 for unknown, never spin.
  const std::vector<std::pair<std::size_t, microseconds>> cases = {{0, microseconds::zero()},
                                                                   {2, microseconds::zero()},
                                                                   {3, microseconds::zero()},
                                                                   {4, looks},
                                                                   {5, looks},
                                                                   {8, looks},
                                                                   {64, looks}};
  for (const auto& [hardware, spin] : cases) {
    EXPECT_EQ(reader_spin_time(hardware, kReaderThreads), spin) << hardware;
  }
}

TEST(ReaderPool, JobsPostedWhileTheThreadsLookForWorkOrSleepAllRun) {
  // A 20 ms spin means the posts in the loop mostly land while the threads are looking for work.
  ReaderPool pool(2, std::chrono::milliseconds(20));
  auto run_one = [&pool] {
    auto ran = std::make_shared<std::promise<void>>();
    auto done = ran->get_future();
    pool.post(Job([ran] { ran->set_value(); }));
    return done.wait_for(std::chrono::minutes(2)) == std::future_status::ready;
  };
  EXPECT_TRUE(run_one());                                     // the threads may not even have started
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(run_one()) << i;  // each posted while they look
  // Sixty milliseconds outlasts the 20 ms spin, so the last post must wake threads waiting on the
  // condition variable.
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_TRUE(run_one());  // after they went to sleep
}

TEST(FreeOnReaderThread, TheValueIsDestroyedOnAReaderThreadNotTheCallers) {
  // Records the thread its last owner dies on; moved-from shells report nothing.
  struct Witness {
    std::shared_ptr<std::promise<std::thread::id>> died;
    explicit Witness(std::shared_ptr<std::promise<std::thread::id>> p) : died(std::move(p)) {}
    // A defaulted move empties died in the source, so only the final owner sets the promise, which
    // may be set only once.
    Witness(Witness&&) = default;
    ~Witness() {
      if (died) died->set_value(std::this_thread::get_id());
    }
  };
  auto died = std::make_shared<std::promise<std::thread::id>>();
  auto thread = died->get_future();
  free_on_reader_thread(Witness(died));
  // Dropping the test's reference leaves the copy inside the queued job as the last owner.
  died.reset();
  ASSERT_EQ(thread.wait_for(std::chrono::minutes(2)), std::future_status::ready);
  // The destructor ran on a pool thread, not on the test's thread.
  EXPECT_NE(thread.get(), std::this_thread::get_id());
}

TEST(ReaderPool, AReaderGivesBackWhatItsJobsFreedOnceItHasNoMoreWork) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizer's allocator keeps its own books";
#endif
  // A job that reads an answer into records and drops them again.
  testsupport::raise_arena_trim_threshold();
  // One thread means the job and any later heap trim happen on the same thread, after it has
  // worked and then found no job.
  ReaderPool pool(1);
  std::promise<std::size_t> read;
  pool.post(Job([&read] { read.set_value(testsupport::take_and_free_small_blocks()); }));
  auto done = read.get_future();
  ASSERT_EQ(done.wait_for(std::chrono::minutes(2)), std::future_status::ready);
  EXPECT_TRUE(testsupport::arena_given_back(done.get()));
}

}  // namespace
}  // namespace lcu
