/*
 * Checks the wire contract between the backend's value types and the page. to_json output is
 * compared byte for byte with expected compact JSON, and StatusChanged is compared with the
 * connection status's own serializer. Each record's written member names and nulls are matched
 * against its type description. The enumerations' wire codes are round-tripped with strict
 * parsing, and the argument decoders are driven with good and bad argument objects to pin both the
 * decoded form and the exact rejection text.
 */
#include "backend/app_types.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "backend/app_args.hpp"
#include "backend/website/website_types.hpp"
#include "lcu/json/reader.hpp"
#include "lcu/json/record_meta.hpp"
#include "lt_settings.hpp"

namespace lt::backend {
namespace {

using lcu::model::CategoryCount;
using lcu::model::Game;
using lcu::model::ItemCategory;

// Each case pairs a produced text with an exact expected text. A change in member order, in naming
// (snake_case fields become camelCase), in escaping or in null handling therefore fails here with
// the case's label.
TEST(AppTypesJson, WritesCompactlyInDeclaredOrderWithNullForEmptyMembers) {
  struct Case {
    const char* what;
    std::string json;
    std::string expected;
  };
  DumpResult dump;
  // The backslashes in this raw string must come out doubled in the JSON text.
  dump.dir = R"(C:\Users\Spieler\AppData\dumps\20260101-120000)";
  dump.anonymized = true;
  // The largest uint32 value, which must be written as that plain unsigned number.
  dump.ok_count = 4294967295u;
  dump.total = 2;
  dump.jwt_found = 1;
  // The enumeration members inside a record are written as their uppercase codes, "TFT_COMPANION"
  // and "TFT".
  dump.inventory = {CategoryCount{ItemCategory::TftCompanion, Game::Tft, 3, 0}};
  dump.entries = {
      DumpEntryView{"session", "/lol-login/v1/session", 200, true, 12, 345, "object", std::nullopt},
      DumpEntryView{"x", "/x", std::nullopt, false, 0, 0, std::nullopt, "Zeitüberschreitung \"x\""},
  };
  LocalizedNames names;
  names.locale = "de_DE";
  names.skins = {{"1001", "Ahri, die Füchsin"}, {"10", "b"}};
  names.cosmetics = {{"EMOTE:1501", "Winken"}};

  // Bare enumerations are written as lowercase strings. The website records are covered as well,
  // including a nested record (pending), a nested name pair with one empty side, and optionals
  // written as null rather than left out.
  const Case cases[] = {
      {"app info", to_json(AppInfo{"0.5.2", "x"}), R"({"version":"0.5.2","disclaimer":"x"})"},
      {"empty names", to_json(LocalizedNames{"en_US", {}, {}, {}, {}}),
       R"({"locale":"en_US","skins":{},"icons":{},"champions":{},"cosmetics":{}})"},
      // Keys in byte order: "10" before "1001".
      {"names", to_json(names),
       R"({"locale":"de_DE","skins":{"10":"b","1001":"Ahri, die Füchsin"},"icons":{},)"
       R"("champions":{},"cosmetics":{"EMOTE:1501":"Winken"}})"},
      {"progress", to_json(DumpProgress{3, 40}), R"({"done":3,"total":40})"},
      {"empty dump", to_json(DumpResult{}),
       R"({"dir":"","anonymized":false,"okCount":0,"total":0,"gameVersion":null,)"
       R"("tlsSubject":null,"jwtFound":0,"inventory":[],"entries":[]})"},
      {"dump", to_json(dump),
       R"({"dir":"C:\\Users\\Spieler\\AppData\\dumps\\20260101-120000","anonymized":true,)"
       R"("okCount":4294967295,"total":2,"gameVersion":null,"tlsSubject":null,"jwtFound":1,)"
       R"("inventory":[{"category":"TFT_COMPANION","game":"TFT","owned":3,"temporary":0}],)"
       R"("entries":[{"id":"session","path":"/lol-login/v1/session","status":200,"ok":true,)"
       R"("elapsedMs":12,"bytes":345,"shape":"object","error":null},)"
       R"({"id":"x","path":"/x","status":null,"ok":false,"elapsedMs":0,"bytes":0,"shape":null,)"
       R"("error":"Zeitüberschreitung \"x\""}]})"},
      {"language", to_json(Language::En), R"("en")"},
      {"format", to_json(ExportFormat::Csv), R"("csv")"},
      {"target", to_json(WebTarget::Profile), R"("profile")"},
      {"account without link", to_json(AccountLink{}),
       R"({"linked":false,"riotId":null,"profileUrl":null,"lastUpload":null,"visibility":null,)"
       R"("pending":null,"website":""})"},
      {"account with pending link",
       to_json(AccountLink{true, "Spieler#EUW", "https://w/p/1", "2026-01-01T00:00:00Z", "public",
                           LinkChallenge{4711, {"Poro", std::nullopt}, "2026-01-01T00:10:00Z", "Spieler#EUW"},
                           "https://w"}),
       R"({"linked":true,"riotId":"Spieler#EUW","profileUrl":"https://w/p/1",)"
       R"("lastUpload":"2026-01-01T00:00:00Z","visibility":"public","pending":{"iconId":4711,)"
       R"("iconName":{"de":"Poro","en":null},"expiresAt":"2026-01-01T00:10:00Z",)"
       R"("riotId":"Spieler#EUW"},"website":"https://w"})"},
      {"icon name", to_json(IconName{}), R"({"de":null,"en":null})"},
      {"upload without warnings", to_json(UploadResult{"s1", "verified", 0, {}, "https://w/p"}),
       R"({"snapshotId":"s1","trustLevel":"verified","items":0,"warnings":[],"profileUrl":"https://w/p"})"},
      {"upload", to_json(UploadResult{"s1", "basic", 12, {"a", "b"}, "p"}),
       R"({"snapshotId":"s1","trustLevel":"basic","items":12,"warnings":["a","b"],"profileUrl":"p"})"},
      {"empty check", to_json(LinkCheck{}), R"({"linked":false,"iconId":null,"currentIconId":null,"profileUrl":null})"},
      {"check", to_json(LinkCheck{true, 7, 0, "p"}),
       R"({"linked":true,"iconId":7,"currentIconId":0,"profileUrl":"p"})"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.json, c.expected) << c.what;
}

// The transparent declaration makes StatusChanged write exactly what
// lcu::serialize_connection_status writes for each status kind. write_event_json, the shell's
// hook, goes through the same writer.
TEST(AppTypesJson, StatusChangedIsWrittenAsTheStatusItself) {
  using CS = lcu::ConnectionStatus;
  const CS statuses[] = {
      {CS::Starting{}},
      {CS::NotRunning{1000}},
      {CS::Connected{51234, {lcu::CredentialSource::Lockfile{R"(C:\lockfile)"}}, {"Ä", "EUW", 30, 1}}},
  };
  for (const auto& status : statuses) {
    EXPECT_EQ(to_json(StatusChanged{status}), lcu::serialize_connection_status(status));
    EXPECT_EQ(write_event_json(StatusChanged{status}), lcu::serialize_connection_status(status));
  }
  // A fixed text as well, so a change in the shared serializer itself is noticed: NotRunning{1000}
  // gives state "notRunning" and retryInMs 1000.
  EXPECT_EQ(to_json(StatusChanged{{CS::NotRunning{1000}}}), R"({"state":"notRunning","retryInMs":1000})");
  EXPECT_EQ(write_event_json(DumpProgress{1, 2}), R"({"done":1,"total":2})");
}

// The notice is spelled out in full, so any edit to kDisclaimer shows up here; the version is
// compared with the build setting, not a literal.
TEST(AppTypesJson, AppInfoIsTheFixedVersionAndNotice) {
  const AppInfo info = current_app_info();
  EXPECT_EQ(info.version, lt::settings::kAppVersion);
  EXPECT_EQ(info.disclaimer,
            "LoL Trovanta isn't endorsed by Riot Games and doesn't reflect the views or opinions "
            "of Riot Games or anyone officially involved in producing or managing Riot Games "
            "properties. Riot Games, and all associated properties are trademarks or registered "
            "trademarks of Riot Games, Inc.");
}

// The writers and the descriptions the page's types are generated from are kept apart; every
// record's members must come out under the described wire names, in the described order.
TEST(AppTypesJson, MembersFollowTheTypeDescriptions) {
  struct Case {
    const lcu::meta::TypeMeta& meta;
    std::string json;
  };
  const Case cases[] = {
      {lcu::meta::describe<AppInfo>(), to_json(AppInfo{})},
      {lcu::meta::describe<LocalizedNames>(), to_json(LocalizedNames{})},
      {lcu::meta::describe<DumpProgress>(), to_json(DumpProgress{})},
      {lcu::meta::describe<DumpEntryView>(), to_json(DumpEntryView{})},
      {lcu::meta::describe<DumpResult>(), to_json(DumpResult{})},
      {lcu::meta::describe<IconName>(), to_json(IconName{})},
      {lcu::meta::describe<LinkChallenge>(), to_json(LinkChallenge{})},
      {lcu::meta::describe<AccountLink>(), to_json(AccountLink{})},
      {lcu::meta::describe<UploadResult>(), to_json(UploadResult{})},
      {lcu::meta::describe<LinkCheck>(), to_json(LinkCheck{})},
  };
  for (const auto& c : cases) {
    std::vector<std::string> written;
    std::vector<bool> null_written;
    // Records each key and whether its value is null, in the order the reader meets them in the
    // text.
    auto collect = [&](std::string&& key, nlohmann::json&& value) {
      written.push_back(std::move(key));
      null_written.push_back(value.is_null());
    };
    // The reader fails on anything that is not a JSON object, which stops this case before any
    // comparison.
    ASSERT_TRUE(lcu::json::read_object_entries<nlohmann::json>(c.json, collect)) << c.json;
    std::vector<std::string> described;
    for (const auto& field : c.meta.fields) {
      // wire_name applies the record's naming rule; under camel case, "ok_count" becomes
      // "okCount", matching what to_json writes.
      described.push_back(lcu::meta::wire_name(c.meta.naming, field.name));
    }
    EXPECT_EQ(written, described) << c.meta.name;
    // A default value leaves every nullable member empty: written as null, never left out.
    for (std::size_t i = 0; i < c.meta.fields.size() && i < null_written.size(); ++i) {
      EXPECT_EQ(null_written[i], c.meta.fields[i].nullable) << c.meta.name << "." << c.meta.fields[i].name;
    }
  }
}

TEST(AppEnums, WireFormsRoundTripAndNothingElseParses) {
  // Each code must parse back to the value it came from.
  for (auto lang : {Language::De, Language::En}) EXPECT_EQ(parse_language(language_code(lang)), lang);
  for (auto f : {ExportFormat::Json, ExportFormat::Csv}) {
    EXPECT_EQ(parse_export_format(export_format_code(f)), f);
  }
  for (auto t : {WebTarget::Home, WebTarget::Profile, WebTarget::Login}) {
    EXPECT_EQ(parse_web_target(web_target_code(t)), t);
  }
  // The descriptions' variants, in declared order, are the same wire forms.
  auto described = [](const lcu::meta::TypeMeta& m) {
    std::vector<std::string> out;
    for (const auto& v : m.variants) out.push_back(lcu::meta::wire_name(m.naming, v.name));
    return out;
  };
  EXPECT_EQ(described(lcu::meta::describe<Language>()), (std::vector<std::string>{"de", "en"}));
  EXPECT_EQ(described(lcu::meta::describe<ExportFormat>()), (std::vector<std::string>{"json", "csv"}));
  EXPECT_EQ(described(lcu::meta::describe<WebTarget>()), (std::vector<std::string>{"home", "profile", "login"}));
  EXPECT_EQ(language_code(Language::De), "de");
  EXPECT_EQ(export_format_code(ExportFormat::Json), "json");
  EXPECT_EQ(web_target_code(WebTarget::Login), "login");

  // Parsing is exact: a different letter case, a trailing space or an unknown code gives no value.
  for (const char* bad : {"DE", "De", "de ", "", "fr"}) EXPECT_FALSE(parse_language(bad)) << bad;
  for (const char* bad : {"JSON", "xlsx", ""}) EXPECT_FALSE(parse_export_format(bad)) << bad;
  for (const char* bad : {"Home", "admin", ""}) EXPECT_FALSE(parse_web_target(bad)) << bad;
}

// decode_args names the argument key and the command in every rejection, in front of the decoder's
// own reason.
TEST(AppArgs, DecodesTheWireFormsAndRejectsWithTheReadersReason) {
  using lt::webview::decode_args;
  using nlohmann::json;
  struct Case {
    std::function<lcu::Result<std::string, std::string>(const json&)> decode;
    const char* args;
    std::string expected;  // the decoded wire form, or the rejection text
  };
  // Each lambda maps the decoded value back to its wire code, so success and failure can be
  // compared as one string.
  auto lang = [](const json& a) {
    return decode_args<Language>("set_language", a, {"lang"}).map([](auto t) {
      return std::string(language_code(std::get<0>(t)));
    });
  };
  auto format = [](const json& a) {
    return decode_args<ExportFormat>("export_collection", a, {"format"}).map([](auto t) {
      return std::string(export_format_code(std::get<0>(t)));
    });
  };
  auto target = [](const json& a) {
    return decode_args<WebTarget>("open_website", a, {"target"}).map([](auto t) {
      return std::string(web_target_code(std::get<0>(t)));
    });
  };
  // The cases cover an extra key, which is ignored, wrong case, wrong JSON type and a missing key.
  // For WebTarget they also cover the single-member object form. Its member must hold null, and an
  // object with zero or two members is refused before its key is looked at. Two variants are
  // listed as "`a` or `b`", three as "one of".
  const Case cases[] = {
      {lang, R"({"lang":"de"})", "de"},
      {lang, R"({"lang":"en","other":1})", "en"},
      {lang, R"({"lang":"fr"})",
       "invalid args `lang` for command `set_language`: unknown variant `fr`, expected `de` or `en`"},
      {lang, R"({"lang":"EN"})",
       "invalid args `lang` for command `set_language`: unknown variant `EN`, expected `de` or `en`"},
      {lang, R"({"lang":1})",
       "invalid args `lang` for command `set_language`: invalid type: integer `1`, expected a string"},
      {lang, R"({})", "invalid args `lang` for command `set_language`: command set_language missing required key lang"},
      {format, R"({"format":"csv"})", "csv"},
      {format, R"({"format":"json"})", "json"},
      {format, R"({"format":"xlsx"})",
       "invalid args `format` for command `export_collection`: unknown variant `xlsx`, expected `json` or `csv`"},
      {target, R"({"target":"login"})", "login"},
      {target, R"({"target":"Home"})",
       "invalid args `target` for command `open_website`: unknown variant `Home`, expected one of "
       "`home`, `profile`, `login`"},
      {target, R"({"target":null})",
       "invalid args `target` for command `open_website`: invalid type: null, expected string or map"},
      {target, R"({"target":3})",
       "invalid args `target` for command `open_website`: invalid type: integer `3`, expected string or map"},
      {target, R"({"target":{"login":null}})", "login"},
      {target, R"({"target":{"home":null}})", "home"},
      {target, R"({"target":{"login":1}})",
       "invalid args `target` for command `open_website`: invalid type: integer `1`, expected unit"},
      {target, R"({"target":{"login":null,"home":null}})",
       "invalid args `target` for command `open_website`: invalid value: map, expected map with a single key"},
      {target, R"({"target":{}})",
       "invalid args `target` for command `open_website`: invalid value: map, expected map with a single key"},
      {target, R"({"target":{"Login":null}})",
       "invalid args `target` for command `open_website`: unknown variant `Login`, expected one of "
       "`home`, `profile`, `login`"},
      {target, R"({"target":["login"]})",
       "invalid args `target` for command `open_website`: invalid type: sequence, expected string or map"},
  };
  for (const auto& c : cases) {
    auto r = c.decode(json::parse(c.args));
    // A success yields the wire code and a failure its error text; either is compared with the one
    // expected string.
    EXPECT_EQ(r ? *r : r.error(), c.expected) << c.args;
  }
}

}  // namespace
}  // namespace lt::backend
