/*
 * Keeps the page's event listeners by event name, each as an id plus the page's callback handle.
 * An emission or a single answer becomes a script that calls the page's runCallback, with its JSON
 * embedded by js_string_literal and parsed once in the page. bridge_script builds that page side:
 * a frozen window.__TROVANTA__ with invoke, callback registration, a nesting-depth check and a
 * digest-keyed cache of large answers. The listener map has no lock.
 */
#include "platform/webview/events.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "lcu/json/text.hpp"

namespace lt::webview {

// The empty check is needed because all_of is true on an empty range. Each byte is tested alone,
// so "app:ready" passes while "a b" or any non-ASCII name fails.
bool valid_event_name(std::string_view name) {
  if (name.empty()) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '/' ||
           c == ':' || c == '_';
  });
}

uint32_t EventListeners::listen(const std::string& event, uint64_t handler) {
  // One counter serves every event: listen("a", ...) then listen("b", ...) return 1 and 2.
  uint32_t id = next_id_++;
  // The first listener creates the event's list. The same handler registered twice gets two ids
  // and is called twice per emission.
  listeners_[event].push_back({id, handler});
  return id;
}

void EventListeners::unlisten(std::string_view event, uint32_t id) {
  auto it = listeners_.find(event);
  if (it == listeners_.end()) return;
  auto& list = it->second;
  list.erase(std::remove_if(list.begin(), list.end(), [id](const Listener& l) { return l.id == id; }), list.end());
  // An event left without listeners is dropped, so the map holds only events that someone listens
  // to.
  if (list.empty()) listeners_.erase(it);
}

// next_id_ is kept, so ids handed to the old page are not handed out again.
void EventListeners::clear() { listeners_.clear(); }

std::string js_string_literal(std::string_view text) {
  std::string literal = lcu::json::compact_text(std::string(text));
  // JSON keeps U+2028 and U+2029 as they are; older script parsers end a line there.
  for (const auto& [raw, escaped] : {std::pair{std::string_view("\xE2\x80\xA8"), std::string_view("\\u2028")},
                                     std::pair{std::string_view("\xE2\x80\xA9"), std::string_view("\\u2029")}}) {
    // The search resumes past the inserted escape. At offset 2, the three raw bytes become six
    // characters and the next search starts at 8, so the escape's own text is never rescanned.
    for (size_t at = literal.find(raw); at != std::string::npos; at = literal.find(raw, at + escaped.size()))
      literal.replace(at, raw.size(), escaped);
  }
  return literal;
}

std::string EventListeners::emit_script(std::string_view event, std::string_view payload_json) const {
  auto it = listeners_.find(event);
  if (it == listeners_.end() || it->second.empty()) return {};
  // The payload travels as one string the page parses once (cheaper than a script literal of
  // the value); each listener gets its own record around it.
  std::string name = nlohmann::json(std::string(event)).dump();
  std::string script = "(()=>{const T=window.__TROVANTA__;if(!T)return;const p=JSON.parse(";
  script += js_string_literal(payload_json);
  script += ");";
  // Listeners with ids 3 and 7 and handlers 10 and 11 give
  // T.runCallback(10,{event:"x",id:3,payload:p});T.runCallback(11,{event:"x",id:7,payload:p}), and
  // both share the one parsed p.
  for (const Listener& l : it->second) {
    script += "T.runCallback(" + std::to_string(l.handler) + ",{event:" + name + ",id:" + std::to_string(l.id) +
              ",payload:p});";
  }
  script += "})()";
  return script;
}

std::string callback_script(uint64_t callback_id, std::string_view value_json) {
  // Nothing happens when the bridge is absent or the id has no callback, since runCallback returns
  // on an unknown id.
  std::string script = "(()=>{const T=window.__TROVANTA__;if(T)T.runCallback(";
  script += std::to_string(callback_id);
  script += ",JSON.parse(";
  script += js_string_literal(value_json);
  script += "));})()";
  return script;
}

