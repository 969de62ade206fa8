#pragma once
// The one interface between the framework's core (bridge, events, plugins, state) and a web-view
// back end. The back end here is GTK 3 + WebKitGTK (gtk_engine.cpp); version differences of
// WebKitGTK live in webkit_compat.hpp. Everything the back end calls on the host runs on the
// main thread; `dispatch` is the only member that may be called from any thread.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lcu/util/result.hpp"
#include "platform/webview/assets.hpp"
#include "platform/webview/invoke.hpp"

namespace lt::webview {

// The page's origin: a custom scheme served from the asset table.
inline constexpr std::string_view kAppScheme = "trovanta";
inline constexpr std::string_view kAppOrigin = "trovanta://localhost";

// True when `uri` is a page of the app origin (what may call commands).
bool is_app_origin(std::string_view uri);
// The origin ("scheme://host[:port]") of an absolute address, or "" when it has none.
std::string origin_of(std::string_view uri);
// Addresses that may leave the program for the system's default handler.
bool is_external_link(std::string_view uri);
// The opener's text for an address the system could not open, in the UI language; the system's
// `reason` follows as the system gave it.
std::string open_failed_text(std::string_view reason);

class EngineHost {
 public:
  virtual ~EngineHost() = default;
  // A call from the page: the posted message (JSON text), the address of the page that sent
  // it and the label of its window.
  virtual void on_call(std::string_view message_json, std::string_view page_uri, std::string_view window,
                       Resolver resolver) = 0;
  // A request of the app origin (path with query).
  virtual AssetResponse on_asset(std::string_view path) = 0;
  // A new page starts loading in the window: listeners of the old page are gone.
  virtual void on_page_loading() = 0;
  // Whether links may be handed to the system's default handler (the opener plugin is present).
  virtual bool external_links_allowed() const = 0;
};

struct EngineOptions {
  bool automation = false;  // let WebKitWebDriver drive the window
  std::string data_dir;     // persistent web data (local storage)
  std::string cache_dir;
  std::string bridge_handler = "trovanta";
  std::string bridge_script;  // injected into pages of the app origin
};

class Engine {
 public:
  virtual ~Engine() = default;
  // Creates the window of `window` config (not yet showing the page).
  virtual void create_window() = 0;
  // Starts loading the page.
  virtual void load_page() = 0;
  // Runs the event loop until the last window has closed.
  virtual void run_loop() = 0;
  // Runs `work` on the main thread, in call order; callable from any thread.
  virtual void dispatch(std::function<void()> work) = 0;
  virtual bool on_main_thread() const = 0;
  // Main thread only.
  virtual void eval(const std::string& script) = 0;
  // The system's default handler for `uri`; a failure's text does not name the address.
  virtual lcu::Result<void, std::string> open_external(const std::string& uri) = 0;
};

struct Context;
// The GTK + WebKitGTK back end. Calls gtk_init.
std::unique_ptr<Engine> make_gtk_engine(const Context& context, EngineHost& host, EngineOptions options, int* argc,
                                        char*** argv);

}  // namespace lt::webview
