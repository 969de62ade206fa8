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
#include "backend/raw_dump_command.hpp"
#include "backend/website/account_link.hpp"
#include "backend/website/account_status.hpp"
#include "backend/website/open_website.hpp"
#include "backend/website/snapshot_upload.hpp"
#include "backend/website/website_client.hpp"
#include "lcu/connection/connection_status.hpp"
#include "lcu/connection/ui_language.hpp"
#include "lcu/connection/watcher.hpp"

namespace lt::backend {

namespace {

using webview::JsonText;
using webview::State;
using webview::Task;
using Answer = lcu::Result<JsonText, std::string>;
using NullAnswer = lcu::Result<std::nullptr_t, std::string>;

}  // namespace

webview::CommandSet make_command_set(const webview::AppHandle& app) {
  webview::CommandSet set(app);

  // ---- synchronous: main thread, short

  set.sync("app_info", [] { return JsonText{to_json(current_app_info())}; });

  set.sync("set_language", {"lang"}, [](Language lang) {
    lcu::ui_language.store(lang == Language::De ? lcu::kUiGerman : lcu::kUiEnglish, std::memory_order_relaxed);
    return nullptr;
  });

  // The status itself, never wrapped; only the channel's lock is taken for the copy.
  set.sync("get_status", [](State<AppState> state) {
    return JsonText{lcu::serialize_connection_status(lcu::current_status(*state->lcu))};
  });

  set.sync("link_cancel", [](State<AppState> state) {
    clear_pending_link(*state->website);
    return nullptr;
  });

  // ---- asynchronous: a task per call on the task pool

  // Names from the community mirror; needs no League client. Calls wait for the names cache
  // in its queue, holding no worker.
  set.async("localized_names", {"lang"}, [](State<AppState> state, Language lang) -> Task<Answer> {
    auto names = co_await localized_names(*state->names, lang);
    if (!names) co_return lcu::fail(std::move(names.error()));
    co_return JsonText{to_json(*names)};
  });

  // One collection fetch at a time (AppState::collection_fetch); the others wait their turn.
  set.async("get_collection", [](State<AppState> state) -> Task<Answer> {
    auto turn = co_await state->collection_fetch.lock();
    auto json = get_collection(lcu::current_client(*state->lcu));
    if (!json) co_return lcu::fail(std::move(json.error()));
    co_return JsonText{std::move(*json), /*from_writer=*/true};
  });

  // The file goes to the user's Downloads folder, else to "exports" in the application's data.
  set.async("export_collection", {"format"},
            [](webview::AppHandle app, State<AppState> state, ExportFormat format) -> Task<Answer> {
              ExportEnv env = system_export_env();
              env.downloads_dir = [app] { return app.downloads_dir(); };
              env.app_data_dir = [app] { return app.app_data_dir(); };
              auto turn = co_await state->collection_fetch.lock();
              auto path = export_collection(lcu::current_client(*state->lcu), format, env);
              if (!path) co_return lcu::fail(std::move(path.error()));
              co_return JsonText{
                  nlohmann::json(*path).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)};
            });

  // A diagnostic snapshot of the client's local API; progress goes to the page as
  // "dump-progress" events, all of them before the answer. A failed emit does not stop the dump.
  set.async("run_raw_dump", {"anonymize", "quick"},
            [](webview::AppHandle app, State<AppState> state, bool anonymize, bool quick) -> Answer {
              auto result = run_raw_dump(
                  lcu::stored_client(*state->lcu), RawDumpRequest{anonymize, quick},
                  [app] { return app.app_data_dir(); },
                  [app](std::uint32_t done, std::uint32_t total) { (void)app.emit(DumpProgress{done, total}); });
              if (!result) return lcu::fail(std::move(result.error()));
              return JsonText{to_json(*result)};
            });

  // A missing or null path clears the manual lockfile path, as does one of white space only.
  set.async("set_lockfile_path", {"path"}, [](State<AppState> state, std::optional<std::string> path) {
    lcu::set_lockfile_path(*state->lcu, std::move(path));
    return nullptr;
  });

  // ---- the website: each takes the token lock (if at all) inside its body, holding no worker
  // while it waits

  set.tasks_on(website_task_pool());

  // Never fails for a website reason.
  set.async("account_status", {"online"}, [](State<AppState> state, bool online) -> Task<Answer> {
    // The awaited value is named before use: this compiler destroys a temporary that a
    // co_await yields inside a larger expression twice.
    const AccountLink link = co_await read_account_link(*state->website, online);
    co_return JsonText{to_json(link)};
  });

  set.async("link_start", [](State<AppState> state) -> Answer {
    auto challenge = link_start(*state->website, lcu::current_client(*state->lcu));
    if (!challenge) return lcu::fail(std::move(challenge.error()));
    return JsonText{to_json(*challenge)};
  });

  set.async("link_verify", [](State<AppState> state) -> Task<Answer> {
    auto check = co_await link_verify(*state->website);
    if (!check) co_return lcu::fail(std::move(check.error()));
    co_return JsonText{to_json(*check)};
  });

  set.async("unlink_account", [](State<AppState> state) -> Task<NullAnswer> {
    auto removed = co_await unlink_account(*state->website);
    if (!removed) co_return lcu::fail(std::move(removed.error()));
    co_return nullptr;
  });

  set.async("upload_snapshot", [](State<AppState> state) -> Task<Answer> {
    auto result = co_await upload_snapshot(*state->website, lcu::current_client(*state->lcu));
    if (!result) co_return lcu::fail(std::move(result.error()));
    co_return JsonText{to_json(*result)};
  });

  // The address goes to the system's default browser through the window's opener.
  set.async("open_website", {"target"},
            [](webview::AppHandle app, State<AppState> state, WebTarget target) -> Task<NullAnswer> {
              // Named, not written into the co_await: g++ 12 destroys a lambda there twice,
              // releasing the application's handle once more than it was taken.
              UrlOpener opener = [app](const std::string& url) { return app.open_url(url); };
              auto opened = co_await open_website(*state->website, target, std::move(opener));
              if (!opened) co_return lcu::fail(std::move(opened.error()));
              co_return nullptr;
            });

  return set;
}

}  // namespace lt::backend
