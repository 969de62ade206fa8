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
#include "lcu/collection/collection.hpp"
#include "lcu/connection/connection_status.hpp"
#include "lcu/connection/watcher.hpp"
#include "lcu/json/text.hpp"
#include "lcu/util/ui_language.hpp"

namespace lt::backend {

namespace {

using webview::doc;
using webview::JsonOf;
using webview::JsonText;
using webview::State;
using webview::Task;
template <class T>
using Answer = lcu::Result<T, std::string>;

// The application's commands, in their fixed order: the page's bindings list them in this order.
// The synchronous ones run on the main thread and stay short; every other is a task per call, on
// the pool its declaration names or else on the shared one.
void add_trovanta_commands(webview::CommandSet& set) {
  set.sync("app_info", [] { return current_app_info(); });

  set.sync("set_language", {"lang"},
           doc("Setzt die Sprache der Meldungen des Backends (Fehlertexte, Kopfzeile der CSV-Datei)."),
           [](Language lang) {
             lcu::ui_language.store(lang == Language::De ? lcu::kUiGerman : lcu::kUiEnglish, std::memory_order_relaxed);
             return nullptr;
           });

  // Names from the community mirror; needs no League client. Calls wait for the names cache
  // in its queue, holding no worker.
  set.async("localized_names", {"lang"},
            doc("Namen aus den Spieldaten in der gewünschten Sprache (CommunityDragon), wenn sie von der\n"
                "Client-Sprache abweicht."),
            [](State<AppState> state, Language lang) -> Task<Answer<LocalizedNames>> {
              auto names = co_await localized_names(*state->names, lang);
              if (!names) co_return lcu::fail(std::move(names.error()));
              co_return std::move(*names);
            });

  // The status itself, never wrapped; only the channel's lock is taken for the copy.
  set.sync("get_status", [](State<AppState> state) {
    return JsonOf<lcu::ConnectionStatus>{JsonText{lcu::serialize_connection_status(lcu::current_status(*state->lcu))}};
  });

  // One collection fetch at a time (AppState::collection_fetch); the others wait their turn.
  set.async("get_collection",
            doc("Besessene Skins mit Namen, Rarity, Chromas und Bild-URLs, plus Zählung pro Kategorie."),
            [](State<AppState> state) -> Task<Answer<JsonOf<lcu::collection::Collection>>> {
              auto turn = co_await state->collection_fetch.lock();
              auto json = get_collection(lcu::current_client(*state->lcu));
              if (!json) co_return lcu::fail(std::move(json.error()));
              co_return JsonOf<lcu::collection::Collection>{JsonText{std::move(*json), /*from_writer=*/true}};
            });

  // A missing or null path clears the manual lockfile path, as does one of white space only.
  set.async("set_lockfile_path", {"path"}, doc("Manueller lockfile-Pfad (leer = automatisch)."),
            [](State<AppState> state, std::optional<std::string> path) {
              lcu::set_lockfile_path(*state->lcu, std::move(path));
              return nullptr;
            });

  // A diagnostic snapshot of the client's local API; progress goes to the page as
  // "dump-progress" events, all of them before the answer. A failed emit does not stop the dump.
  set.async("run_raw_dump", {"anonymize", "quick"}, doc("Raw-Dump aller Endpoints in den App-Datenordner."),
            [](webview::AppHandle app, State<AppState> state, bool anonymize, bool quick) -> Answer<DumpResult> {
              return run_raw_dump(
                  lcu::stored_client(*state->lcu), RawDumpRequest{anonymize, quick},
                  [app] { return app.app_data_dir(); },
                  [app](std::uint32_t done, std::uint32_t total) {
                    (void)app.emit(DumpProgress{done, total});
                  });
            });

  // The file goes to the user's Downloads folder, else to "exports" in the application's data.
  set.async(
      "export_collection", {"format"},
      doc("Exportiert die besessenen LoL-Items in den Downloads-Ordner und liefert den Dateipfad."),
      [](webview::AppHandle app, State<AppState> state, ExportFormat format) -> Task<Answer<JsonOf<std::string>>> {
        ExportEnv env = system_export_env();
        env.downloads_dir = [app] { return app.downloads_dir(); };
        env.app_data_dir = [app] { return app.app_data_dir(); };
        auto turn = co_await state->collection_fetch.lock();
        auto path = export_collection(lcu::current_client(*state->lcu), format, env);
        if (!path) co_return lcu::fail(std::move(path.error()));
        co_return JsonOf<std::string>{JsonText{lcu::json::compact_text(*path)}};
      });

  // ---- the website: each takes the token lock (if at all) inside its body, holding no worker
  // while it waits; those that wait on the website run on its pool (website_task_pool())

  // Never fails for a website reason.
  set.on(website_task_pool())
      .async("account_status", {"online"},
             doc("Verknüpfungsstatus. `online`: zusätzlich Profil-Infos von der Website holen."),
             [](State<AppState> state, bool online) -> Task<AccountLink> {
               co_return co_await read_account_link(*state->website, online);
             });

  set.on(website_task_pool())
      .async("link_start", doc("Startet die Icon-Challenge für den im Client eingeloggten Account."),
             [](State<AppState> state) -> Answer<LinkChallenge> {
               return link_start(*state->website, lcu::current_client(*state->lcu));
             });

  set.on(website_task_pool()).async("link_verify", [](State<AppState> state) -> Task<Answer<LinkCheck>> {
    auto check = co_await link_verify(*state->website);
    if (!check) co_return lcu::fail(std::move(check.error()));
    co_return std::move(*check);
  });

  set.sync("link_cancel", [](State<AppState> state) {
    clear_pending_link(*state->website);
    return nullptr;
  });

  set.on(website_task_pool())
      .async("unlink_account", doc("Entfernt die Verknüpfung auf diesem Gerät (Tokens aus dem Schlüsselbund löschen)."),
             [](State<AppState> state) -> Task<Answer<std::nullptr_t>> {
               auto removed = co_await unlink_account(*state->website);
               if (!removed) co_return lcu::fail(std::move(removed.error()));
               co_return nullptr;
             });

  set.on(website_task_pool())
      .async("upload_snapshot", doc("Lädt einen Snapshot (nur Fakten) auf die Website hoch."),
             [](State<AppState> state) -> Task<Answer<UploadResult>> {
               auto result = co_await upload_snapshot(*state->website, lcu::current_client(*state->lcu));
               if (!result) co_return lcu::fail(std::move(result.error()));
               co_return std::move(*result);
             });

  // The address goes to the system's default browser through the window's opener.
  set.on(website_task_pool())
      .async("open_website", {"target"},
             doc("Öffnet die Website im Standardbrowser. `Login`: per Einmal-Link direkt eingeloggt."),
             [](webview::AppHandle app, State<AppState> state, WebTarget target) -> Task<Answer<std::nullptr_t>> {
               // Named, not written into the co_await: g++ 12 destroys a lambda made in a statement
               // with co_await twice, releasing the application's handle once more than it was
               // taken (see platform/tasks/task.hpp).
               UrlOpener opener = [app](const std::string& url) { return app.open_url(url); };
               auto opened = co_await open_website(*state->website, target, std::move(opener));
               if (!opened) co_return lcu::fail(std::move(opened.error()));
               co_return nullptr;
             });
}

}  // namespace

webview::CommandSet make_command_set(const webview::AppHandle& app) {
  webview::CommandSet set(app);
  add_trovanta_commands(set);
  return set;
}

std::vector<webview::CommandInfo> command_descriptions() {
  webview::CommandSet set = webview::CommandSet::for_description();
  add_trovanta_commands(set);
  return set.commands();
}

Registry build_registry() { return build_registry(command_descriptions(), event_table()); }

}  // namespace lt::backend
