#pragma once
// The page's event listeners, kept on the back end's side: the page registers a callback id
// per listener, and an emission calls every listener of that event through the page's
// `runCallback`. Used on the main thread only.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace lt::webview {

// Event names: letters, digits, '-', '/', ':' and '_', not empty.
bool valid_event_name(std::string_view name);

class EventListeners {
 public:
  // Returns the new listener's id (counting up from 1, never reused).
  uint32_t listen(const std::string& event, uint64_t handler);
  // Removes the listener; unknown ids are ignored.
  void unlisten(std::string_view event, uint32_t id);
  // Forgets every listener (a new page has loaded).
  void clear();

  // The script that delivers one emission to every listener of `event`, or "" when it has none.
  // `payload_json` must be JSON text; it travels as a string literal the page parses.
  std::string emit_script(std::string_view event, std::string_view payload_json) const;

 private:
  struct Listener {
    uint32_t id;
    uint64_t handler;
  };
  std::map<std::string, std::vector<Listener>, std::less<>> listeners_;
  uint32_t next_id_ = 1;
};

// `text` as a script string literal (the JSON form, with U+2028 and U+2029 escaped too).
std::string js_string_literal(std::string_view text);

// The script that calls one page-side callback with a JSON value.
std::string callback_script(uint64_t callback_id, std::string_view value_json);

// The script injected into the page of the app origin: window.__TROVANTA__ (see app.hpp).
// A call nested deeper than `max_depth` arrays and objects (the message object counting as
// one, as the back end's reader counts) is rejected in the page with "malformed command call",
// the back end's text for it, without being sent: so deep a value might never arrive at all.
std::string bridge_script(std::string_view handler_name, std::string_view key, int max_depth);

}  // namespace lt::webview
