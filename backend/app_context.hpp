#pragma once
// The application context: the compiled-in description of the program that the desktop shell
// needs before it opens anything (configuration, the one window, the content security policy,
// the updater settings, the page's files, the window icon, the package information and the
// platform commands granted to the window).
#include <string>

#include "platform/webview/context.hpp"

namespace lt::backend {

using AssetTable = lt::webview::AssetTable;
using AppContext = lt::webview::Context;

// The outside addresses and the update key the context is built from. `compiled_settings`
// gives the build's values (cmake/LtSettings.cmake); a test can build a context on others.
struct ContextSettings {
  std::string website_base_url;
  std::string community_mirror_origin;
  std::string game_cdn_origin;
  std::string update_endpoint;
  std::string update_pubkey;
};
ContextSettings compiled_settings();

// The page's content security policy (without the script hashes the shell adds).
std::string content_security_policy(const ContextSettings& settings);

// The platform commands the window `main` may call: the shell's core default sets, the
// updater's default set and the process plugin's restart.
lt::webview::Capability main_window_capability();

// The page compiled into this program (ui/dist, or a placeholder when it was not built).
const AssetTable& embedded_assets();

AppContext build_app_context();
AppContext build_app_context(AssetTable assets, const ContextSettings& settings = compiled_settings());

}  // namespace lt::backend
