#pragma once
// The application's own values that cross the bridge to the page: the answer of `app_info`,
// the UI language, the export format, the website target, the localized names, the raw dump's
// result and progress, and the status event's payload. Plain values; their tables at the end give
// their compact JSON forms (members in declared order, null for an absent optional) and their
// descriptions for the typed-binding registry.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lcu/collection/model.hpp"
#include "lt_settings.hpp"
#include "lcu/connection/connection_status.hpp"
#include "lcu/json/record.hpp"
#include "lcu/json/record_writer.hpp"

namespace lt::backend {

// ---- enumerations (lowercase on the wire) -----------------------------------------------

// The UI language; German is the program's default.
enum class Language : std::uint8_t { De, En };

enum class ExportFormat : std::uint8_t { Json, Csv };

// Which page of the website `open_website` opens.
enum class WebTarget : std::uint8_t { Home, Profile, Login };

// ---- records ------------------------------------------------------------------------------

inline constexpr std::string_view kAppVersion = lt::settings::kAppVersion;
inline constexpr std::string_view kDisclaimer =
    "LoL Trovanta isn't endorsed by Riot Games and doesn't reflect the views or opinions of Riot "
    "Games or anyone officially involved in producing or managing Riot Games properties. Riot "
    "Games, and all associated properties are trademarks or registered trademarks of Riot Games, "
    "Inc.";

struct AppInfo {
  std::string version;
  std::string disclaimer;

  friend bool operator==(const AppInfo&, const AppInfo&) = default;
};

// The answer of `app_info`: the same on every call, in every UI language.
AppInfo current_app_info();

// Names by id in one language. Keys are texts because JSON object keys are; cosmetics are
// keyed "CATEGORY:ID" ("EMOTE:1501").
struct LocalizedNames {
  std::string locale;
  std::map<std::string, std::string> skins;  // skins, tier skins and chromas
  std::map<std::string, std::string> icons;
  std::map<std::string, std::string> champions;
  std::map<std::string, std::string> cosmetics;

  friend bool operator==(const LocalizedNames&, const LocalizedNames&) = default;
};

// Payload of "dump-progress": endpoint results collected so far, of those scheduled.
struct DumpProgress {
  std::uint32_t done = 0;
  std::uint32_t total = 0;

  friend bool operator==(const DumpProgress&, const DumpProgress&) = default;
};

// One endpoint row of a raw dump.
struct DumpEntryView {
  std::string id;
  std::string path;
  std::optional<std::uint16_t> status;  // none when no answer arrived
  bool ok = false;
  std::uint32_t elapsed_ms = 0;
  std::uint32_t bytes = 0;
  std::optional<std::string> shape;
  std::optional<std::string> error;

  friend bool operator==(const DumpEntryView&, const DumpEntryView&) = default;
};

// The answer of `run_raw_dump`.
struct DumpResult {
  std::string dir;
  bool anonymized = false;
  std::uint32_t ok_count = 0;
  std::uint32_t total = 0;
  std::optional<std::string> game_version;
  std::optional<std::string> tls_subject;
  std::uint32_t jwt_found = 0;
  std::vector<lcu::model::CategoryCount> inventory;
  std::vector<DumpEntryView> entries;

  friend bool operator==(const DumpResult&, const DumpResult&) = default;
};

// Payload of "status-changed": written exactly as the status it carries.
struct StatusChanged {
  lcu::ConnectionStatus status;

