#include "backend/commands.hpp"

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "backend/app_args.hpp"
#include "backend/app_state.hpp"
#include "backend/app_types.hpp"
#include "backend/export.hpp"
#include "backend/get_collection.hpp"
#include "backend/names.hpp"
#include "backend/website_client.hpp"
#include "lcu/connection/connection_status.hpp"
#include "lcu/connection/ui_language.hpp"
#include "lcu/connection/watcher.hpp"

namespace lt::backend {

namespace {

using webview::JsonText;
using Answer = lcu::Result<JsonText, std::string>;
using NullAnswer = lcu::Result<std::nullptr_t, std::string>;

// The hidden argument `state`, or the framework's text while it is not managed.
lcu::Result<std::shared_ptr<AppState>, std::string> state_of(const webview::AppHandle& app, std::string_view command) {
  return app.require_state<AppState>(command);
}

}  // namespace

webview::CommandSet make_command_set(const webview::AppHandle& app) {
  webview::CommandSet set;

  // ---- synchronous: main thread, short

  set.sync("app_info", [] { return JsonText{to_json(current_app_info())}; });

  set.sync("set_language", {"lang"}, [](Language lang) {
    lcu::ui_language.store(lang == Language::De ? lcu::kUiGerman : lcu::kUiEnglish, std::memory_order_relaxed);
    return nullptr;
  });

  // The status itself, never wrapped; only the channel's lock is taken for the copy.
  set.sync("get_status", [app]() -> Answer {
    auto state = state_of(app, "get_status");
    if (!state) return lcu::fail(std::move(state.error()));
    return JsonText{lcu::serialize_connection_status(lcu::current_status(*(*state)->lcu))};
  });

  set.sync("link_cancel", [app]() -> NullAnswer {
    auto state = state_of(app, "link_cancel");
    if (!state) return lcu::fail(std::move(state.error()));
    clear_pending_link(*(*state)->website);
    return nullptr;
  });

  // ---- asynchronous: a task per call

  // Names from the community mirror; needs no League client.
  set.async("localized_names", {"lang"}, [app](Language lang) -> Answer {
    auto state = state_of(app, "localized_names");
    if (!state) return lcu::fail(std::move(state.error()));
    auto names = localized_names(*(*state)->names, lang);
    if (!names) return lcu::fail(std::move(names.error()));
    return JsonText{to_json(*names)};
  });

  set.async("get_collection", [app]() -> Answer {
    auto state = state_of(app, "get_collection");
    if (!state) return lcu::fail(std::move(state.error()));
    auto json = get_collection(lcu::current_client(*(*state)->lcu));
    if (!json) return lcu::fail(std::move(json.error()));
    return JsonText{std::move(*json)};
  });

  // The file goes to the user's Downloads folder, else to "exports" in the application's data.
  set.async("export_collection", {"format"}, [app](ExportFormat format) -> Answer {
    auto state = state_of(app, "export_collection");
    if (!state) return lcu::fail(std::move(state.error()));
    ExportEnv env = system_export_env();
    env.downloads_dir = [app] { return app.downloads_dir(); };
    env.app_data_dir = [app] { return app.app_data_dir(); };
    auto path = export_collection(lcu::current_client(*(*state)->lcu), format, env);
    if (!path) return lcu::fail(std::move(path.error()));
    return JsonText{nlohmann::json(*path).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)};
  });

  // A missing or null path clears the manual lockfile path, as does one of white space only.
  set.async("set_lockfile_path", {"path"}, [app](std::optional<std::string> path) -> NullAnswer {
    auto state = state_of(app, "set_lockfile_path");
    if (!state) return lcu::fail(std::move(state.error()));
    lcu::set_lockfile_path(*(*state)->lcu, std::move(path));
    return nullptr;
  });

  return set;
}

}  // namespace lt::backend
