/*
 * Tests the watch channel's rules. An equal send is a no-op, and unread changes collapse into the
 * newest. Waiters wake across threads, and a new subscriber or a copied receiver keeps its own
 * last-seen version. A close is reported only after pending changes, and a stop ends a wait. A
 * stress test checks that a slow reader sees strictly increasing values ending on the last.
 */
#include "lcu/connection/watch_channel.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace lcu::watch {
namespace {

using namespace std::chrono_literals;

TEST(WatchChannel, SendingAnEqualValueKeepsTheVersionAndWakesNobody) {
  auto [tx, rx] = channel<std::string>("a");
  EXPECT_FALSE(tx.send("a"));
  EXPECT_EQ(tx.version(), 0u);
  EXPECT_FALSE(rx.has_changed());
  // With nothing newer, a zero timeout gives up at once and reports nullopt rather than a
  // WaitResult.
  EXPECT_EQ(rx.wait_changed_for(0ms), std::nullopt);

  EXPECT_TRUE(tx.send("b"));
  EXPECT_EQ(tx.version(), 1u);
  EXPECT_TRUE(rx.has_changed());
  EXPECT_FALSE(tx.send("b"));
  EXPECT_EQ(tx.version(), 1u);
}

TEST(WatchChannel, ChangesMadeWhileTheReceiverIsBusyCollapseIntoTheNewest) {
  auto [tx, rx] = channel<int>(0);
  tx.send(1);
  tx.send(2);
  tx.send(3);
  ASSERT_EQ(rx.wait_changed(), WaitResult::Changed);
  EXPECT_EQ(rx.borrow_and_update(), 3);
  EXPECT_FALSE(rx.has_changed());
  EXPECT_EQ(rx.wait_changed_for(0ms), std::nullopt);
}

TEST(WatchChannel, AWaitingReceiverWakesOnASendFromAnotherThread) {
  auto [tx, rx] = channel<int>(0);
  // The lambda owns a copy of rx, which starts at rx's last-seen version 0.
  auto waiter = std::async(std::launch::async, [r = rx]() mutable {
    auto result = r.wait_changed();
    return std::pair(result, r.borrow_and_update());
  });
  // Give the waiter a chance to block; the result must be the same if it has not yet.
  std::this_thread::sleep_for(20ms);
  tx.send(7);
  auto [result, value] = waiter.get();
  EXPECT_EQ(result, WaitResult::Changed);
  EXPECT_EQ(value, 7);
}

TEST(WatchChannel, ANewSubscriberWakesOnlyForLaterChanges) {
  auto [tx, rx] = channel<int>(0);
  tx.send(1);
  auto late = tx.subscribe();
  // rx was created at version 0, so it still has version 1 pending; late subscribed at version 1
  // and has nothing new.
  EXPECT_TRUE(rx.has_changed());
  EXPECT_FALSE(late.has_changed());
  tx.send(2);
  ASSERT_EQ(late.wait_changed(), WaitResult::Changed);
  EXPECT_EQ(late.borrow_and_update(), 2);
}

TEST(WatchChannel, CopiesOfAReceiverKeepTheirOwnLastSeenVersion) {
  auto [tx, rx] = channel<int>(0);
  auto copy = rx;
  tx.send(1);
  EXPECT_EQ(rx.borrow_and_update(), 1);
  EXPECT_FALSE(rx.has_changed());
  EXPECT_TRUE(copy.has_changed());
}

TEST(WatchChannel, DroppingTheSenderClosesAfterPendingChangesAreRead) {
  auto [tx, rx] = channel<int>(0);
  // Holding the sender in an optional lets reset destroy it mid-test, which closes the channel.
  auto tx_holder = std::make_optional(std::move(tx));
  tx_holder->send(5);
  tx_holder.reset();
  // The change made before the close is still delivered, then the close.
  ASSERT_EQ(rx.wait_changed(), WaitResult::Changed);
  EXPECT_EQ(rx.borrow_and_update(), 5);
  EXPECT_EQ(rx.wait_changed(), WaitResult::Closed);
  // Once closed and fully read, even an hour's timeout returns Closed at once.
  EXPECT_EQ(rx.wait_changed_for(1h), WaitResult::Closed);
}

TEST(WatchChannel, ABlockedReceiverLearnsWhenTheSenderIsGone) {
  auto [tx, rx] = channel<int>(0);
  auto tx_holder = std::make_optional(std::move(tx));
  auto waiter = std::async(std::launch::async, [r = rx]() mutable { return r.wait_changed(); });
  std::this_thread::sleep_for(20ms);
  tx_holder.reset();
  EXPECT_EQ(waiter.get(), WaitResult::Closed);
}

TEST(WatchChannel, AStopRequestEndsTheWait) {
  auto [tx, rx] = channel<int>(0);
  std::stop_source stop;
  auto waiter =
      std::async(std::launch::async, [r = rx, token = stop.get_token()]() mutable { return r.wait_changed(token); });
  std::this_thread::sleep_for(20ms);
  stop.request_stop();
  EXPECT_EQ(waiter.get(), WaitResult::Stopped);
  // The token is already stopped, so the timed wait returns at once and outcome_locked reports
  // Stopped.
  EXPECT_EQ(rx.wait_changed_for(1h, stop.get_token()), WaitResult::Stopped);
}

// A fast sender against a slow reader: the reader may skip values but never sees them out of
// order, never sees one twice, and always ends on the last one.
TEST(WatchChannel, ASlowReaderSeesIncreasingValuesAndAlwaysTheLast) {
  constexpr int kLast = 20000;
  auto [tx, rx] = channel<int>(0);
  auto reader = std::async(std::launch::async, [r = rx]() mutable {
    std::vector<int> seen;
    while (r.wait_changed() == WaitResult::Changed) {
      seen.push_back(r.borrow_and_update());
      // Pausing every 64 reads lets the sender race ahead, so the reader skips values.
      if (seen.size() % 64 == 0) std::this_thread::sleep_for(50us);
    }
    return seen;
  });
  {
    // Moving the sender into this block closes the channel at its end, which ends the reader's
    // loop with Closed.
    auto sender = std::move(tx);
    for (int i = 1; i <= kLast; ++i) sender.send(i);
  }
  auto seen = reader.get();
  ASSERT_FALSE(seen.empty());
  // Strictly increasing means no value was seen twice or out of order.
  for (size_t i = 1; i < seen.size(); ++i) ASSERT_LT(seen[i - 1], seen[i]);
  EXPECT_EQ(seen.back(), kLast);
}

}  // namespace
}  // namespace lcu::watch
