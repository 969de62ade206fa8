#pragma once
// The setup step: runs once on the main thread after the window exists and before the page can
// call any command. It registers the typed events, makes the application state (connection
// watcher, website client, names client) and starts the two background tasks: the watcher loop
// and the forwarder that turns every status change into the "status-changed" event.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "backend/command_registry.hpp"
#include "lcu/connection/client.hpp"
#include "lcu/connection/watcher.hpp"
#include "platform/credential_store.hpp"
#include "platform/webview/app.hpp"

namespace lt::backend {

// What start-up may vary. The defaults are the shipped program's: the compiled-in addresses,
// the system's roots for the website and the mirror, the League client's root compiled into
// the program, the system's credential store and process table. Only the test build's entry
// and tests pass anything else.
struct SetupOptions {
  std::string website_base_url;  // the compiled-in address when empty
  std::string mirror_origin;     // the compiled-in origin when empty
  // Trusted in place of the system's roots by the website and mirror clients.
  std::optional<std::string> web_root_pem;
  lcu::LcuClientOptions lcu_client;
  // The watcher's first cycle waits this long (the first cycle otherwise starts at once).
  std::chrono::milliseconds first_cycle_delay{0};
  // Then, when set, until this returns (false: the watcher stops before its first cycle).
  std::function<bool(std::stop_token)> first_cycle_gate;
  // Null: the system's credential store.
  std::shared_ptr<platform::CredentialStore> credential_store;
  // Null: discovery over the system's process table, the real client build and probe.
  std::function<lcu::WatcherEnv()> watcher_env;
  // The updater's endpoint and public key in place of the context's, and a PEM file of the root
  // it trusts in place of the system's (the test build's loopback update server).
  struct Updater {
    std::optional<std::string> endpoint;
    std::optional<std::string> pubkey;
    std::string root_pem_file;
  } updater;
};

// The two background tasks. The running program detaches them (they are cut off when the
// process ends); a test keeps them, and destroying them stops and joins both.
struct BackgroundTasks {
  std::jthread watcher;
  std::jthread forwarder;
  void detach();
};

// Everything above, in this order: the events of `events` registered with `app`, status
// channel and watcher, website client, names client, AppState managed by `app`, forwarder
// subscribed, watcher started, forwarder started. A client that cannot be built ends the
// process (lcu::fatal).
BackgroundTasks setup_app(const webview::AppHandle& app, const EventMap& events, const SetupOptions& options);

}  // namespace lt::backend
