#pragma once
// Turns every change of the connection status into the page event "status-changed". The page
// never polls: it reads the status once at start and then listens for this event.
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>

#include "lcu/connection/connection_status.hpp"
#include "lcu/connection/watch_channel.hpp"

namespace lcu {

inline constexpr std::string_view kStatusChangedEvent = "status-changed";

// Delivers one event to the page: its name and the finished JSON text of its payload. Returns
// false when it could not; the forwarder then takes the event as lost and carries on. The
// desktop shell gives one that emits on its window; it is called from the forwarder's thread.
using EmitEvent = std::function<bool(std::string_view name, std::string_view payload_json)>;

// Waits for each new version on `receiver` and emits its newest value, serialized, as event
// `name`. Values published while an emission runs collapse into the newest one. A failed
// emission (`emit` refuses, `emit` or the serializer throws) is dropped and the loop goes on.
// Returns when the channel closes or `stop` is requested.
template <typename T, typename Serialize>
void forward_changes(const EmitEvent& emit, std::string_view name, watch::Receiver<T>& receiver, Serialize&& serialize,
                     std::stop_token stop) {
  while (receiver.wait_changed(stop) == watch::WaitResult::Changed) {
    // The copy is taken under the channel's lock and the lock is released before emitting, so
    // a slow page never holds up the publisher.
    T value = receiver.borrow_and_update();
    try {
      std::string payload = serialize(value);
      (void)emit(name, payload);
    } catch (...) {
      // A lost event is not worth more than that: the next change is sent as usual.
    }
  }
}

// The forwarder's body. `receiver` must have been subscribed before the watcher started, so it
// has seen the initial `Starting` (which is therefore never sent) and misses no later change.
void forward_status_events(const EmitEvent& emit, watch::Receiver<ConnectionStatus> receiver,
                           std::stop_token stop = {});

// Runs forward_status_events on its own thread; destroying the handle stops and joins it.
// Whatever `emit` refers to must outlive the thread.
std::jthread start_status_forwarder(EmitEvent emit, watch::Receiver<ConnectionStatus> receiver);

}  // namespace lcu
