/*
 * Implements the updater, process and opener plugins and their factories. The updater plugin
 * builds its Updater at setup and answers check and download_and_install on pool tasks. A shared
 * Updates record gives the last update found a resource id, which the page must send back to
 * download it. Download events go to the page's callback as JSON. The process plugin rejects with
 * the text restart returns, and the opener handles no command.
 */
#include "platform/webview/plugins.hpp"

#include <mutex>

#include "lcu/util/ui_language.hpp"
#include "platform/webview/args.hpp"

namespace lt::webview {

namespace {

// The page passes its progress callback as a callback id, or as "__CHANNEL__:<id>".
std::optional<uint64_t> callback_id(const nlohmann::json& v) {
  // Only unsigned numbers are taken directly; negative or fractional numbers fall through to
  // nullopt.
  if (v.is_number_unsigned()) return v.get<uint64_t>();
  if (v.is_string()) {
    const auto& s = v.get_ref<const std::string&>();
    const std::string prefix = "__CHANNEL__:";
    // At least one and at most 18 digits, so the value cannot overflow uint64_t. For example,
    // "__CHANNEL__:42" gives 42, while "__CHANNEL__:" and "__CHANNEL__:4a" give none.
    if (s.rfind(prefix, 0) != 0 || s.size() == prefix.size() || s.size() > prefix.size() + 18) return std::nullopt;
    uint64_t id = 0;
    for (size_t i = prefix.size(); i < s.size(); ++i) {
      if (s[i] < '0' || s[i] > '9') return std::nullopt;
      id = id * 10 + static_cast<uint64_t>(s[i] - '0');
    }
    return id;
  }
  return std::nullopt;
}

// Started always has a data object but contentLength only when known; Finished has no data at all.
std::string event_json(const DownloadEvent& e) {
  nlohmann::json j;
  switch (e.kind) {
    case DownloadEvent::Kind::Started:
      j = {{"event", "Started"}, {"data", nlohmann::json::object()}};
      if (e.content_length) j["data"]["contentLength"] = *e.content_length;
      break;
    case DownloadEvent::Kind::Progress:
      j = {{"event", "Progress"}, {"data", {{"chunkLength", e.chunk_length}}}};
      break;
    case DownloadEvent::Kind::Finished:
      j = {{"event", "Finished"}};
      break;
  }
  return j.dump();
}

class UpdaterPlugin final : public Plugin {
 public:
  explicit UpdaterPlugin(std::function<UpdaterConfig(const AppHandle&)> configure) : configure_(std::move(configure)) {}

  std::string_view name() const override { return "updater"; }

  // handle relies on updater_, which stays null until setup has run.
  void setup(const AppHandle& app) override { updater_ = std::make_shared<Updater>(configure_(app)); }

  bool handle(std::string_view command, Invoke& call, const AppHandle& app) override {
    if (command == "check") {
      // Copies of the shared pointers keep the updater and the Updates record alive for the task,
      // apart from the plugin.
      auto updater = updater_;
      auto self_updates = updates_;
      start_call_task(call, [updater, self_updates](const std::shared_ptr<Invoke>& owned) {
        auto found = updater->check();
        if (!found) return owned->resolver.reject(found.error());
        // Finding nothing answers null and leaves the held offer and its id untouched.
        if (!*found) return owned->resolver.resolve(JsonText{"null"});
        const UpdateInfo& info = **found;
        uint32_t rid = self_updates->add(info);
        // The parse does not throw; raw text that is not JSON is sent as null.
        nlohmann::json raw = nlohmann::json::parse(info.raw_json, nullptr, false);
        nlohmann::json answer = {{"rid", rid},
                                 {"currentVersion", info.current_version},
                                 {"version", info.version},
                                 {"date", info.date.empty() ? nlohmann::json() : nlohmann::json(info.date)},
                                 {"body", info.notes.empty() ? nlohmann::json() : nlohmann::json(info.notes)},
                                 {"rawJson", raw.is_discarded() ? nlohmann::json() : raw}};
        owned->resolver.resolve(answer);
      });
      return true;
    }
    if (command == "download_and_install") {
      // decode_args yields a tuple of the named arguments, hence std::get<0> below.
      auto rid = decode_args<uint32_t>("download_and_install", call.args, {"rid"});
      if (!rid) return call.resolver.reject(rid.error()), true;
      std::optional<uint64_t> channel;
      // onEvent is optional, but if present it must be a callback id, otherwise the call is
      // rejected.
      if (auto it = call.args.find("onEvent"); it != call.args.end()) {
        channel = callback_id(*it);
        if (!channel)
          return call.resolver.reject(
                     invalid_args_text("download_and_install", "onEvent", invalid_type_reason(*it, "a callback id"))),
                 true;
      }
      // Only the id of the currently held update matches; an id from before a newer check is
      // rejected.
      auto update = updates_->get(std::get<0>(*rid));
      if (!update)
        return call.resolver.reject(
                   std::string(lcu::pick_text("kein Update mit dieser Ressourcen-ID; zuerst nach Updates suchen",
                                              "no update with this resource id; check for updates first"))),
               true;
      auto updater = updater_;
      // The update is captured by value, so a later check that replaces the held one does not
      // change this download.
      start_call_task(call, [updater, app, channel, info = *update](const std::shared_ptr<Invoke>& owned) {
        auto result = updater->download_and_install(info, [&](const DownloadEvent& e) {
          // Without a channel, download events are dropped.
          if (channel) app.run_callback(*channel, event_json(e));
        });
        if (!result) return owned->resolver.reject(result.error());
        owned->resolver.resolve(JsonText{"null"});
      });
      return true;
    }
    return false;
  }