  friend bool operator==(const StatusChanged&, const StatusChanged&) = default;
};

// ---- declarations: wire forms and binding descriptions (lcu/json/record.hpp) ----------------

inline constexpr std::string_view kLibModule = "lol_trovanta_lib";
inline constexpr std::string_view kNamesModule = "lol_trovanta_lib::names";

constexpr auto json_enum(lcu::json::For<Language>) {
  using lcu::json::variant;
  return lcu::json::enumeration<Language>("Language", variant(Language::De, "De"), variant(Language::En, "En"))
      .lowercase()
      .described(kNamesModule);
}

constexpr auto json_enum(lcu::json::For<ExportFormat>) {
  using lcu::json::variant;
  return lcu::json::enumeration<ExportFormat>("ExportFormat", variant(ExportFormat::Json, "Json"),
                                              variant(ExportFormat::Csv, "Csv"))
      .lowercase()
      .described(kLibModule);
}

constexpr auto json_enum(lcu::json::For<WebTarget>) {
  using lcu::json::variant;
  return lcu::json::enumeration<WebTarget>("WebTarget", variant(WebTarget::Home, "Home"),
                                           variant(WebTarget::Profile, "Profile"), variant(WebTarget::Login, "Login"))
      .lowercase()
      .described(kLibModule);
}

constexpr auto json_record(lcu::json::For<AppInfo>) {
  using lcu::json::field;
  return lcu::json::record<AppInfo>("AppInfo", field("version", &AppInfo::version),
                                    field("disclaimer", &AppInfo::disclaimer))
      .camel_case()
      .described(kLibModule);
}

constexpr auto json_record(lcu::json::For<LocalizedNames>) {
  using lcu::json::field;
  using N = LocalizedNames;
  return lcu::json::record<LocalizedNames>(
             "LocalizedNames", field("locale", &N::locale),
             field("skins", &N::skins).doc("Skins, Stufen-Skins und Chromas"), field("icons", &N::icons),
             field("champions", &N::champions),
             field("cosmetics", &N::cosmetics).doc("Schlüssel `KATEGORIE:ID`, z. B. `EMOTE:1501`"))
      .camel_case()
      .described(kNamesModule)
      .doc("Namen je ID; Schlüssel als String, weil JSON-Objekte nur String-Schlüssel kennen.");
}

constexpr auto json_record(lcu::json::For<DumpProgress>) {
  using lcu::json::field;
  return lcu::json::record<DumpProgress>("DumpProgress", field("done", &DumpProgress::done),
                                         field("total", &DumpProgress::total))
      .camel_case()
      .described(kLibModule)
      .doc("Fortschritt des Raw-Dumps.");
}

constexpr auto json_record(lcu::json::For<DumpEntryView>) {
  using lcu::json::field;
  using E = DumpEntryView;
  return lcu::json::record<DumpEntryView>("DumpEntryView", field("id", &E::id), field("path", &E::path),
                                          field("status", &E::status), field("ok", &E::ok),
                                          field("elapsed_ms", &E::elapsed_ms), field("bytes", &E::bytes),
                                          field("shape", &E::shape), field("error", &E::error))
      .camel_case()
      .described(kLibModule);
}

constexpr auto json_record(lcu::json::For<DumpResult>) {
  using lcu::json::field;
  using R = DumpResult;
  return lcu::json::record<DumpResult>(
             "DumpResult", field("dir", &R::dir), field("anonymized", &R::anonymized), field("ok_count", &R::ok_count),
             field("total", &R::total), field("game_version", &R::game_version), field("tls_subject", &R::tls_subject),
             field("jwt_found", &R::jwt_found), field("inventory", &R::inventory), field("entries", &R::entries))
      .camel_case()
      .described(kLibModule);
}

// Written as the status itself; its declared name has no naming rule of its own.
constexpr auto json_record(lcu::json::For<StatusChanged>) {
  return lcu::json::transparent<StatusChanged>("StatusChanged", &StatusChanged::status)
      .described(kLibModule)
      .doc("Verbindungsstatus hat sich geändert.");
}

// Wire forms: "de"/"en", "json"/"csv", "home"/"profile"/"login".
constexpr std::string_view language_code(Language lang) { return lcu::json::wire_code(lang); }
constexpr std::string_view export_format_code(ExportFormat format) { return lcu::json::wire_code(format); }
constexpr std::string_view web_target_code(WebTarget target) { return lcu::json::wire_code(target); }

// The value of an exact wire form (byte for byte, so "DE" is not German); none otherwise.
constexpr std::optional<Language> parse_language(std::string_view code) {
  return lcu::json::parse_wire_code<Language>(code);
}
constexpr std::optional<ExportFormat> parse_export_format(std::string_view code) {
  return lcu::json::parse_wire_code<ExportFormat>(code);
}
constexpr std::optional<WebTarget> parse_web_target(std::string_view code) {
  return lcu::json::parse_wire_code<WebTarget>(code);
}

// The whole compact JSON text of any declared value (lcu/json/record_writer.hpp).
using lcu::json::to_json;

// The desktop shell's hook for typed event payloads (found by argument-dependent lookup).
inline std::string write_event_json(const StatusChanged& event) { return to_json(event); }
inline std::string write_event_json(const DumpProgress& progress) { return to_json(progress); }

}  // namespace lt::backend
