#include "backend/setup.hpp"

#include <exception>
#include <string_view>
#include <utility>

#include "backend/app_state.hpp"
#include "backend/app_types.hpp"
#include "backend/event_registration.hpp"
#include "backend/names.hpp"
#include "backend/website/website_client.hpp"
#include "lcu/connection/status_forwarder.hpp"
#include "lcu/util/fatal.hpp"
#include "lt_settings.hpp"
#include "platform/folders.hpp"
#include "platform/linux/secret_service_store.hpp"
#include "platform/system_process_table.hpp"

namespace lt::backend {

namespace {

// Runs `body` on a thread of its own; a failure inside is a fault of the program.
template <typename Body>
std::jthread start_task(const char* name, Body body) {
  return std::jthread([name, body = std::move(body)](std::stop_token stop) mutable {
    try {
      body(std::move(stop));
    } catch (const std::exception& e) {
      lcu::fatal(std::string(name) + " abgebrochen: " + e.what());
    } catch (...) {
      lcu::fatal(std::string(name) + " abgebrochen");
    }
  });
}

}  // namespace

void BackgroundTasks::detach() {
  if (watcher.joinable()) watcher.detach();
  if (forwarder.joinable()) forwarder.detach();
}

BackgroundTasks setup_app(const webview::AppHandle& app, const EventMap& events, const SetupOptions& options) {
  // The typed events, before anything can emit them.
  register_events(app, events);

  // The status channel starts at Starting, with no receiver yet.
  auto watcher = std::make_shared<lcu::LcuWatcher>();

  // The website client; a credential store that refuses the entry only leaves it absent.
  HttpClientSettings web_settings = website_http_settings();
  web_settings.root_pem_override = options.web_root_pem;
  auto store = options.credential_store ? options.credential_store : platform::make_system_credential_store();
  auto website = make_website_client(
      options.website_base_url.empty() ? lt::settings::kWebsiteBaseUrl : std::string_view(options.website_base_url),
      std::move(web_settings), std::move(store), lt::platform::kAppIdentifier);
  if (!website) lcu::fatal("HTTP-Client: " + website.error());

  // The names client.
  auto names = make_names_client(
      options.mirror_origin.empty() ? lt::settings::kCommunityMirrorOrigin : std::string_view(options.mirror_origin),
      options.web_root_pem);
  if (!names) lcu::fatal("HTTP-Client für CommunityDragon: " + names.error());

  // The one managed state.
  app.manage(std::make_shared<AppState>(watcher, *website, *names));

  // Subscribed before the watcher can publish: it has seen Starting, and misses nothing later.
  lcu::StatusReceiver receiver = watcher->subscribe_status();

  // The watcher loop.
  BackgroundTasks tasks;
  std::shared_ptr<lcu::ProcessTable> processes;
  lcu::WatcherEnv env;
  if (options.watcher_env) {
    env = options.watcher_env();
  } else {
    processes = lt::platform::make_system_process_table();
    env = lcu::system_watcher_env(*processes, options.lcu_client);
  }
  tasks.watcher =
      start_task("Verbindungsüberwachung", [watcher, processes, env = std::move(env), delay = options.first_cycle_delay,
                                            gate = options.first_cycle_gate](std::stop_token stop) {
        if (delay.count() > 0 && !lcu::sleep_unless_stopped(delay, stop)) return;
        if (gate && !gate(stop)) return;
        lcu::run_watcher(*watcher, env, std::move(stop));
      });

  // The forwarder.
  tasks.forwarder = start_task(
      "Statusweitergabe", [sink = app.event_sink(), receiver = std::move(receiver)](std::stop_token stop) mutable {
        lcu::forward_status_events(
            [&sink](std::string_view name, std::string_view payload) { return sink->emit(name, payload); },
            std::move(receiver), std::move(stop));
      });
  return tasks;
}

}  // namespace lt::backend
