#include "backend/event_registration.hpp"

#include "backend/app_types.hpp"
#include "platform/webview/app.hpp"

namespace lt::backend {

void register_events(const lt::webview::AppHandle& app, const EventMap& events) {
  // Every payload type of the event table, by its C++ type; a payload type missing from the
  // map ends the process inside name_of.
  app.register_event<StatusChanged>(events.name_of<StatusChanged>());
  app.register_event<DumpProgress>(events.name_of<DumpProgress>());
}

}  // namespace lt::backend
