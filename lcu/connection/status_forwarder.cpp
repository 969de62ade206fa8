/*
 * Binds the generic change forwarder to the connection status and its "status-changed" event. It
 * runs that forwarder on a jthread whose destructor requests stop and joins.
 */
#include "lcu/connection/status_forwarder.hpp"

#include <exception>
#include <string>
#include <utility>

#include "lcu/util/fatal.hpp"

namespace lcu {

void forward_status_events(const EmitEvent& emit, watch::Receiver<ConnectionStatus> receiver, std::stop_token stop) {
  forward_changes(emit, kStatusChangedEvent, receiver, serialize_connection_status, std::move(stop));
}

std::jthread start_status_forwarder(EmitEvent emit, watch::Receiver<ConnectionStatus> receiver) {
  return std::jthread([emit = std::move(emit), receiver = std::move(receiver)](std::stop_token stop) mutable {
    // forward_changes swallows failures of serializing and emitting. Anything caught here came
    // from the wait or the copy and would end the loop, so fatal makes it loud.
    try {
      forward_status_events(emit, std::move(receiver), std::move(stop));
    } catch (const std::exception& e) {
      // A forwarder that died quietly would leave the page showing a stale status forever.
      fatal(std::string("Statusweitergabe abgebrochen: ") + e.what());
    } catch (...) {
      fatal("Statusweitergabe abgebrochen");
    }
  });
}

}  // namespace lcu
