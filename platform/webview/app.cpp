/*
 * Runs a webview application: checks page origins and external links, owns the engine, plugins,
 * command handler and setup step in one shared core, and gives plugins and application code a
 * handle onto that core. Builder::build makes the core, and App::run sets up libraries, records
 * the command line, builds engine options, attaches the engine, opens the window with setup, and
 * then runs the main loop. Page calls reach on_call, which checks the per-run key, the page origin
 * and the window label. It then routes the call to the built-in event commands, a plugin, or the
 * handler. Registered event names and managed state sit in two maps guarded by one mutex, while
 * listeners are touched only from the main loop.
 */
#include "platform/webview/app.hpp"

#include <curl/curl.h>
#include <sodium.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <future>
#include <map>
#include <vector>

#include "lcu/util/ui_language.hpp"
#include "lcu/util/fatal.hpp"
#include "lcu/util/heap_trim.hpp"
#include "lcu/json/reader.hpp"
#include "lcu/json/text.hpp"
#include "platform/folders.hpp"
#include "platform/linux/xdg_folders.hpp"
#include "platform/webview/args.hpp"
#include "platform/webview/engine_environment.hpp"
#include "platform/webview/events.hpp"

namespace lt::webview {

namespace fs = std::filesystem;

// Compares the normalised origin exactly, so path, query and fragment never matter, but a
// different port or scheme does.
bool is_app_origin(std::string_view uri) { return origin_of(uri) == kAppOrigin; }

std::string origin_of(std::string_view uri) {
  size_t colon = uri.find(':');
  // A colon at index 0 means there is no scheme at all.
  if (colon == std::string_view::npos || colon == 0) return {};
  std::string_view scheme = uri.substr(0, colon);
  for (char c : scheme)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.')) return {};
  // URIs with no "//" authority part, such as "about:blank", have no origin here.
  if (uri.substr(colon, 3) != "://") return {};
  size_t host_start = colon + 3;
  // The authority runs up to the first '/', '?' or '#', or to the end of the text if none appears.
  size_t host_end = uri.find_first_of("/?#", host_start);
  std::string_view authority =
      uri.substr(host_start, host_end == std::string_view::npos ? uri.npos : host_end - host_start);
  if (authority.find('@') != std::string_view::npos) return {};  // no user info in our origins
  std::string out;
  for (char c : scheme) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  out += "://";
  for (char c : authority) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The match is case-insensitive only on the uri side, so every prefix passed to starts must
// already be lowercase.
bool is_external_link(std::string_view uri) {
  auto starts = [&](std::string_view p) {
    if (uri.size() < p.size()) return false;
    for (size_t i = 0; i < p.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(uri[i])) != p[i]) return false;
    return true;
  };
  return starts("http://") || starts("https://") || starts("mailto:") || starts("tel:");
}

// The reason is appended as given, with only the prefix chosen by UI language.
std::string open_failed_text(std::string_view reason) {
  return std::string(lcu::pick_text("Die Adresse konnte nicht geöffnet werden: ", "Could not open the address: ")) +
         std::string(reason);
}

// ---------------------------------------------------------------------------------------------
class AppCore final : public EngineHost, public std::enable_shared_from_this<AppCore> {
 public:
  // csp_ is computed from the member context_, which works only because context_ is declared
  // before csp_.
  AppCore(Context context, std::vector<std::unique_ptr<Plugin>> plugins, std::function<bool(Invoke&)> handler,
          std::function<void(const AppHandle&)> setup)
      : context_(std::move(context)),
        csp_(effective_csp(context_)),
        plugins_(std::move(plugins)),
        handler_(std::move(handler)),
        setup_(std::move(setup)) {
    // This must succeed before randombytes_buf is used below.
    LT_EXPECT(sodium_init() >= 0, "libsodium failed to start");
    // 24 random bytes become 48 hex characters plus the terminator; the result is the per-run key
    // built into the bridge script and required on every call.
    unsigned char raw[24];
    randombytes_buf(raw, sizeof raw);
    char hex[sizeof raw * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, raw, sizeof raw);
    key_ = hex;
    // If any plugin is named "opener", external links are allowed (see external_links_allowed).
    for (const auto& p : plugins_)
      if (p->name() == "opener") opener_ = true;
  }

  const Context& context() const { return context_; }
  // Builder::build refuses an empty window list, so for cores it makes this is the first
  // configured window's label.
  const std::string& main_label() const {
    static const std::string fallback = "main";
    return context_.config.windows.empty() ? fallback : context_.config.windows.front().label;
  }

