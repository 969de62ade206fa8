#pragma once
// The desktop shell's application framework: a builder with plugins, an invoke handler and a
// setup step; the running application's handle (events, managed state, folders, opener).
//
// THE PAGE-SIDE CONTRACT (injected into pages of the app origin only, before any page script):
//   window.__TROVANTA__ = {
//     invoke(cmd, args = {}, options) -> Promise   resolves with the command's JSON value,
//                                                  rejects with the bare error text (a string)
//     transformCallback(fn, once = false) -> id    registers a page-side callback (number)
//     unregisterCallback(id)
//     runCallback(id, value)                       calls a registered callback (used by the shell)
//   }
// Platform commands the page may call (if granted to the window by a Capability):
//   'plugin:event|listen'   {event, target: {kind: 'Any'}, handler: <callback id>} -> event id
//        the handler is then called with {event, id, payload} for every emission of `event`
//   'plugin:event|unlisten' {event, eventId} -> null
//   'plugin:event|emit'     {event, payload} -> null   (to every listener)
//   'plugin:event|emit_to'  {target, event, payload} -> null  (target: a window label, or
//        {kind: 'Any'} / {kind: 'AnyLabel' | 'Window' | 'Webview' | 'WebviewWindow', label})
//   'plugin:updater|check'  {} -> null, or {rid, currentVersion, version, date, body, rawJson}
//   'plugin:updater|download_and_install' {onEvent: <callback id>, rid} -> null once installed;
//        onEvent receives {event: 'Started', data: {contentLength}} (contentLength may be
//        missing), {event: 'Progress', data: {chunkLength}} per chunk, {event: 'Finished'}
//   'plugin:process|restart' {} -> re-executes the program
// Every other platform command is refused, granted or not. Unknown application commands reject
// with "Command NAME not found"; argument errors with the texts of args.hpp. Calls are accepted
// only from pages of the app origin in the window `main`.
#include <any>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>

#include "lcu/json/text.hpp"
#include "lcu/util/result.hpp"
#include "platform/webview/context.hpp"
#include "platform/webview/engine.hpp"
#include "platform/webview/event_sink.hpp"
#include "platform/webview/invoke.hpp"

namespace lt::webview {

class AppCore;

// Customisation point for typed events: write the payload's JSON text. Found by ADL; types
// nlohmann can convert need none.
template <typename T>
concept HasEventJson = requires(const T& t) {
  { write_event_json(t) } -> std::convertible_to<std::string>;
};

// A copyable handle to the running application; every member may be used from any thread.
class AppHandle {
 public:
  explicit AppHandle(std::shared_ptr<AppCore> core) : core_(std::move(core)) {}

  const Context& context() const;

  // Sends an event to the page's listeners. False when the name is invalid or the payload is
  // not JSON. The delivery itself happens on the main thread.
  bool emit(std::string_view event, std::string_view payload_json) const;

  // Typed events: each payload type is registered once under its event name.
  template <typename T>
  void register_event(std::string name) const {
    register_event(std::type_index(typeid(T)), std::move(name));
  }
  void register_event(std::type_index payload_type, std::string name) const;
  template <typename T>
  lcu::Result<void, std::string> emit(const T& payload) const {
    auto name = event_name_for(std::type_index(typeid(T)));
    if (!name) return lcu::fail(std::string("event payload type not registered"));
    std::string text;
    if constexpr (HasEventJson<T>)
      text = write_event_json(payload);
    else
      text = lcu::json::compact_text(payload);
    if (!emit(*name, text)) return lcu::fail("event " + *name + " could not be sent");
    return {};
  }
  // The shell as the back end's event sink.
  std::shared_ptr<EventSink> event_sink() const;

  // Managed state, one value per type. `manage` keeps the first value of a type and returns
  // false for any later one.
  template <typename T>
  bool manage(std::shared_ptr<T> value) const {
    return manage_any(std::type_index(typeid(T)), std::shared_ptr<void>(std::move(value)));
  }
  template <typename T>
  std::shared_ptr<T> state() const {
    return std::static_pointer_cast<T>(state_any(std::type_index(typeid(T))));
  }
  // The state for a command; fails with the text the page receives while it is not managed.
  template <typename T>
  lcu::Result<std::shared_ptr<T>, std::string> require_state(std::string_view command) const {
    if (auto s = state<T>()) return s;
    return lcu::fail(state_not_managed_text(command));
  }

  // Runs `work` on the main thread (in call order).
  void run_on_main(std::function<void()> work) const;
  // Calls a page-side callback (transformCallback id) with a JSON value.
  void run_callback(uint64_t callback_id, std::string value_json) const;

  // Opens an http(s), mailto or tel address with the system's default handler. Blocks until
  // the main thread has tried. A failure's text never names the address.
  lcu::Result<void, std::string> open_url(const std::string& url) const;

  // Re-executes the program with its original arguments. Returns only on failure.
  std::string restart() const;
  // The program file as it was when the program started.
  std::filesystem::path executable_path() const;

  lcu::Result<std::filesystem::path, std::string> app_data_dir() const;
  std::optional<std::filesystem::path> downloads_dir() const;

  static std::string state_not_managed_text(std::string_view command);

 private:
  std::optional<std::string> event_name_for(std::type_index type) const;
  bool manage_any(std::type_index type, std::shared_ptr<void> value) const;
  std::shared_ptr<void> state_any(std::type_index type) const;
  std::shared_ptr<AppCore> core_;
};

// A framework plugin: a name ("updater") and the commands "plugin:NAME|COMMAND".
class Plugin {
 public:
  virtual ~Plugin() = default;
  virtual std::string_view name() const = 0;
  // Runs on the main thread once the window exists, before the setup step.
  virtual void setup(const AppHandle&) {}
  // `command` is the part after "|". Called on the main thread for granted commands only;
  // false: the plugin has no such command.
  virtual bool handle(std::string_view command, Invoke& call, const AppHandle& app) = 0;
};

class App;

class Builder {
 public:
  Builder& plugin(std::unique_ptr<Plugin> plugin);
  // Called on the main thread for every application command; false: not handled (the call is
  // then rejected with "Command NAME not found").
  Builder& invoke_handler(std::function<bool(Invoke&)> handler);
  // Runs once on the main thread after the window exists and before any command is answered.
  Builder& setup(std::function<void(const AppHandle&)> step);
  App build(Context context);

 private:
  std::vector<std::unique_ptr<Plugin>> plugins_;
  std::function<bool(Invoke&)> handler_;
  std::function<void(const AppHandle&)> setup_;
};

struct RunOptions {
  bool automation = false;  // set by "--automation" on the command line
};

class App {
 public:
  AppHandle handle() const;
  // Opens the window, runs the setup step and the event loop. When the last window has closed
  // the process ends with exit code 0 without waiting for running tasks. Recognises
  // "--automation" in argv.
  [[noreturn]] void run(int argc, char** argv);

  // For tests without a window: attaches an engine made by `make` (with the options run would
  // use), creates its window, starts loading the page, and runs the plugins' and the setup step.
  // The host receives the engine's callbacks.
  using EngineFactory = std::function<std::unique_ptr<Engine>(EngineHost& host, EngineOptions options)>;
  void start(const EngineFactory& make, RunOptions options = {});
  EngineHost& host();

 private:
  friend class Builder;
  explicit App(std::shared_ptr<AppCore> core) : core_(std::move(core)) {}
  std::shared_ptr<AppCore> core_;
};

}  // namespace lt::webview
