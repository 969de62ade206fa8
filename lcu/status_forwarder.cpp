/*
 * Forwards connection-status changes to an event sink, either directly or on a background
 * std::jthread.
 */
#include "lcu/status_forwarder.hpp"

#include <utility>

namespace lcu {

void forward_status_events(EventSink& sink, watch::Receiver<ConnectionStatus> receiver,
                           std::stop_token stop) {
  forward_changes(sink, kStatusChangedEvent, receiver, serialize_connection_status,
                  std::move(stop));
}

std::jthread start_status_forwarder(EventSink& sink, watch::Receiver<ConnectionStatus> receiver) {
  // sink is held by reference, so it must outlive the returned thread. The jthread's destructor
  // requests stop and joins.
  return std::jthread([&sink, receiver = std::move(receiver)](std::stop_token stop) mutable {
    forward_status_events(sink, std::move(receiver), std::move(stop));
  });
}

}  // namespace lcu