  // ----- start-up
  EngineOptions engine_options(const RunOptions& run) {
    EngineOptions o;
    o.automation = run.automation;
    // Each directory is set only when it can be resolved; otherwise the option keeps its default.
    auto data = lt::platform::app_data_dir(context_.config.identifier);
    if (data) o.data_dir = (*data / "webview").string();
    auto cache = lt::platform::xdg::cache_home(lt::platform::xdg::process_environment());
    if (cache) o.cache_dir = (*cache / context_.config.identifier / "webview").string();
    o.bridge_script = bridge_script(o.bridge_handler, key_, lcu::json::kMaxDepth);
    return o;
  }

  void attach(std::unique_ptr<Engine> engine) { engine_ = std::move(engine); }
  Engine& engine() {
    LT_EXPECT(engine_, "the application has no window yet");
    return *engine_;
  }

  // The page starts loading (in WebKit's own processes) as soon as the window exists, while the
  // plugins and the setup step run here. No command can overtake the setup step: calls arrive
  // through the main loop, which runs only once this returns.
  void start_window() {
    engine_->create_window();
    engine_->load_page();
    // shared_from_this needs the core to be owned by a shared_ptr, which Builder::build's
    // make_shared provides.
    AppHandle handle(shared_from_this());
    for (const auto& p : plugins_) p->setup(handle);
    if (setup_) setup_(handle);
  }

  // Keeps copies of the arguments and the resolved /proc/self/exe path so restart can re-execute
  // the same program with the same arguments.
  void remember_command_line(int argc, char** argv) {
    for (int i = 0; i < argc; ++i) argv_.emplace_back(argv[i]);
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n > 0) exe_ = std::string(buf, static_cast<size_t>(n));
  }
  // Resolves the path lazily when remember_command_line did not run or its readlink failed.
  std::string exe() {
    if (exe_.empty()) {
      char buf[4096];
      ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
      if (n > 0) exe_ = std::string(buf, static_cast<size_t>(n));
    }
    return exe_;
  }

  // Reads exe_ and argv_ directly, so it needs remember_command_line (called by App::run) to have
  // run first.
  std::string restart() {
    // Shown by the page after its own "update failed", so in the page's language; the
    // system's reason stays as it comes.
    const std::string failed(lcu::pick_text("Neustart fehlgeschlagen: ", "restart failed: "));
    if (exe_.empty() || argv_.empty())
      return failed +
             std::string(lcu::pick_text("der Pfad des Programms ist unbekannt", "the program's own path is unknown"));
    std::vector<char*> args;
    // data() gives the writable char* that execve expects, pointing into argv_, which outlives the
    // call.
    for (auto& a : argv_) args.push_back(a.data());
    args.push_back(nullptr);
    std::vector<char*> environment = environment_without_engine_settings();
    // On success the process image is replaced and nothing below runs; reaching the return means
    // execve failed and errno holds the reason.
    execve(exe_.c_str(), args.data(), environment.data());
    return failed + std::strerror(errno);
  }

  // ----- EngineHost
  void on_call(std::string_view message_json, std::string_view page_uri, std::string_view window,
               Resolver resolver) override {
    // Depth-limited like every parse of text we did not write: a deeply nested argument would
    // otherwise overflow the stack when it is copied or written back.
    auto parsed = lcu::json::parse_value(message_json);
    // Text that does not parse, or parses to something other than an object, cannot carry a
    // command.
    if (!parsed || !parsed->is_object()) {
      resolver.reject("malformed command call");
      return;
    }
    nlohmann::json message = std::move(*parsed);
    auto cmd = message.find("cmd");
    if (cmd == message.end() || !cmd->is_string()) {
      resolver.reject("malformed command call");
      return;
    }
    Invoke call;
    call.command = cmd->get<std::string>();
    // Texts quote the name as sent, cut to a readable length.
    const std::string quoted = quote_input(call.command);
    resolver.set_command(quoted);
    call.window = std::string(window);
    call.origin = origin_of(page_uri);
    // The checks run in order: key, page origin, then window. A wrong key and a foreign origin
    // give the same text, so the reply does not show which check failed.
    auto key = message.find("key");
    if (key == message.end() || !key->is_string() || key->get_ref<const std::string&>() != key_ ||
        !is_app_origin(page_uri)) {
      resolver.reject("Command " + quoted + " not allowed from origin " +
                      (call.origin.empty() ? std::string("(none)") : call.origin));
      return;
    }
    // Only the main window may issue commands.
    if (call.window != main_label()) {
      resolver.reject("Command " + quoted + " not allowed on window " + call.window);
      return;
    }
    auto args = message.find("args");
    // A missing or null "args" leaves call.args at its default.
    if (args != message.end() && !args->is_null()) call.args = std::move(*args);
    // From here on, answers go through call.resolver.
    call.resolver = std::move(resolver);

    // rfind at position 0 is a prefix test for "plugin:".
    if (call.command.rfind("plugin:", 0) == 0) {
      route_plugin(call);
      return;
    }
    // A handler that returns false but has already answered is not answered a second time.
    if (handler_ && handler_(call)) return;
    if (!call.resolver.answered()) call.resolver.reject("Command " + quoted + " not found");
  }

