/*
 * Tests the status forwarder against a RecordingSink that stores events and can hold the emitting
 * thread inside emit. It can also refuse or throw on a chosen call number. With these the tests
 * check that the initial status is never sent and that an unchanged send produces nothing. They
 * also check that values sent during a slow emission collapse into the newest, that a failed
 * emission does not end the loop, and that closing the channel ends the forwarder.
 */
#include "lcu/connection/status_forwarder.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace lcu {
namespace {

using namespace std::chrono_literals;

ConnectionStatus status_not_running(std::uint32_t retry) {
  return ConnectionStatus{ConnectionStatus::NotRunning{retry}};
}

struct Event {
  std::string name;
  std::string payload;
  bool operator==(const Event&) const = default;
};

// Records events; can hold the emitting thread inside `emit` until released, and can refuse
// or throw on chosen calls.
class RecordingSink {
 public:
  // The call number is taken before any waiting, so throw_on_ and refuse_on_ count every call,
  // failed ones included. in_emit_ is signalled so the test knows the forwarder has already copied
  // its value; anything sent after that is a newer version.
  bool emit(std::string_view name, std::string_view payload) {
    std::unique_lock lock(mutex_);
    int call = calls_++;
    in_emit_ = true;
    cv_.notify_all();
    cv_.wait(lock, [&] { return !hold_; });
    in_emit_ = false;
    // Failing calls return before recording, so events() holds only accepted emissions.
    if (call == throw_on_) throw std::runtime_error("page gone");
    if (call == refuse_on_) return false;
    events_.push_back({std::string(name), std::string(payload)});
    cv_.notify_all();
    return true;
  }

  void hold() {
    std::lock_guard l(mutex_);
    hold_ = true;
  }
  void release() {
    {
      std::lock_guard l(mutex_);
      hold_ = false;
    }
    cv_.notify_all();
  }
  void wait_until_inside_emit() {
    std::unique_lock l(mutex_);
    ASSERT_TRUE(cv_.wait_for(l, 10s, [&] { return in_emit_; }));
  }
  void wait_for_events(size_t n) {
    std::unique_lock l(mutex_);
    ASSERT_TRUE(cv_.wait_for(l, 10s, [&] { return events_.size() >= n; }));
  }
  std::vector<Event> events() {
    std::lock_guard l(mutex_);
    return events_;
  }
  int calls() {
    std::lock_guard l(mutex_);
    return calls_;
  }

  int throw_on_ = -1;
  int refuse_on_ = -1;

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool hold_ = false;
  bool in_emit_ = false;
  int calls_ = 0;
  std::vector<Event> events_;
};

// The forwarder's way to the page: into the recording sink.
EmitEvent emitting_to(RecordingSink& sink) {
  return [&sink](std::string_view name, std::string_view payload) { return sink.emit(name, payload); };
}

Event status_event(const ConnectionStatus& s) { return {"status-changed", serialize_connection_status(s)}; }

TEST(StatusForwarder, StartingIsNeverSentAndEachChangeIsSentOnce) {
  // The forwarder subscribes at version 0, so the channel's initial value is never emitted.
  auto [tx, rx] = watch::channel(ConnectionStatus{});
  RecordingSink sink;
  {
    auto forwarder = start_status_forwarder(emitting_to(sink), tx.subscribe());
    ConnectionStatus connected{ConnectionStatus::Connected{
        51234, CredentialSource{CredentialSource::ProcessCommandLine{}}, SummonerBrief{"Spieler", "EUW", 30, 4000}}};
    tx.send(status_not_running(1000));
    sink.wait_for_events(1);
    // Equal to the current value, so send leaves the version unchanged and the forwarder does not
    // wake.
    tx.send(status_not_running(1000));  // unchanged: no event
    tx.send(connected);
    sink.wait_for_events(2);
    EXPECT_EQ(sink.events(), (std::vector<Event>{status_event(status_not_running(1000)), status_event(connected)}));
    EXPECT_EQ(sink.events()[0].payload, R"({"state":"notRunning","retryInMs":1000})");
  }
  // The block's end stopped and joined the forwarder, so exactly 2 calls proves no extra emission
  // happened.
  EXPECT_EQ(sink.calls(), 2);
}

TEST(StatusForwarder, QuickChangesReachASlowForwarderAsTheNewestValueOnly) {
  auto [tx, rx] = watch::channel(ConnectionStatus{});
  RecordingSink sink;
  sink.hold();
  auto forwarder = start_status_forwarder(emitting_to(sink), tx.subscribe());
  tx.send(status_not_running(1000));
  sink.wait_until_inside_emit();  // the forwarder is now busy with the first value
  tx.send(status_not_running(2000));
  tx.send(status_not_running(4000));
  tx.send(ConnectionStatus{ConnectionStatus::NotLoggedIn{51234, 8000}});
  sink.release();
  sink.wait_for_events(2);
  // Move-assigning an empty jthread requests stop on the old thread and joins it before the events
  // are compared.
  forwarder = {};  // stop and join: no further event may follow
  EXPECT_EQ(sink.events(),
            (std::vector<Event>{status_event(status_not_running(1000)),
                                status_event(ConnectionStatus{ConnectionStatus::NotLoggedIn{51234, 8000}})}));
}

TEST(StatusForwarder, AFailedEmissionDoesNotStopLaterOnes) {
  for (bool throws : {false, true}) {
    SCOPED_TRACE(throws ? "sink throws" : "sink refuses");
    auto [tx, rx] = watch::channel(ConnectionStatus{});
    RecordingSink sink;
    (throws ? sink.throw_on_ : sink.refuse_on_) = 0;
    sink.hold();
    auto forwarder = start_status_forwarder(emitting_to(sink), tx.subscribe());
    tx.send(status_not_running(1000));
    sink.wait_until_inside_emit();
    tx.send(status_not_running(2000));
    sink.release();
    sink.wait_for_events(1);
    EXPECT_EQ(sink.events(), std::vector<Event>{status_event(status_not_running(2000))});
  }
}

TEST(StatusForwarder, EndsWhenTheSenderIsGone) {
  auto [tx, rx] = watch::channel(ConnectionStatus{});
  RecordingSink sink;
  auto sender = std::make_optional(std::move(tx));
  // A plain thread with the default stop token: only the channel closing can end
  // forward_status_events, so join would hang if it did not.
  std::thread forwarder([&sink, r = sender->subscribe()] { forward_status_events(emitting_to(sink), r); });
  sender->send(status_not_running(1000));
  // Destroying the sender closes the channel. Version 1 is still unseen, so the forwarder emits it
  // before it sees Closed.
  sender.reset();  // closes the channel; the change before it is still forwarded
  forwarder.join();
  EXPECT_EQ(sink.events(), std::vector<Event>{status_event(status_not_running(1000))});
}

}  // namespace
}  // namespace lcu
