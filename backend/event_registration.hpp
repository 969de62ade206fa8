#pragma once
// Hands the registry's event map to the running application, so that the status forwarder and
// the raw dump can emit their payloads by type, under the names the event table gives them.
#include "backend/command_registry.hpp"

namespace lt::webview {
class AppHandle;
}

namespace lt::backend {

void register_events(const lt::webview::AppHandle& app, const EventMap& events);

}  // namespace lt::backend