  AssetResponse on_asset(std::string_view path) override { return serve_asset(context_.assets, path, csp_); }
  // A new page cannot hold the old page's listener ids, so all of them are dropped.
  void on_page_loading() override { listeners_.clear(); }
  bool external_links_allowed() const override { return opener_; }

  // ----- events
  bool emit(std::string_view event, std::string_view payload_json) {
    // Returns true once the event is queued, not once it is delivered; the lambda holds a
    // shared_ptr so the core lives until the task runs.
    if (!engine_ || !valid_event_name(event) || !nlohmann::json::accept(payload_json)) return false;
    auto self = shared_from_this();
    dispatch([self, name = std::string(event), payload = std::string(payload_json)] {
      std::string script = self->listeners_.emit_script(name, payload);
      if (!script.empty() && self->engine_) self->engine_->eval(script);
    });
    return true;
  }

  void dispatch(std::function<void()> work) {
    LT_EXPECT(engine_, "the application has no event loop yet");
    engine_->dispatch(std::move(work));
  }

  // Public so AppHandle's methods can lock it and reach the maps.
  mutable std::mutex mutex_;  // guards the two maps below
  std::unordered_map<std::type_index, std::string> event_types_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> states_;

 private:
  // Expects "plugin:<name>|<command>"; for "plugin:event|listen", rest is "event|listen", bar is
  // 5, plugin is "event" and command is "listen". Text without '|' is never granted.
  void route_plugin(Invoke& call) {
    std::string_view full = call.command;
    // 7 is the length of "plugin:".
    std::string_view rest = full.substr(7);
    size_t bar = rest.find('|');
    bool granted = bar != std::string_view::npos;
    if (granted) {
      granted = false;
      // Any one capability that allows the full name on this window grants the call; local_only
      // capabilities also need the app origin.
      for (const auto& cap : context_.capabilities)
        if (cap.allows(full, call.window) && (!cap.local_only || call.origin == kAppOrigin)) granted = true;
    }
    if (!granted) {
      call.resolver.reject("Command " + quote_input(call.command) + " not allowed");
      return;
    }
    std::string_view plugin = rest.substr(0, bar);
    std::string_view command = rest.substr(bar + 1);
    bool handled = false;
    if (plugin == "event") {
      handled = handle_event_command(command, call);
    } else {
      AppHandle handle(shared_from_this());
      // Only the first plugin with that name is asked; Builder::plugin refuses duplicate names.
      for (const auto& p : plugins_)
        if (p->name() == plugin) {
          handled = p->handle(command, call, handle);
          break;
        }
    }
    if (!handled && !call.resolver.answered())
      call.resolver.reject("Command " + quote_input(call.command) + " not found");
  }

