/*
 * Builds the compiled-in application context from the build's settings. The settings become the
 * content security policy and the updater configuration, and the static grant table becomes the
 * main window's capability. build_app_context fills in one window, the embedded page, the decoded
 * icon and the package data. The overload with no arguments uses the embedded assets and the
 * compiled settings; the two-argument form lets a caller supply both.
 */
#include "backend/app_context.hpp"

#include <span>
#include <string_view>

#include "lt_settings.hpp"
#include "platform/folders.hpp"
#include "platform/webview/icon.hpp"

namespace lt::embedded {
const lt::webview::AssetTable& ui_assets();
extern const std::span<const unsigned char> app_icon_png;
}  // namespace lt::embedded

namespace lt::backend {

namespace {

// Granted platform commands, by plugin.
struct Grant {
  std::string_view plugin;
  std::initializer_list<std::string_view> commands;
};

// main_window_capability expands this table into "plugin:<plugin>|<command>" strings, and the
// entries add up to 97 (GrantsOfTheMainWindow expects exactly that count). Adding or removing a
// name changes what the page may call.
const Grant kGrants[] = {
    {"app",
     {"bundle_type", "identifier", "name", "register_listener", "remove_listener", "supports_multiple_windows",
      "version", "framework_version"}},
    {"event", {"emit", "emit_to", "listen", "unlisten"}},
    {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
    {"menu",
     {"append",
      "create_default",
      "get",
      "insert",
      "is_checked",
      "is_enabled",
      "items",
      "new",
      "popup",
      "prepend",
      "remove",
      "remove_at",
      "set_accelerator",
      "set_as_app_menu",
      "set_as_help_menu_for_nsapp",
      "set_as_window_menu",
      "set_as_windows_menu_for_nsapp",
      "set_checked",
      "set_enabled",
      "set_icon",
      "set_text",
      "text"}},
    {"path", {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve", "resolve_directory"}},
    {"resources", {"close"}},
    {"tray",
     {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_icon_with_as_template", "set_menu",
      "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"}},
    {"webview", {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
    {"window", {"activity_name",      "available_monitors", "current_monitor", "cursor_position",
                "get_all_windows",    "inner_position",     "inner_size",      "internal_toggle_maximize",
                "is_always_on_top",   "is_closable",        "is_decorated",    "is_enabled",
                "is_focused",         "is_fullscreen",      "is_maximizable",  "is_maximized",
                "is_minimizable",     "is_minimized",       "is_resizable",    "is_visible",
                "monitor_from_point", "outer_position",     "outer_size",      "primary_monitor",
                "scale_factor",       "scene_identifier",   "theme",           "title"}},
    {"process", {"restart"}},
    {"updater", {"check", "download", "download_and_install", "install"}},
};

}  // namespace

// The values are copied positionally, in ContextSettings' member order: website, mirror, CDN,
// update endpoint, update key. Reordering the struct's members would silently swap them.
ContextSettings compiled_settings() {
  return ContextSettings{std::string(lt::settings::kWebsiteBaseUrl), std::string(lt::settings::kCommunityMirrorOrigin),
                         std::string(lt::settings::kGameCdnOrigin), std::string(lt::settings::kUpdateEndpoint),
                         std::string(lt::settings::kUpdatePublicKey)};
}

std::string content_security_policy(const ContextSettings& s) {
  return "default-src 'self'; img-src 'self' data: " + s.community_mirror_origin + " " + s.game_cdn_origin +
         "; style-src 'self' 'unsafe-inline'; connect-src ipc: http://ipc.localhost";
}

lt::webview::Capability main_window_capability() {
  lt::webview::Capability cap;
  cap.identifier = "main-capability";
  // The label must match WindowConfig::label in build_app_context, or the window gets none of
  // these grants.
  cap.windows = {"main"};
  cap.local_only = true;
  for (const Grant& g : kGrants)
    for (std::string_view c : g.commands) cap.commands.insert("plugin:" + std::string(g.plugin) + "|" + std::string(c));
  return cap;
}

const AssetTable& embedded_assets() { return lt::embedded::ui_assets(); }

// Copies the embedded asset table into the overload below, which takes it by value.
AppContext build_app_context() { return build_app_context(embedded_assets(), compiled_settings()); }

AppContext build_app_context(AssetTable assets, const ContextSettings& settings) {
  AppContext ctx;
  ctx.config.product_name = "LoL Trovanta";
  ctx.config.version = std::string(lt::settings::kAppVersion);
  ctx.config.identifier = std::string(lt::platform::kAppIdentifier);
  lt::webview::WindowConfig window;
  window.label = "main";
  window.title = "LoL Trovanta";
  // A path inside the asset table; the test serves "/" followed by this url from ctx.assets and
  // expects status 200.
  window.url = "index.html";
  window.width = 1280;
  window.height = 820;
  // The minimums stay at or below the initial 1280 by 820, as ConfigurationAndWindow requires.
  window.min_width = 960;
  window.min_height = 640;
  // The page's own background: no white frame before the page paints.
  window.background_color = lt::webview::Rgba{0x03, 0x0e, 0x15, 0xff};
  // The open lists of the selects are the toolkit's, not the page's: dark like the page, the
  // options cream on the raised background, the highlighted one as the page's selected text.
  window.dark = true;
  window.option_list = lt::webview::ListColors{
      .text = {0xf3, 0xe8, 0xd5, 0xff},
      .background = {0x0b, 0x18, 0x22, 0xff},
      .highlight_text = {0x03, 0x0e, 0x15, 0xff},
      .highlight_background = {0xd4, 0xad, 0x62, 0xff},
  };
  ctx.config.windows.push_back(window);
  ctx.config.csp = content_security_policy(settings);
  // Only the settings' endpoint; make_app_builder's updater hook may replace it with the options'
  // endpoint when the plugin reads its config.
  ctx.config.updater.endpoints = {settings.update_endpoint};
  ctx.config.updater.pubkey = settings.update_pubkey;
  ctx.config.updater.windows_install_mode = "passive";
  ctx.assets = assets;
  // Decoded when the context is built; the test expects width times height times 4 bytes of RGBA.
  ctx.default_window_icon = lt::webview::decode_png_icon(lt::embedded::app_icon_png);
  // The version parts come from the same build settings as config.version, so the package version
  // and the configured version agree.
  ctx.package = {"LoL Trovanta",
                 lt::settings::kAppVersionMajor,
                 lt::settings::kAppVersionMinor,
                 lt::settings::kAppVersionPatch,
                 "",
                 "Skin-Trovanta-Tracker für League of Legends (Fan-Projekt)",
                 "lol-trovanta"};
  ctx.capabilities.push_back(main_window_capability());
  return ctx;
}

}  // namespace lt::backend
