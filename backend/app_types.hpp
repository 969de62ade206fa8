#pragma once
// The application's own values that cross the bridge to the page: the answer of `app_info`,
// the UI language, the export format, the website target, the localized names, the raw dump's
// result and progress, and the status event's payload. Plain values with their compact JSON
// writers (members in declared order, null for an absent optional) and their descriptions for
// the typed-binding registry.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lcu/collection/model.hpp"
#include "lcu/connection/connection_status.hpp"
#include "lcu/util/type_meta.hpp"

namespace lcu::json {
class JsonWriter;
}

namespace lt::backend {

// ---- enumerations (lowercase on the wire) -----------------------------------------------

// The UI language; German is the program's default.
inline constexpr lcu::meta::DeclPlace kLanguagePlace{"backend/app_types.hpp", __LINE__ + 1};
enum class Language : std::uint8_t { De, En };

inline constexpr lcu::meta::DeclPlace kExportFormatPlace{"backend/app_types.hpp", __LINE__ + 1};
enum class ExportFormat : std::uint8_t { Json, Csv };

// Which page of the website `open_website` opens.
inline constexpr lcu::meta::DeclPlace kWebTargetPlace{"backend/app_types.hpp", __LINE__ + 1};
enum class WebTarget : std::uint8_t { Home, Profile, Login };

// Wire forms: "de"/"en", "json"/"csv", "home"/"profile"/"login".
std::string_view language_code(Language lang);
std::string_view export_format_code(ExportFormat format);
std::string_view web_target_code(WebTarget target);

// The value of an exact wire form (byte for byte, so "DE" is not German); none otherwise.
std::optional<Language> parse_language(std::string_view code);
std::optional<ExportFormat> parse_export_format(std::string_view code);
std::optional<WebTarget> parse_web_target(std::string_view code);

// ---- records ------------------------------------------------------------------------------

inline constexpr std::string_view kAppVersion = "0.5.2";
inline constexpr std::string_view kDisclaimer =
    "LoL Trovanta isn't endorsed by Riot Games and doesn't reflect the views or opinions of Riot "
    "Games or anyone officially involved in producing or managing Riot Games properties. Riot "
    "Games, and all associated properties are trademarks or registered trademarks of Riot Games, "
    "Inc.";

inline constexpr lcu::meta::DeclPlace kAppInfoPlace{"backend/app_types.hpp", __LINE__ + 1};
struct AppInfo {
  std::string version;
  std::string disclaimer;

  friend bool operator==(const AppInfo&, const AppInfo&) = default;
};

// The answer of `app_info`: the same on every call, in every UI language.
AppInfo current_app_info();

// Names by id in one language. Keys are texts because JSON object keys are; cosmetics are
// keyed "CATEGORY:ID" ("EMOTE:1501").
inline constexpr lcu::meta::DeclPlace kLocalizedNamesPlace{"backend/app_types.hpp", __LINE__ + 1};
struct LocalizedNames {
  std::string locale;
  std::map<std::string, std::string> skins;  // skins, tier skins and chromas
  std::map<std::string, std::string> icons;
  std::map<std::string, std::string> champions;
  std::map<std::string, std::string> cosmetics;

  friend bool operator==(const LocalizedNames&, const LocalizedNames&) = default;
};

// Payload of "dump-progress": endpoint results collected so far, of those scheduled.
inline constexpr lcu::meta::DeclPlace kDumpProgressPlace{"backend/app_types.hpp", __LINE__ + 1};
struct DumpProgress {
  std::uint32_t done = 0;
  std::uint32_t total = 0;

  friend bool operator==(const DumpProgress&, const DumpProgress&) = default;
};

// One endpoint row of a raw dump.
inline constexpr lcu::meta::DeclPlace kDumpEntryViewPlace{"backend/app_types.hpp", __LINE__ + 1};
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
inline constexpr lcu::meta::DeclPlace kDumpResultPlace{"backend/app_types.hpp", __LINE__ + 1};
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
inline constexpr lcu::meta::DeclPlace kStatusChangedPlace{"backend/app_types.hpp", __LINE__ + 1};
struct StatusChanged {
  lcu::ConnectionStatus status;

  friend bool operator==(const StatusChanged&, const StatusChanged&) = default;
};

// ---- JSON (compact) -------------------------------------------------------------------------

// Each writes one value at the writer's current position.
void write_json(lcu::json::JsonWriter& out, Language lang);
void write_json(lcu::json::JsonWriter& out, ExportFormat format);
void write_json(lcu::json::JsonWriter& out, WebTarget target);
void write_json(lcu::json::JsonWriter& out, const AppInfo& info);
void write_json(lcu::json::JsonWriter& out, const LocalizedNames& names);
void write_json(lcu::json::JsonWriter& out, const DumpProgress& progress);
void write_json(lcu::json::JsonWriter& out, const DumpEntryView& entry);
void write_json(lcu::json::JsonWriter& out, const DumpResult& result);
void write_json(lcu::json::JsonWriter& out, const StatusChanged& event);

// The whole JSON text of one value.
std::string to_json(Language lang);
std::string to_json(ExportFormat format);
std::string to_json(WebTarget target);
std::string to_json(const AppInfo& info);
std::string to_json(const LocalizedNames& names);
std::string to_json(const DumpProgress& progress);
std::string to_json(const DumpEntryView& entry);
std::string to_json(const DumpResult& result);
std::string to_json(const StatusChanged& event);

// The desktop shell's hook for typed event payloads (found by argument-dependent lookup).
inline std::string write_event_json(const StatusChanged& event) { return to_json(event); }
inline std::string write_event_json(const DumpProgress& progress) { return to_json(progress); }

// ---- typed-binding descriptions -----------------------------------------------------------

const lcu::meta::TypeMeta& language_meta();
const lcu::meta::TypeMeta& export_format_meta();
const lcu::meta::TypeMeta& web_target_meta();
const lcu::meta::TypeMeta& app_info_meta();
const lcu::meta::TypeMeta& localized_names_meta();
const lcu::meta::TypeMeta& dump_progress_meta();
const lcu::meta::TypeMeta& dump_entry_view_meta();
const lcu::meta::TypeMeta& dump_result_meta();
const lcu::meta::TypeMeta& status_changed_meta();

}  // namespace lt::backend