 private:
  // The page checks every few hours for as long as it runs and keeps one offer, the last one a
  // check found; so does the plugin. A check that finds the same update again answers the id it
  // already has, one that finds another replaces it, and one that finds nothing keeps it (the
  // page keeps showing its offer).
  struct Updates {
    std::mutex mutex;
    std::optional<UpdateInfo> held;
    // Counts up on each new offer. The first add makes it 1, so an id of 0 never matches.
    uint32_t rid = 0;
    uint32_t add(const UpdateInfo& info) {
      std::lock_guard lock(mutex);
      // Example: the first check holds A and answers 1; finding A again answers 1; finding B
      // replaces it and answers 2. This relies on UpdateInfo's equality.
      if (!held || *held != info) {
        held = info;
        ++rid;
      }
      return rid;
    }
    std::optional<UpdateInfo> get(uint32_t wanted) {
      std::lock_guard lock(mutex);
      if (!held || wanted != rid) return std::nullopt;
      return held;
    }
  };

  std::function<UpdaterConfig(const AppHandle&)> configure_;
  std::shared_ptr<Updater> updater_;
  std::shared_ptr<Updates> updates_ = std::make_shared<Updates>();
};

class ProcessPlugin final : public Plugin {
 public:
  std::string_view name() const override { return "process"; }
  bool handle(std::string_view command, Invoke& call, const AppHandle& app) override {
    if (command != "restart") return false;
    // Answered only when re-executing fails; on success the process is replaced.
    call.resolver.reject(app.restart());
    return true;
  }
};

class OpenerPlugin final : public Plugin {
 public:
  std::string_view name() const override { return "opener"; }
  // Refuses every command, so the page reaches nothing through this plugin.
  bool handle(std::string_view, Invoke&, const AppHandle&) override { return false; }
};

}  // namespace

UpdaterConfig context_updater_config(const AppHandle& app) {
  const Context& ctx = app.context();
  UpdaterConfig config;
  config.endpoints = ctx.config.updater.endpoints;
  config.pubkey = ctx.config.updater.pubkey;
  config.current_version = ctx.config.version;
  config.executable = app.executable_path();
  // For example, package "app" at version "1.2.0" gives "app-desktop/1.2.0".
  config.user_agent = ctx.package.package_name + "-desktop/" + ctx.config.version;
  return config;
}

std::unique_ptr<Plugin> updater_plugin() { return updater_plugin(context_updater_config); }

std::unique_ptr<Plugin> updater_plugin(std::function<UpdaterConfig(const AppHandle&)> configure) {
  return std::make_unique<UpdaterPlugin>(std::move(configure));
}

std::unique_ptr<Plugin> process_plugin() { return std::make_unique<ProcessPlugin>(); }

std::unique_ptr<Plugin> opener_plugin() { return std::make_unique<OpenerPlugin>(); }

}  // namespace lt::webview