std::string bridge_script(std::string_view handler_name, std::string_view key, int max_depth) {
  // The handler name and key enter the script as JSON string literals, so their text cannot end
  // the literal; max_depth goes in as a decimal integer.
  std::string handler = nlohmann::json(std::string(handler_name)).dump();
  std::string key_literal = nlohmann::json(std::string(key)).dump();
  // The script defines window.__TROVANTA__ once per page and returns early if it already exists;
  // frozen and non-configurable, it cannot be swapped out by the page. deeperThan revisits an
  // object only when it is reached at a deeper level, so a cycle climbs until it passes the limit.
  // With max_depth 2, a message with args:{} passes, but args:{a:{}} reaches level 3 and is
  // rejected before posting. A success arrives as the rejection message of postMessage's promise,
  // so a fulfilled promise counts as invalid.
  return R"JS((() => {
  if (window.__TROVANTA__) return;
  const post = window.webkit.messageHandlers[)JS" +
         handler + R"JS(];
  const key = )JS" +
         key_literal +
         R"JS(;
  const maxDepth = )JS" +
         std::to_string(max_depth) +
         R"JS(;
  // Whether arrays and objects nest deeper than `limit` in `value` (itself counting as one).
  // Iterative, so no depth can overflow the page's stack; a cycle counts as too deep.
  const deeperThan = (value, limit) => {
    const reached = new Map();
    const stack = [[value, 1]];
    while (stack.length > 0) {
      const [v, level] = stack.pop();
      if (level > limit) return true;
      if ((reached.get(v) ?? 0) >= level) continue;
      reached.set(v, level);
      for (const k in v) {
        const child = v[k];
        if (child !== null && typeof child === 'object') stack.push([child, level + 1]);
      }
    }
    return false;
  };
  const callbacks = new Map();
  let nextCallback = 1;
  const transformCallback = (fn, once = false) => {
    const id = nextCallback++;
    callbacks.set(id, { fn, once });
    return id;
  };
  const unregisterCallback = (id) => { callbacks.delete(id); };
  const runCallback = (id, value) => {
    const entry = callbacks.get(id);
    if (!entry) return;
    if (entry.once) callbacks.delete(id);
    entry.fn(value);
  };
  const asText = (error) => String(error && error.message !== undefined ? error.message : error);
  // A large answer names the digest of its text first. The same text again is answered with the
  // value the page was given for it, as long as the page still holds that value: a sync that
  // finds the collection unchanged parses nothing and leaves no second copy to the garbage
  // collector. Held weakly, so nothing stays alive here that the page let go.
  const digestHead = '{"ok":true,"digest":"';
  const given = new Map();
  const givenBefore = (text) => {
    if (typeof text !== 'string' || !text.startsWith(digestHead)) return undefined;
    return given.get(text.slice(digestHead.length, text.indexOf('"', digestHead.length)))?.deref();
  };
  const remember = (digest, value) => {
    if (typeof digest !== 'string' || value === null || typeof value !== 'object') return;
    for (const [d, held] of given) if (held.deref() === undefined) given.delete(d);
    given.set(digest, new WeakRef(value));
  };
  const invoke = (cmd, args = {}, options) => {
    const message = { key, cmd, args, options: options ?? null };
    let sent;
    try {
      if (deeperThan(message, maxDepth)) return Promise.reject('malformed command call');
      sent = post.postMessage(message);
    } catch (error) {
      // Arguments the message cannot carry (functions, cycles) reject like any other failure.
      return Promise.reject(asText(error));
    }
    // The reply is one JSON text, {"ok":true,"value":...} (a large one with its digest before the
    // value) or {"ok":false,"error":"..."}, and it comes as the message of the promise's
    // rejection. A rejection without such a text is WebKit's own (a reply that never came), told
    // as it is.
    return sent.then(
      () => { throw 'invalid reply from the back end'; },
      (error) => {
        const text = error?.message;
        const before = givenBefore(text);
        if (before !== undefined) return before;
        let reply;
        try {
          reply = JSON.parse(text);
        } catch {
          throw asText(error);
        }
        if (reply && reply.ok === true) {
          remember(reply.digest, reply.value);
          return reply.value;
        }
        throw (reply && typeof reply.error === 'string') ? reply.error : 'invalid reply from the back end';
      });
  };
  Object.defineProperty(window, '__TROVANTA__', {
    value: Object.freeze({ invoke, transformCallback, unregisterCallback, runCallback }),
    writable: false, configurable: false, enumerable: false,
  });
})();
)JS";
}

}  // namespace lt::webview
