#pragma once
// The one managed state of the application, made once by the setup step and never replaced.
// Each part carries its own locks; AppState itself is only read. Commands find it through the
// application handle: `app.require_state<AppState>("command")`.
#include <memory>

#include "lcu/connection/watcher.hpp"

namespace lt::backend {

struct WebsiteClient;
class NamesClient;

struct AppState {
  std::shared_ptr<lcu::LcuWatcher> lcu;
  std::shared_ptr<WebsiteClient> website;
  std::shared_ptr<NamesClient> names;
};

}  // namespace lt::backend
