#pragma once
// The one managed state of the application, made once by the setup step and never replaced.
// Each part carries its own locks; AppState itself is only read. A command body receives it from
// the command set by taking a `webview::State<AppState>` parameter (platform/webview/commands.hpp).
#include <memory>

#include "lcu/connection/watcher.hpp"
#include "platform/tasks/async_mutex.hpp"

namespace lt::backend {

struct WebsiteClient;
class NamesClient;

struct AppState {
  std::shared_ptr<lcu::LcuWatcher> lcu;
  std::shared_ptr<WebsiteClient> website;
  std::shared_ptr<NamesClient> names;
  // One collection fetch (get_collection or export_collection) against the client at a time:
  // each holds the whole account's answers while it runs, so memory stays bounded by one fetch
  // however many calls the page makes. Waiting calls hold no worker (co_await lock()).
  webview::AsyncMutex collection_fetch;
};

}  // namespace lt::backend
