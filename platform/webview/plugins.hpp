#pragma once
// The framework's plugins: the updater ("plugin:updater|check", "|download_and_install"), the
// process plugin ("plugin:process|restart") and the URL opener (links to the system's
// default handler; it offers the page no commands).
#include <memory>

#include "platform/webview/app.hpp"
#include "platform/webview/updater.hpp"

namespace lt::webview {

// Takes endpoints and key from the context's updater settings, the version from its
// configuration, and replaces the running program's file.
std::unique_ptr<Plugin> updater_plugin();
// The same with a configuration made at setup (tests: a trust root, another file to replace).
std::unique_ptr<Plugin> updater_plugin(std::function<UpdaterConfig(const AppHandle&)> configure);

std::unique_ptr<Plugin> process_plugin();

// Links to http(s), mailto and tel addresses that target a new window, or are clicked with
// Ctrl or Shift, open in the system's default handler.
std::unique_ptr<Plugin> opener_plugin();

}  // namespace lt::webview
