#pragma once
// The framework's plugins: the updater ("plugin:updater|check", "|download_and_install"), the
// process plugin ("plugin:process|restart") and the URL opener (links to the system's
// default handler; it offers the page no commands).
#include <memory>

#include "platform/webview/app.hpp"
#include "platform/updater/updater.hpp"

namespace lt::webview {

// The updater's configuration from the context: endpoints and key from its updater settings,
// the version from its configuration; the file replaced is the running program's.
UpdaterConfig context_updater_config(const AppHandle& app);

// Configured by context_updater_config.
std::unique_ptr<Plugin> updater_plugin();
// The same with a configuration made at setup (tests: a trust root, another file to replace).
std::unique_ptr<Plugin> updater_plugin(std::function<UpdaterConfig(const AppHandle&)> configure);

std::unique_ptr<Plugin> process_plugin();

// Links to http(s), mailto and tel addresses that target a new window, or are clicked with
// Ctrl or Shift, open in the system's default handler.
std::unique_ptr<Plugin> opener_plugin();

}  // namespace lt::webview
