#include "backend/command_registry.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend/app_types.hpp"
#include "lcu/json/record_meta.hpp"

namespace lt::backend {
namespace {

// "text", "bool", "text?" (nullable), "unit", a registered path, or "result(T)" for the command
// result with value T and text errors.
std::string notation(const TypeRef& t) {
  switch (t.kind) {
    case TypeRef::Kind::Unit: return "unit";
    case TypeRef::Kind::Bool: return "bool";
    case TypeRef::Kind::Text: return "text";
    case TypeRef::Kind::Nullable: return notation(t.args.at(0)) + "?";
    case TypeRef::Kind::Named:
      if (t.path == kCommandResultPath) {
        EXPECT_EQ(t.args.size(), 2u);
        EXPECT_EQ(t.args.at(1), TypeRef::text()) << "the error case is text for every command";
        return "result(" + notation(t.args.at(0)) + ")";
      }
      return t.path;
    default: return "other";
  }
}

TEST(CommandDescriptions, FifteenInTableOrderWithArgumentsResultsAndDocs) {
  struct Case {
    std::string name;
    std::string args;
    std::string result;
    bool async;
    std::optional<std::string> doc;
  };
  const Case cases[] = {
      {"app_info", "", "lol_trovanta_lib::AppInfo", false, std::nullopt},
      {"set_language", "lang:lol_trovanta_lib::names::Language", "unit", false,
       "Setzt die Sprache der Meldungen des Backends (Fehlertexte, Kopfzeile der CSV-Datei)."},
      {"localized_names", "lang:lol_trovanta_lib::names::Language",
       "result(lol_trovanta_lib::names::LocalizedNames)", true,
       "Namen aus den Spieldaten in der gewünschten Sprache (CommunityDragon), wenn sie von der\n"
       "Client-Sprache abweicht."},
      {"get_status", "", "lcu::watcher::ConnectionStatus", false, std::nullopt},
      {"get_collection", "", "result(lcu::collection::Collection)", true,
       "Besessene Skins mit Namen, Rarity, Chromas und Bild-URLs, plus Zählung pro Kategorie."},
      {"set_lockfile_path", "path:text?", "result(unit)", true,
       "Manueller lockfile-Pfad (leer = automatisch)."},
      {"run_raw_dump", "anonymize:bool quick:bool", "result(lol_trovanta_lib::DumpResult)", true,
       "Raw-Dump aller Endpoints in den App-Datenordner."},
      {"export_collection", "format:lol_trovanta_lib::ExportFormat", "result(text)", true,
       "Exportiert die besessenen LoL-Items in den Downloads-Ordner und liefert den Dateipfad."},
      {"account_status", "online:bool", "result(lol_trovanta_lib::website::AccountLink)", true,
       "Verknüpfungsstatus. `online`: zusätzlich Profil-Infos von der Website holen."},
      {"link_start", "", "result(lol_trovanta_lib::website::LinkChallenge)", true,
       "Startet die Icon-Challenge für den im Client eingeloggten Account."},
      {"link_verify", "", "result(lol_trovanta_lib::website::LinkCheck)", true, std::nullopt},
      {"link_cancel", "", "unit", false, std::nullopt},
      {"unlink_account", "", "result(unit)", true,
       "Entfernt die Verknüpfung auf diesem Gerät (Tokens aus dem Schlüsselbund löschen)."},
      {"upload_snapshot", "", "result(lol_trovanta_lib::website::UploadResult)", true,
       "Lädt einen Snapshot (nur Fakten) auf die Website hoch."},
      {"open_website", "target:lol_trovanta_lib::WebTarget", "result(unit)", true,
       "Öffnet die Website im Standardbrowser. `Login`: per Einmal-Link direkt eingeloggt."},
  };
  const Registry registry = build_registry();
  ASSERT_EQ(registry.commands.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    const auto& d = registry.commands[i];
    EXPECT_EQ(d.name, c.name) << i;
    std::string args;
    for (const auto& a : d.args) args += (args.empty() ? "" : " ") + a.name + ":" + notation(a.type);
    EXPECT_EQ(args, c.args) << c.name;  // never the hidden state or app
    EXPECT_EQ(notation(d.result), c.result) << c.name;
    EXPECT_EQ(d.async, c.async) << c.name;
    EXPECT_EQ(d.doc, c.doc) << c.name;
    EXPECT_FALSE(d.deprecation) << c.name;
  }
}

TEST(CommandDescriptions, DescriptionTakesTheCommandNameNotTheFunctionName) {
  CommandSpec spec = command_table().front();
  spec.function = "app_info_impl";
  TypeRegistry types;
  const auto described = collect_command_types(types, {spec});
  ASSERT_EQ(described.size(), 1u);
  EXPECT_EQ(described[0].name, "app_info");
}

TEST(EventMap, OrderedByNameAndMappingPayloadTypesToNames) {
  // Given in the opposite order of the names; kept by name all the same.
  const Registry registry = build_registry();
  std::vector<std::string> names;
  std::vector<std::string> payloads;
  for (const auto& [name, event] : registry.events.by_name()) {
    names.push_back(name);
    payloads.push_back(event.payload_path);
    EXPECT_TRUE(registry.types.find(event.payload_path)) << name;
  }
  EXPECT_EQ(names, (std::vector<std::string>{"dump-progress", "status-changed"}));
  EXPECT_EQ(payloads,
            (std::vector<std::string>{"lol_trovanta_lib::DumpProgress", "lol_trovanta_lib::StatusChanged"}));
  EXPECT_EQ(registry.events.name_of<StatusChanged>(), "status-changed");
  EXPECT_EQ(registry.events.name_of<DumpProgress>(), "dump-progress");
  ASSERT_TRUE(registry.events.find("status-changed"));
  EXPECT_FALSE(registry.events.find("statusChanged"));
}

TEST(EventMap, PayloadTypeWithoutEventIsAFault) {
  const Registry registry = build_registry();
  EXPECT_DEATH(registry.events.name_of<AppInfo>(), "no event is registered for the payload type");
}

TEST(BuildRegistry, NameGivenTwiceStopsStartUp) {
  std::vector<CommandSpec> commands = command_table();
  commands.push_back(commands[3]);  // get_status once more, at the end
  EXPECT_DEATH(build_registry(commands, event_table()), "command `get_status` is registered twice");

  std::vector<EventSpec> events = event_table();
  events.push_back(EventSpec{"status-changed", &lcu::meta::describe<DumpProgress>, std::type_index(typeid(DumpProgress))});
  EXPECT_DEATH(build_registry(command_table(), events), "event `status-changed` is registered twice");
}

}  // namespace
}  // namespace lt::backend
