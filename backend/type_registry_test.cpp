/*
 * Checks the registry the application builds, and TypeRegistry used on its own. The application's
 * registry is built once and shared, and the entry helper looks a path up in it. Whole field lists
 * are compared as single strings of wire name and type notation, so one expectation covers order,
 * names and types together. Tests about order and repeated registration create fresh registries,
 * so their entries show only what that one root reached. The last checks read the source files to
 * confirm each recorded declaration place.
 */
#include "backend/type_registry.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "backend/app_types.hpp"
#include "lcu/json/record_meta.hpp"
#include "backend/commands.hpp"
#include "backend/type_notation_test_support.hpp"
#include "backend/website/website_types.hpp"

namespace lt::backend {
namespace {

using lcu::meta::NamingRule;

// Renders a field list, so DumpProgress gives "done:u32 total:u32". A transparent wrapper's
// unnamed field gives a leading colon, as in ":lcu::watcher::ConnectionStatus".
std::string fields_of(const std::vector<FieldEntry>& fields) {
  std::string out;
  for (const auto& f : fields) {
    if (!out.empty()) out += " ";
    out += f.wire_name + ":" + type_notation(f.type);
  }
  return out;
}

const Registry& app_registry() {
  // The function-local static builds the registry once, on first use, for every test in this
  // binary.
  static const Registry registry = build_registry();
  return registry;
}

const TypeEntry& entry(const std::string& path) {
  const TypeEntry* e = app_registry().types.find(path);
  // A missing path records a non-fatal failure and yields a static empty entry, so the calling
  // test keeps comparing instead of dereferencing null.
  if (!e) ADD_FAILURE() << "no entry " << path;
  static const TypeEntry none;
  return e ? *e : none;
}

TEST(TypeRegistry, HoldsExactlyTheTypesThePageSeesOnceEach) {
  const std::set<std::string> expected = {
      "lol_trovanta_lib::AppInfo",
      "lol_trovanta_lib::DumpResult",
      "lol_trovanta_lib::DumpEntryView",
      "lol_trovanta_lib::DumpProgress",
      "lol_trovanta_lib::StatusChanged",
      "lol_trovanta_lib::ExportFormat",
      "lol_trovanta_lib::WebTarget",
      "lol_trovanta_lib::names::Language",
      "lol_trovanta_lib::names::LocalizedNames",
      "lol_trovanta_lib::website::AccountLink",
      "lol_trovanta_lib::website::LinkChallenge",
      "lol_trovanta_lib::website::IconName",
      "lol_trovanta_lib::website::UploadResult",
      "lol_trovanta_lib::website::LinkCheck",
      "lcu::watcher::ConnectionStatus",
      "lcu::watcher::SummonerBrief",
      "lcu::discovery::CredentialSource",
      "lcu::model::ItemCategory",
      "lcu::model::Game",
      "lcu::model::OwnershipType",
      "lcu::model::InventoryItem",
      "lcu::model::CategoryCount",
      "lcu::pricing::Price",
      "lcu::pricing::Currency",
      "lcu::pricing::PriceSource",
      "lcu::pricing::SpecialKind",
      "lcu::pricing::SpecialValue",
      "lcu::pricing::TrovantaValue",
      "lcu::collection::Collection",
      "lcu::collection::OwnedSkin",
      "lcu::collection::OwnedIcon",
      "lcu::collection::Cosmetic",
      "lcu::collection::Champion",
      std::string(kCommandResultPath),
  };
  // A multiset keeps duplicates. The set comparison then checks which paths exist, and the size
  // comparison catches any path registered twice.
  std::multiset<std::string> held;
  for (const auto& e : app_registry().types.entries()) held.insert(e.path);
  EXPECT_EQ(std::set<std::string>(held.begin(), held.end()), expected);
  EXPECT_EQ(held.size(), expected.size()) << "a registered path occurs twice";
}

TEST(TypeRegistry, EntriesCarryNameModuleDocKindAndNamingRule) {
  using K = TypeEntry::Kind;
  struct Case {
    std::string path;
    std::string name;
    std::string module;
    std::optional<std::string> doc;
    K kind;
    std::optional<NamingRule> naming;
    std::string tag;
  };
  const Case cases[] = {
      {"lol_trovanta_lib::AppInfo", "AppInfo", "lol_trovanta_lib", std::nullopt, K::Record, NamingRule::CamelCase, ""},
      {"lol_trovanta_lib::DumpResult", "DumpResult", "lol_trovanta_lib", std::nullopt, K::Record, NamingRule::CamelCase,
       ""},
      {"lol_trovanta_lib::DumpEntryView", "DumpEntryView", "lol_trovanta_lib", std::nullopt, K::Record,
       NamingRule::CamelCase, ""},
      {"lol_trovanta_lib::DumpProgress", "DumpProgress", "lol_trovanta_lib", "Fortschritt des Raw-Dumps.", K::Record,
       NamingRule::CamelCase, ""},
      {"lol_trovanta_lib::StatusChanged", "StatusChanged", "lol_trovanta_lib", "Verbindungsstatus hat sich geändert.",
       K::Transparent, std::nullopt, ""},
      {"lol_trovanta_lib::WebTarget", "WebTarget", "lol_trovanta_lib", std::nullopt, K::Enum, NamingRule::Lowercase,
       ""},
      {"lol_trovanta_lib::ExportFormat", "ExportFormat", "lol_trovanta_lib", std::nullopt, K::Enum,
       NamingRule::Lowercase, ""},
      {"lol_trovanta_lib::names::Language", "Language", "lol_trovanta_lib::names", std::nullopt, K::Enum,
       NamingRule::Lowercase, ""},
      {"lol_trovanta_lib::names::LocalizedNames", "LocalizedNames", "lol_trovanta_lib::names",
       "Namen je ID; Schlüssel als String, weil JSON-Objekte nur String-Schlüssel kennen.", K::Record,
       NamingRule::CamelCase, ""},
      {"lol_trovanta_lib::website::AccountLink", "AccountLink", "lol_trovanta_lib::website", std::nullopt, K::Record,
       NamingRule::CamelCase, ""},
      {"lol_trovanta_lib::website::LinkChallenge", "LinkChallenge", "lol_trovanta_lib::website",
       "Laufende Verknüpfung, wie sie die UI anzeigt (ohne Secret).", K::Record, NamingRule::CamelCase, ""},
      {"lol_trovanta_lib::website::IconName", "IconName", "lol_trovanta_lib::website", std::nullopt, K::Record,
       std::nullopt, ""},
      {"lol_trovanta_lib::website::UploadResult", "UploadResult", "lol_trovanta_lib::website", std::nullopt, K::Record,
       NamingRule::CamelCase, ""},
      {"lol_trovanta_lib::website::LinkCheck", "LinkCheck", "lol_trovanta_lib::website", std::nullopt, K::Record,
       NamingRule::CamelCase, ""},
      {"lcu::watcher::ConnectionStatus", "ConnectionStatus", "lcu::watcher", std::nullopt, K::TaggedUnion,
       NamingRule::CamelCase, "state"},
      {"lcu::discovery::CredentialSource", "CredentialSource", "lcu::discovery", "Woher die Zugangsdaten stammen.",
       K::TaggedUnion, NamingRule::CamelCase, "kind"},
      {"lcu::watcher::SummonerBrief", "SummonerBrief", "lcu::watcher", "Kurzinfo zum eingeloggten Account für die UI.",
       K::Record, NamingRule::CamelCase, ""},
  };
  for (const auto& c : cases) {
    const TypeEntry& e = entry(c.path);
    EXPECT_EQ(e.path, c.path);
    EXPECT_EQ(e.name, c.name) << c.path;
    EXPECT_EQ(e.module_path, c.module) << c.path;
    // For every case, the registered path is the module path joined to the name with "::".
    EXPECT_EQ(e.module_path + "::" + e.name, c.path);
    EXPECT_EQ(e.doc, c.doc) << c.path;
    EXPECT_EQ(e.kind, c.kind) << c.path;
    EXPECT_EQ(e.naming, c.naming) << c.path;
    EXPECT_EQ(e.tag, c.tag) << c.path;
  }
}

TEST(TypeRegistry, RecordFieldsInDeclaredOrderWithWireNamesAndTypes) {
  struct Case {
    std::string path;
    std::string fields;
  };
  const Case cases[] = {
      {"lol_trovanta_lib::DumpResult",
       "dir:text anonymized:bool okCount:u32 total:u32 gameVersion:text? tlsSubject:text? jwtFound:u32 "
       "inventory:[lcu::model::CategoryCount] entries:[lol_trovanta_lib::DumpEntryView]"},
      {"lol_trovanta_lib::DumpEntryView",
       "id:text path:text status:u16? ok:bool elapsedMs:u32 bytes:u32 shape:text? error:text?"},
      {"lol_trovanta_lib::AppInfo", "version:text disclaimer:text"},
      {"lol_trovanta_lib::DumpProgress", "done:u32 total:u32"},
      {"lol_trovanta_lib::StatusChanged", ":lcu::watcher::ConnectionStatus"},
      {"lol_trovanta_lib::names::LocalizedNames", "locale:text skins:map icons:map champions:map cosmetics:map"},
      {"lol_trovanta_lib::website::AccountLink",
       "linked:bool riotId:text? profileUrl:text? lastUpload:text? visibility:text? "
       "pending:lol_trovanta_lib::website::LinkChallenge? website:text"},
      {"lol_trovanta_lib::website::LinkChallenge",
       "iconId:u32 iconName:lol_trovanta_lib::website::IconName expiresAt:text riotId:text"},
      {"lol_trovanta_lib::website::IconName", "de:text? en:text?"},
      {"lol_trovanta_lib::website::UploadResult",
       "snapshotId:text trustLevel:text items:u32 warnings:[text] profileUrl:text"},
      {"lol_trovanta_lib::website::LinkCheck", "linked:bool iconId:u32? currentIconId:u32? profileUrl:text?"},
      {"lcu::watcher::SummonerBrief", "gameName:text tagLine:text summonerLevel:u32 profileIconId:u32"},
  };
  for (const auto& c : cases) EXPECT_EQ(fields_of(entry(c.path).fields), c.fields) << c.path;
}

TEST(TypeRegistry, NullableMarkIsSetOnExactlyTheFieldsThatMayHoldNull) {
  // For every field of every entry and variant, the nullable mark must agree with the type being
  // Nullable.
  for (const auto& e : app_registry().types.entries()) {
    std::vector<const FieldEntry*> fields;
    for (const auto& f : e.fields) fields.push_back(&f);
    for (const auto& v : e.variants) {
      for (const auto& f : v.fields) fields.push_back(&f);
    }
    for (const FieldEntry* f : fields) {
      EXPECT_EQ(f->nullable, f->type.kind == TypeRef::Kind::Nullable) << e.path << "." << f->name;
    }
  }
}

TEST(TypeRegistry, FieldAndVariantDocumentation) {
  struct Case {
    std::string path;
    std::string field;
    std::optional<std::string> doc;
  };
  const Case cases[] = {
      {"lol_trovanta_lib::names::LocalizedNames", "skins", "Skins, Stufen-Skins und Chromas"},
      {"lol_trovanta_lib::names::LocalizedNames", "cosmetics", "Schlüssel `KATEGORIE:ID`, z. B. `EMOTE:1501`"},
      {"lol_trovanta_lib::names::LocalizedNames", "icons", std::nullopt},
      {"lol_trovanta_lib::website::LinkChallenge", "icon_name",
       "Name des Icons auf Deutsch und Englisch, damit man es im Client suchen kann."},
      {"lol_trovanta_lib::website::LinkChallenge", "icon_id", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto& fields = entry(c.path).fields;
    // The lookup matches declared names such as icon_name, not wire names.
    auto it = std::find_if(fields.begin(), fields.end(), [&](const FieldEntry& f) { return f.name == c.field; });
    ASSERT_NE(it, fields.end()) << c.path << "." << c.field;
    EXPECT_EQ(it->doc, c.doc) << c.path << "." << c.field;
  }
}

TEST(TypeRegistry, UnionsAndEnumerationsKeepVariantOrderWireFormsAndDocs) {
  // Renders the variants as wire names joined by " | ", each followed by its fields in braces when
  // it has any.
  auto variants = [](const std::string& path) {
    std::string out;
    for (const auto& v : entry(path).variants) {
      out += (out.empty() ? "" : " | ") + v.wire_name;
      if (!v.fields.empty()) out += "{" + fields_of(v.fields) + "}";
    }
    return out;
  };
  EXPECT_EQ(variants("lcu::watcher::ConnectionStatus"),
            "starting | notRunning{retryInMs:u32} | notLoggedIn{port:u16 retryInMs:u32} | "
            "connected{port:u16 source:lcu::discovery::CredentialSource summoner:lcu::watcher::SummonerBrief} | "
            "error{message:text retryInMs:u32}");
  EXPECT_EQ(variants("lcu::discovery::CredentialSource"), "processCommandLine | lockfile{path:text}");
  EXPECT_EQ(variants("lol_trovanta_lib::WebTarget"), "home | profile | login");
  EXPECT_EQ(variants("lol_trovanta_lib::ExportFormat"), "json | csv");
  EXPECT_EQ(variants("lol_trovanta_lib::names::Language"), "de | en");

  std::vector<std::optional<std::string>> docs;
  for (const auto& v : entry("lcu::watcher::ConnectionStatus").variants) docs.push_back(v.doc);
  // Docs come in variant order. The connected case has none.
  EXPECT_EQ(docs, (std::vector<std::optional<std::string>>{
                      "Noch keine Prüfung gelaufen.", "Kein Client gefunden.",
                      "Client läuft, aber (noch) kein Summoner verfügbar: Login, Startphase.", std::nullopt,
                      "Client gefunden, aber Verbindung/TLS scheitert."}));
  for (const auto& v : entry("lcu::discovery::CredentialSource").variants) EXPECT_FALSE(v.doc) << v.name;
}

TEST(TypeRegistry, RegistersDepthFirstAndOnlyOnce) {
  struct Case {
    const lcu::meta::TypeMeta& (*root)();
    std::vector<std::string> order;
  };
  // Depth first means CategoryCount and its ItemCategory and Game are registered while the
  // inventory field is described, before the entries field reaches DumpEntryView.
  const Case cases[] = {
      {&lcu::meta::describe<AccountLink>,
       {"lol_trovanta_lib::website::AccountLink", "lol_trovanta_lib::website::LinkChallenge",
        "lol_trovanta_lib::website::IconName"}},
      {&lcu::meta::describe<DumpResult>,
       {"lol_trovanta_lib::DumpResult", "lcu::model::CategoryCount", "lcu::model::ItemCategory", "lcu::model::Game",
        "lol_trovanta_lib::DumpEntryView"}},
      {&lcu::meta::describe<StatusChanged>,
       {"lol_trovanta_lib::StatusChanged", "lcu::watcher::ConnectionStatus", "lcu::discovery::CredentialSource",
        "lcu::watcher::SummonerBrief"}},
  };
  for (const auto& c : cases) {
    // A fresh registry per case keeps earlier roots out of the recorded order.
    TypeRegistry types;
    const TypeEntry& root = types.register_type(c.root());
    std::vector<std::string> order;
    for (const auto& e : types.entries()) order.push_back(e.path);
    EXPECT_EQ(order, c.order);
    // Again, directly or through a type reached on the way: the same entries, nothing added.
    EXPECT_EQ(&types.register_type(c.root()), &root);
    // Every entry is found again at its own deque address.
    for (const auto& e : types.entries()) EXPECT_EQ(types.find(e.path), &e);
    EXPECT_EQ(types.entries().size(), c.order.size());
  }

  // AccountLink's pending field reaches the already registered LinkChallenge, which yields its
  // existing entry. Only AccountLink is added, for a total of three entries.
  TypeRegistry types;
  const TypeEntry& challenge = types.register_type(lcu::meta::describe<LinkChallenge>());
  types.register_type(lcu::meta::describe<AccountLink>());
  EXPECT_EQ(&types.register_type(lcu::meta::describe<LinkChallenge>()), &challenge);
  EXPECT_EQ(types.entries().size(), 3u);
}

TEST(TypeRegistry, CommandResultIsOneGenericEntryFilledPerCommand) {
  TypeRegistry types;
  const TypeRef a = types.register_command_result(TypeRef::text());
  const TypeRef b = types.register_command_result(TypeRef::unit());
  EXPECT_EQ(type_notation(a), std::string(kCommandResultPath) + "<text, text>");
  EXPECT_EQ(type_notation(b), std::string(kCommandResultPath) + "<unit, text>");
  // Two fillings share one entry. The arguments live in the returned refs, not in the registry.
  ASSERT_EQ(types.entries().size(), 1u);
  const TypeEntry& e = types.entries().front();
  EXPECT_EQ(e.kind, TypeEntry::Kind::Result);
  EXPECT_EQ(e.generics, (std::vector<std::string>{"T", "E"}));
  ASSERT_EQ(e.variants.size(), 2u);
  // The case fields are unnamed, so each renders as a colon followed by its parameter.
  EXPECT_EQ(fields_of(e.variants[0].fields), ":T");
  EXPECT_EQ(fields_of(e.variants[1].fields), ":E");
}

// Each entry's declaration place is the description beside the type's declaration: a line of
// the file that declares the type.
TEST(TypeRegistry, DeclarationPlacesPointAtTheDeclarations) {
  for (const auto& e : app_registry().types.entries()) {
    // The result entry's place lies in the registry's own source, not beside a declaration, so it
    // is skipped.
    if (e.kind == TypeEntry::Kind::Result) continue;
    const std::string file(e.place.file);
    // A path starting with a slash is opened as given, and any other path is taken relative to
    // LT_SOURCE_DIR.
    std::ifstream in(file.rfind('/', 0) == 0 ? file : std::string(LT_SOURCE_DIR) + "/" + file);
    ASSERT_TRUE(in) << e.path << ": " << file;
    std::string line;
    std::string at_place;
    bool declared = false;
    for (std::uint32_t n = 1; std::getline(in, line); ++n) {
      // The type counts as declared when any line of the file starts with "struct Name " or "enum
      // class Name ".
      declared =
          declared || line.rfind("struct " + e.name + " ", 0) == 0 || line.rfind("enum class " + e.name + " ", 0) == 0;
      if (n == e.place.line) at_place = line;
    }
    EXPECT_TRUE(declared) << e.path << " is not declared in " << file;
    // The recorded line must be the one calling .described(, the description placed beside the
    // type.
    EXPECT_NE(at_place.find(".described("), std::string::npos)
        << e.path << " at " << file << ":" << e.place.line << " is: " << at_place;
  }
}

TEST(WireName, NoRuleKeepsTheDeclaredName) {
  EXPECT_EQ(wire_name(std::nullopt, "current_icon_id"), "current_icon_id");
  // Under CamelCase, underscores are dropped and the following letter is raised, so
  // current_icon_id becomes currentIconId.
  EXPECT_EQ(wire_name(NamingRule::CamelCase, "current_icon_id"), "currentIconId");
}

}  // namespace
}  // namespace lt::backend