  // Returns true whenever the command is recognised, even if it was rejected. False lets
  // route_plugin report "not found".
  bool handle_event_command(std::string_view command, Invoke& call) {
    if (command == "listen") {
      auto args = decode_args<std::string, uint64_t>("listen", call.args, {"event", "handler"});
      // The comma expression rejects and then reports the command as handled.
      if (!args) return call.resolver.reject(args.error()), true;
      auto& [event, handler] = *args;
      if (!valid_event_name(event)) return call.resolver.reject("invalid event name: " + quote_input(event)), true;
      // The id returned by listeners_.listen is sent back as the call's result.
      call.resolver.resolve(nlohmann::json(listeners_.listen(event, handler)));
      return true;
    }
    if (command == "unlisten") {
      auto args = decode_args<std::string, uint32_t>("unlisten", call.args, {"event", "eventId"});
      if (!args) return call.resolver.reject(args.error()), true;
      listeners_.unlisten(std::get<0>(*args), std::get<1>(*args));
      call.resolver.resolve(JsonText{"null"});
      return true;
    }
    // Both forms deliver only into this page's listeners; emit_to first checks that the target is
    // the main window.
    if (command == "emit" || command == "emit_to") {
      bool to = command == "emit_to";
      auto args = decode_args<std::string, std::optional<nlohmann::json>>(command, call.args, {"event", "payload"});
      if (!args) return call.resolver.reject(args.error()), true;
      auto& [event, payload] = *args;
      if (!valid_event_name(event)) return call.resolver.reject("invalid event name: " + quote_input(event)), true;
      bool deliver = true;
      if (to) {
        auto target = call.args.is_object() ? call.args.find("target") : call.args.end();
        // A missing or non-matching target is not an error: the call still resolves with null, and
        // nothing is delivered.
        deliver = target != call.args.end() && targets_main(*target);
      }
      if (deliver) {
        // An absent payload is delivered as the JSON text null.
        std::string text = payload ? lcu::json::compact_text(*payload) : "null";
        std::string script = listeners_.emit_script(event, text);
        // Calls arrive through the main loop, so listeners_ and engine_ are used directly here
        // instead of through dispatch.
        if (!script.empty()) engine_->eval(script);
      }
      call.resolver.resolve(JsonText{"null"});
      return true;
    }
    return false;
  }

  // A target matches when it is the main label as a string, an object with kind "Any", or an
  // object whose "label" equals the main label. For example, {"kind":"X","label":"main"} matches
  // when the main label is "main".
  bool targets_main(const nlohmann::json& target) const {
    if (target.is_string()) return target.get_ref<const std::string&>() == main_label();
    if (!target.is_object()) return false;
    auto kind = target.find("kind");
    if (kind == target.end() || !kind->is_string()) return false;
    if (*kind == "Any") return true;
    auto label = target.find("label");
    return label != target.end() && label->is_string() && label->get_ref<const std::string&>() == main_label();
  }

  // Declaration order matters: the constructor's initialiser for csp_ reads context_.
  Context context_;
  std::string csp_;
  std::vector<std::unique_ptr<Plugin>> plugins_;
  std::function<bool(Invoke&)> handler_;
  std::function<void(const AppHandle&)> setup_;
  std::unique_ptr<Engine> engine_;
  EventListeners listeners_;  // main thread only
  std::string key_;
  bool opener_ = false;
  std::vector<std::string> argv_;
  std::string exe_;
};

// ---------------------------------------------------------------------------------------------
namespace {

// Adapts AppHandle to EventSink; the copied handle keeps the core alive for as long as the sink
// exists.
class HandleEventSink final : public EventSink {
 public:
  explicit HandleEventSink(AppHandle handle) : handle_(std::move(handle)) {}
  bool emit(std::string_view name, std::string_view payload_json) override { return handle_.emit(name, payload_json); }

 private:
  AppHandle handle_;
};

}  // namespace

const Context& AppHandle::context() const { return core_->context(); }

bool AppHandle::emit(std::string_view event, std::string_view payload_json) const {
  return core_->emit(event, payload_json);
}

std::shared_ptr<EventSink> AppHandle::event_sink() const { return std::make_shared<HandleEventSink>(*this); }

// Each name and each payload type may be registered once; a bad or repeated registration fails
// through LT_EXPECT while holding the lock.
void AppHandle::register_event(std::type_index type, std::string name) const {
  LT_EXPECT(valid_event_name(name), "invalid event name: " + name);
  std::lock_guard lock(core_->mutex_);
  for (const auto& [t, n] : core_->event_types_) LT_EXPECT(n != name, "event registered twice: " + name);
  bool inserted = core_->event_types_.emplace(type, name).second;
  LT_EXPECT(inserted, "event payload type registered twice: " + name);
}

std::optional<std::string> AppHandle::event_name_for(std::type_index type) const {
  std::lock_guard lock(core_->mutex_);
  auto it = core_->event_types_.find(type);
  if (it == core_->event_types_.end()) return std::nullopt;
  return it->second;
}

// The first value stored for a type is kept; a second call returns false and leaves the first
// value in place.
bool AppHandle::manage_any(std::type_index type, std::shared_ptr<void> value) const {
  std::lock_guard lock(core_->mutex_);
  return core_->states_.emplace(type, std::move(value)).second;
}

