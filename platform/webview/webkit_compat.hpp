#pragma once
// The WebKitGTK versions differ in a few calls this framework uses; they are bridged here so
// the back end reads as one API. We build against the 4.1 API (libsoup 3), 2.40 or newer:
// - 2.40 added webkit_web_view_evaluate_javascript (run_javascript is deprecated) and the
//   script-message-with-reply handler whose postMessage returns a promise.
// - The 4.1 API's register_script_message_handler* take a script-world name (4.0's do not).
#include <webkit2/webkit2.h>

#if !WEBKIT_CHECK_VERSION(2, 40, 0)
#error "WebKitGTK 2.40 or newer is needed (script messages with reply, evaluate_javascript)"
#endif

namespace lt::webview::compat {

inline void evaluate_script(WebKitWebView* view, const char* script, gssize length) {
  webkit_web_view_evaluate_javascript(view, script, length, nullptr, nullptr, nullptr, nullptr, nullptr);
}

inline gboolean register_reply_handler(WebKitUserContentManager* manager, const char* name) {
  // nullptr: the page's own (default) script world, where the injected bridge script runs.
  return webkit_user_content_manager_register_script_message_handler_with_reply(manager, name, nullptr);
}

// A persistent data folder keeps local storage across runs (the 4.1 API sets it on the data
// manager; the 6.0 API moved it to a network session).
inline WebKitWebsiteDataManager* new_data_manager(const char* data_dir, const char* cache_dir) {
  return webkit_website_data_manager_new("base-data-directory", data_dir, "base-cache-directory", cache_dir, nullptr);
}

inline WebKitWebContext* new_context(WebKitWebsiteDataManager* data) {
  return webkit_web_context_new_with_website_data_manager(data);
}

}  // namespace lt::webview::compat
