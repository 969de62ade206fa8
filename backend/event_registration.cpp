#include "backend/event_registration.hpp"

#include "platform/webview/app.hpp"

namespace lt::backend {

void register_events(const lt::webview::AppHandle& app, const EventMap& events) {
  // Every event of the table (event_table()), by its payload's C++ type.
  for (const auto& [name, event] : events.by_name()) app.register_event(event.payload_type, name);
}

}  // namespace lt::backend