// Returns null for a type that was never managed.
std::shared_ptr<void> AppHandle::state_any(std::type_index type) const {
  std::lock_guard lock(core_->mutex_);
  auto it = core_->states_.find(type);
  return it == core_->states_.end() ? nullptr : it->second;
}

std::string AppHandle::state_not_managed_text(std::string_view command) {
  return "state not managed for command `" + std::string(command) + "`: the application is not set up yet";
}

void AppHandle::run_on_main(std::function<void()> work) const { core_->dispatch(std::move(work)); }

// The lambda holds its own copy of the core pointer so the core survives until the callback script
// runs on the main loop.
void AppHandle::run_callback(uint64_t callback_id, std::string value_json) const {
  auto core = core_;
  core_->dispatch(
      [core, callback_id, value = std::move(value_json)] { core->engine().eval(callback_script(callback_id, value)); });
}

lcu::Result<void, std::string> AppHandle::open_url(const std::string& url) const {
  // The texts never name the address: it may be a one-time sign-in link.
  if (!is_external_link(url))
    return lcu::fail(std::string(lcu::pick_text("Nur http-, https-, mailto- und tel-Adressen lassen sich öffnen",
                                                "Only http, https, mailto and tel addresses can be opened")));
  // On the main thread the link is opened directly, because waiting there on a task queued to that
  // same loop would never finish. Other threads queue the work and block until the main loop
  // answers.
  if (core_->engine().on_main_thread()) return core_->engine().open_external(url);
  auto done = std::make_shared<std::promise<lcu::Result<void, std::string>>>();
  auto result = done->get_future();
  auto core = core_;
  core_->dispatch([core, url, done] { done->set_value(core->engine().open_external(url)); });
  return result.get();
}

std::string AppHandle::restart() const { return core_->restart(); }

std::filesystem::path AppHandle::executable_path() const { return core_->exe(); }

lcu::Result<fs::path, std::string> AppHandle::app_data_dir() const {
  return lt::platform::app_data_dir(core_->context().config.identifier);
}

std::optional<fs::path> AppHandle::downloads_dir() const { return lt::platform::downloads_dir(); }

// ---------------------------------------------------------------------------------------------
Builder& Builder::plugin(std::unique_ptr<Plugin> plugin) {
  // A duplicate plugin name fails through LT_EXPECT before the new plugin is stored.
  for (const auto& p : plugins_) LT_EXPECT(p->name() != plugin->name(), "plugin added twice");
  plugins_.push_back(std::move(plugin));
  return *this;
}

Builder& Builder::invoke_handler(std::function<bool(Invoke&)> handler) {
  handler_ = std::move(handler);
  return *this;
}

Builder& Builder::setup(std::function<void(const AppHandle&)> step) {
  setup_ = std::move(step);
  return *this;
}

// Moves the plugins, handler and setup step out of the builder into the new core.
App Builder::build(Context context) {
  LT_EXPECT(!context.config.windows.empty(), "the configuration has no window");
  return App(
      std::make_shared<AppCore>(std::move(context), std::move(plugins_), std::move(handler_), std::move(setup_)));
}

AppHandle App::handle() const { return AppHandle(core_); }

EngineHost& App::host() { return *core_; }

// Options (with the key) are built before the engine exists, and the engine is attached before
// start_window uses it.
void App::start(const EngineFactory& make, RunOptions options) {
  core_->attach(make(*core_, core_->engine_options(options)));
  core_->start_window();
}

void App::run(int argc, char** argv) {
  // libcurl's global set-up is not thread-safe: do it before any task can start.
  curl_global_init(CURL_GLOBAL_DEFAULT);
  // The allocator's thresholds as every answer after the first finds them, from the start.
  lcu::fix_heap_thresholds();
  LT_EXPECT(sodium_init() >= 0, "libsodium failed to start");
  core_->remember_command_line(argc, argv);
  RunOptions options;
  // Only "--automation" is recognised; argv[0] is skipped.
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--automation") == 0) options.automation = true;
  auto core = core_;
  start(
      [&](EngineHost& host, EngineOptions engine_options) {
        // argc and argv are captured by reference so the GTK engine can take its own options from
        // them.
        return make_gtk_engine(core->context(), host, std::move(engine_options), &argc, &argv);
      },
      options);
  // Blocks until the main loop ends.
  core_->engine().run_loop();
  // Tasks may still be inside libcurl or holding locks: no static destructors, no joins.
  _exit(0);
}

}  // namespace lt::webview
