#include "backend/command_registry.hpp"

#include <set>
#include <utility>

#include "backend/app_types.hpp"
#include "backend/website/website_types.hpp"
#include "lcu/collection/collection.hpp"
#include "lcu/connection/connection_status.hpp"
#include "lcu/util/fatal.hpp"
#include "lcu/json/record_meta.hpp"

namespace lt::backend {
namespace {

using lcu::meta::FieldType;

ParamSpec state() { return ParamSpec{ParamRole::State, "state", FieldType::text()}; }
ParamSpec app() { return ParamSpec{ParamRole::App, "app", FieldType::text()}; }
ParamSpec json(std::string_view name, FieldType type) {
  return ParamSpec{ParamRole::Json, name, std::move(type)};
}

CommandSpec command(std::string_view name, std::vector<ParamSpec> params,
                    std::optional<FieldType> value, bool async,
                    std::optional<std::string_view> doc = std::nullopt) {
  return CommandSpec{name, name, std::move(params), std::move(value), async, doc};
}

constexpr bool kSync = false;
constexpr bool kAsync = true;

}  // namespace

const std::vector<CommandSpec>& command_table() {
  static const std::vector<CommandSpec> table = [] {
    const auto lang = lcu::meta::type_of<Language>();
    std::vector<CommandSpec> t;
    t.push_back(command("app_info", {}, lcu::meta::type_of<AppInfo>(), kSync));
    t.push_back(command(
        "set_language", {json("lang", lang)}, std::nullopt, kSync,
        "Setzt die Sprache der Meldungen des Backends (Fehlertexte, Kopfzeile der CSV-Datei)."));
    t.push_back(command(
        "localized_names", {state(), json("lang", lang)}, lcu::meta::type_of<LocalizedNames>(),
        kAsync,
        "Namen aus den Spieldaten in der gewünschten Sprache (CommunityDragon), wenn sie von der\n"
        "Client-Sprache abweicht."));
    t.push_back(command("get_status", {state()}, lcu::meta::type_of<lcu::ConnectionStatus>(), kSync));
    t.push_back(command(
        "get_collection", {state()}, lcu::meta::type_of<lcu::collection::Collection>(), kAsync,
        "Besessene Skins mit Namen, Rarity, Chromas und Bild-URLs, plus Zählung pro Kategorie."));
    t.push_back(command("set_lockfile_path",
                        {state(), json("path", FieldType::nullable(FieldType::text()))},
                        std::nullopt, kAsync, "Manueller lockfile-Pfad (leer = automatisch)."));
    t.push_back(command("run_raw_dump",
                        {app(), state(), json("anonymize", FieldType::boolean()),
                         json("quick", FieldType::boolean())},
                        lcu::meta::type_of<DumpResult>(), kAsync,
                        "Raw-Dump aller Endpoints in den App-Datenordner."));
    t.push_back(command(
        "export_collection", {app(), state(), json("format", lcu::meta::type_of<ExportFormat>())},
        FieldType::text(), kAsync,
        "Exportiert die besessenen LoL-Items in den Downloads-Ordner und liefert den Dateipfad."));
    t.push_back(command("account_status", {state(), json("online", FieldType::boolean())},
                        lcu::meta::type_of<AccountLink>(), kAsync,
                        "Verknüpfungsstatus. `online`: zusätzlich Profil-Infos von der Website "
                        "holen."));
    t.push_back(command("link_start", {state()}, lcu::meta::type_of<LinkChallenge>(), kAsync,
                        "Startet die Icon-Challenge für den im Client eingeloggten Account."));
    t.push_back(command("link_verify", {state()}, lcu::meta::type_of<LinkCheck>(), kAsync));
    t.push_back(command("link_cancel", {state()}, std::nullopt, kSync));
    t.push_back(command(
        "unlink_account", {state()}, std::nullopt, kAsync,
        "Entfernt die Verknüpfung auf diesem Gerät (Tokens aus dem Schlüsselbund löschen)."));
    t.push_back(command("upload_snapshot", {state()}, lcu::meta::type_of<UploadResult>(), kAsync,
                        "Lädt einen Snapshot (nur Fakten) auf die Website hoch."));
    t.push_back(command(
        "open_website", {app(), state(), json("target", lcu::meta::type_of<WebTarget>())},
        std::nullopt, kAsync,
        "Öffnet die Website im Standardbrowser. `Login`: per Einmal-Link direkt eingeloggt."));
    return t;
  }();
  return table;
}

const std::vector<EventSpec>& event_table() {
  static const std::vector<EventSpec> table = {
      EventSpec{"status-changed", &lcu::meta::describe<StatusChanged>, std::type_index(typeid(StatusChanged))},
      EventSpec{"dump-progress", &lcu::meta::describe<DumpProgress>, std::type_index(typeid(DumpProgress))},
  };
  return table;
}

std::vector<CommandDescription> collect_command_types(TypeRegistry& types,
                                                      const std::vector<CommandSpec>& table) {
  std::vector<CommandDescription> out;
  out.reserve(table.size());
  for (const auto& spec : table) {
    CommandDescription d;
    for (const auto& param : spec.params) {
      if (param.role != ParamRole::Json) continue;
      d.args.push_back(ArgumentEntry{std::string(param.name), types.register_field_type(param.type)});
    }
    TypeRef value = spec.value ? types.register_field_type(*spec.value) : TypeRef::unit();
    d.result = spec.async ? types.register_command_result(std::move(value)) : std::move(value);
    d.name = std::string(spec.name);
    if (spec.doc) d.doc = std::string(*spec.doc);
    d.async = spec.async;
    out.push_back(std::move(d));
  }

  std::set<std::string_view> seen;
  for (const auto& d : out) {
    if (!seen.insert(d.name).second) {
      lcu::fatal("command `" + d.name + "` is registered twice");
    }
  }
  return out;
}

void EventMap::add(EventDescription event) {
  std::string name = event.name;
  events_.emplace(std::move(name), std::move(event));
}

const std::string& EventMap::name_of(std::type_index payload_type) const {
  for (const auto& [name, event] : events_) {
    if (event.payload_type == payload_type) return event.name;
  }
  lcu::fatal(std::string("no event is registered for the payload type ") + payload_type.name());
}

const EventDescription* EventMap::find(std::string_view name) const {
  auto it = events_.find(name);
  return it == events_.end() ? nullptr : &it->second;
}

Registry build_registry(const std::vector<CommandSpec>& commands,
                        const std::vector<EventSpec>& events) {
  Registry registry;
  registry.commands = collect_command_types(registry.types, commands);

  std::map<std::string_view, const EventSpec*, std::less<>> by_name;
  for (const auto& event : events) {
    if (!by_name.emplace(event.name, &event).second) {
      lcu::fatal("event `" + std::string(event.name) + "` is registered twice");
    }
  }
  for (const auto& event : events) {
    const TypeEntry& payload = registry.types.register_type(event.payload());
    registry.events.add(EventDescription{std::string(event.name), payload.path, event.payload_type});
  }
  return registry;
}

Registry build_registry() { return build_registry(command_table(), event_table()); }

}  // namespace lt::backend
