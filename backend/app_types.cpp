#include "backend/app_types.hpp"

#include <array>
#include <utility>

#include "lcu/connection/connection_status_meta.hpp"
#include "lcu/util/json_writer.hpp"

namespace lt::backend {
namespace {

using lcu::meta::Field;
using lcu::meta::FieldType;
using lcu::meta::NamingRule;
using lcu::meta::TypeKind;
using lcu::meta::TypeMeta;
using lcu::meta::Variant;

constexpr std::array<std::pair<std::string_view, Language>, 2> kLanguages{{
    {"de", Language::De},
    {"en", Language::En},
}};
constexpr std::array<std::pair<std::string_view, ExportFormat>, 2> kExportFormats{{
    {"json", ExportFormat::Json},
    {"csv", ExportFormat::Csv},
}};
constexpr std::array<std::pair<std::string_view, WebTarget>, 3> kWebTargets{{
    {"home", WebTarget::Home},
    {"profile", WebTarget::Profile},
    {"login", WebTarget::Login},
}};

template <class E, std::size_t N>
std::string_view code_of(const std::array<std::pair<std::string_view, E>, N>& table, E value) {
  for (const auto& [code, v] : table) {
    if (v == value) return code;
  }
  return table[0].first;  // unreachable for a declared enumerator
}

template <class E, std::size_t N>
std::optional<E> parse_code(const std::array<std::pair<std::string_view, E>, N>& table,
                            std::string_view text) {
  for (const auto& [code, v] : table) {
    if (code == text) return v;
  }
  return std::nullopt;
}

void write_text_map(lcu::json::JsonWriter& out, std::string_view key,
                    const std::map<std::string, std::string>& map) {
  out.key(key).begin_object();
  for (const auto& [k, v] : map) out.member(k, v);
  out.end_object();
}

template <class T>
std::string compact(const T& value) {
  lcu::json::JsonWriter out;
  write_json(out, value);
  return std::move(out).take();
}

Field plain(std::string_view name, FieldType type, std::optional<std::string_view> doc = {}) {
  return Field{name, std::move(type), doc, false, false};
}
Field nullable(std::string_view name, FieldType inner) {
  return Field{name, FieldType::nullable(std::move(inner)), std::nullopt, true, false};
}

TypeMeta lowercase_enum(std::string_view name, std::string_view module_path,
                        lcu::meta::DeclPlace place, std::vector<std::string_view> variants) {
  TypeMeta t;
  t.name = name;
  t.module_path = module_path;
  t.place = place;
  t.kind = TypeKind::Enum;
  t.naming = NamingRule::Lowercase;
  for (auto v : variants) t.variants.push_back(Variant{v, std::nullopt, {}});
  return t;
}

TypeMeta record(std::string_view name, std::string_view module_path, lcu::meta::DeclPlace place,
                std::optional<std::string_view> doc, std::vector<Field> fields) {
  TypeMeta t;
  t.name = name;
  t.module_path = module_path;
  t.doc = doc;
  t.place = place;
  t.kind = TypeKind::Record;
  t.naming = NamingRule::CamelCase;
  t.fields = std::move(fields);
  return t;
}

constexpr std::string_view kLib = "lol_trovanta_lib";
constexpr std::string_view kNames = "lol_trovanta_lib::names";

}  // namespace

// ---- enumerations ---------------------------------------------------------------------------

std::string_view language_code(Language lang) { return code_of(kLanguages, lang); }
std::string_view export_format_code(ExportFormat format) { return code_of(kExportFormats, format); }
std::string_view web_target_code(WebTarget target) { return code_of(kWebTargets, target); }

std::optional<Language> parse_language(std::string_view code) { return parse_code(kLanguages, code); }
std::optional<ExportFormat> parse_export_format(std::string_view code) {
  return parse_code(kExportFormats, code);
}
std::optional<WebTarget> parse_web_target(std::string_view code) {
  return parse_code(kWebTargets, code);
}

AppInfo current_app_info() { return AppInfo{std::string(kAppVersion), std::string(kDisclaimer)}; }

// ---- JSON -------------------------------------------------------------------------------------

void write_json(lcu::json::JsonWriter& out, Language lang) { out.value(language_code(lang)); }
void write_json(lcu::json::JsonWriter& out, ExportFormat format) {
  out.value(export_format_code(format));
}
void write_json(lcu::json::JsonWriter& out, WebTarget target) { out.value(web_target_code(target)); }

void write_json(lcu::json::JsonWriter& out, const AppInfo& info) {
  out.begin_object().member("version", info.version).member("disclaimer", info.disclaimer).end_object();
}

void write_json(lcu::json::JsonWriter& out, const LocalizedNames& names) {
  out.begin_object().member("locale", names.locale);
  write_text_map(out, "skins", names.skins);
  write_text_map(out, "icons", names.icons);
  write_text_map(out, "champions", names.champions);
  write_text_map(out, "cosmetics", names.cosmetics);
  out.end_object();
}

void write_json(lcu::json::JsonWriter& out, const DumpProgress& progress) {
  out.begin_object().member("done", progress.done).member("total", progress.total).end_object();
}

void write_json(lcu::json::JsonWriter& out, const DumpEntryView& entry) {
  out.begin_object()
      .member("id", entry.id)
      .member("path", entry.path)
      .member("status", entry.status)
      .member("ok", entry.ok)
      .member("elapsedMs", entry.elapsed_ms)
      .member("bytes", entry.bytes)
      .member("shape", entry.shape)
      .member("error", entry.error)
      .end_object();
}

void write_json(lcu::json::JsonWriter& out, const DumpResult& result) {
  out.begin_object()
      .member("dir", result.dir)
      .member("anonymized", result.anonymized)
      .member("okCount", result.ok_count)
      .member("total", result.total)
      .member("gameVersion", result.game_version)
      .member("tlsSubject", result.tls_subject)
      .member("jwtFound", result.jwt_found);
  lcu::model::write_category_counts(out, "inventory", result.inventory);
  out.key("entries").begin_array();
  for (const auto& entry : result.entries) write_json(out, entry);
  out.end_array().end_object();
}

void write_json(lcu::json::JsonWriter& out, const StatusChanged& event) {
  lcu::write_connection_status(out, event.status);
}

std::string to_json(Language lang) { return compact(lang); }
std::string to_json(ExportFormat format) { return compact(format); }
std::string to_json(WebTarget target) { return compact(target); }
std::string to_json(const AppInfo& info) { return compact(info); }
std::string to_json(const LocalizedNames& names) { return compact(names); }
std::string to_json(const DumpProgress& progress) { return compact(progress); }
std::string to_json(const DumpEntryView& entry) { return compact(entry); }
std::string to_json(const DumpResult& result) { return compact(result); }
std::string to_json(const StatusChanged& event) { return compact(event); }

// ---- typed-binding descriptions -------------------------------------------------------------

const TypeMeta& language_meta() {
  static const TypeMeta m = lowercase_enum("Language", kNames, kLanguagePlace, {"De", "En"});
  return m;
}

const TypeMeta& export_format_meta() {
  static const TypeMeta m = lowercase_enum("ExportFormat", kLib, kExportFormatPlace, {"Json", "Csv"});
  return m;
}

const TypeMeta& web_target_meta() {
  static const TypeMeta m =
      lowercase_enum("WebTarget", kLib, kWebTargetPlace, {"Home", "Profile", "Login"});
  return m;
}

const TypeMeta& app_info_meta() {
  static const TypeMeta m =
      record("AppInfo", kLib, kAppInfoPlace, std::nullopt,
             {plain("version", FieldType::text()), plain("disclaimer", FieldType::text())});
  return m;
}

const TypeMeta& localized_names_meta() {
  static const TypeMeta m = record(
      "LocalizedNames", kNames, kLocalizedNamesPlace,
      "Namen je ID; Schlüssel als String, weil JSON-Objekte nur String-Schlüssel kennen.",
      {plain("locale", FieldType::text()),
       plain("skins", FieldType::text_map(), "Skins, Stufen-Skins und Chromas"),
       plain("icons", FieldType::text_map()), plain("champions", FieldType::text_map()),
       plain("cosmetics", FieldType::text_map(), "Schlüssel `KATEGORIE:ID`, z. B. `EMOTE:1501`")});
  return m;
}

const TypeMeta& dump_progress_meta() {
  static const TypeMeta m =
      record("DumpProgress", kLib, kDumpProgressPlace, "Fortschritt des Raw-Dumps.",
             {plain("done", FieldType::u32()), plain("total", FieldType::u32())});
  return m;
}

const TypeMeta& dump_entry_view_meta() {
  static const TypeMeta m = record(
      "DumpEntryView", kLib, kDumpEntryViewPlace, std::nullopt,
      {plain("id", FieldType::text()), plain("path", FieldType::text()),
       nullable("status", FieldType::u16()), plain("ok", FieldType::boolean()),
       plain("elapsed_ms", FieldType::u32()), plain("bytes", FieldType::u32()),
       nullable("shape", FieldType::text()), nullable("error", FieldType::text())});
  return m;
}

const TypeMeta& dump_result_meta() {
  static const TypeMeta m = record(
      "DumpResult", kLib, kDumpResultPlace, std::nullopt,
      {plain("dir", FieldType::text()), plain("anonymized", FieldType::boolean()),
       plain("ok_count", FieldType::u32()), plain("total", FieldType::u32()),
       nullable("game_version", FieldType::text()), nullable("tls_subject", FieldType::text()),
       plain("jwt_found", FieldType::u32()),
       plain("inventory", FieldType::list(FieldType::of(&lcu::model::category_count_meta))),
       plain("entries", FieldType::list(FieldType::of(&dump_entry_view_meta)))});
  return m;
}

const TypeMeta& status_changed_meta() {
  static const TypeMeta m = [] {
    TypeMeta t;
    t.name = "StatusChanged";
    t.module_path = kLib;
    t.doc = "Verbindungsstatus hat sich geändert.";
    t.place = kStatusChangedPlace;
    t.kind = TypeKind::Transparent;
    t.naming = NamingRule::CamelCase;
    t.fields = {plain("", FieldType::of(&lcu::connection_status_meta))};
    return t;
  }();
  return m;
}

}  // namespace lt::backend
