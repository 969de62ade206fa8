#include "backend/website/website_types.hpp"

#include <utility>

#include "lcu/util/json_writer.hpp"

namespace lt::backend {
namespace {

using lcu::meta::Field;
using lcu::meta::FieldType;
using lcu::meta::NamingRule;
using lcu::meta::TypeKind;
using lcu::meta::TypeMeta;

constexpr std::string_view kWebsite = "lol_trovanta_lib::website";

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

TypeMeta record(std::string_view name, lcu::meta::DeclPlace place,
                std::optional<std::string_view> doc, std::vector<Field> fields) {
  TypeMeta t;
  t.name = name;
  t.module_path = kWebsite;
  t.doc = doc;
  t.place = place;
  t.kind = TypeKind::Record;
  t.naming = NamingRule::CamelCase;
  t.fields = std::move(fields);
  return t;
}

}  // namespace

void write_json(lcu::json::JsonWriter& out, const IconName& name) {
  out.begin_object().member("de", name.de).member("en", name.en).end_object();
}

void write_json(lcu::json::JsonWriter& out, const LinkChallenge& challenge) {
  out.begin_object().member("iconId", challenge.icon_id).key("iconName");
  write_json(out, challenge.icon_name);
  out.member("expiresAt", challenge.expires_at).member("riotId", challenge.riot_id).end_object();
}

void write_json(lcu::json::JsonWriter& out, const AccountLink& link) {
  out.begin_object()
      .member("linked", link.linked)
      .member("riotId", link.riot_id)
      .member("profileUrl", link.profile_url)
      .member("lastUpload", link.last_upload)
      .member("visibility", link.visibility)
      .key("pending");
  if (link.pending) {
    write_json(out, *link.pending);
  } else {
    out.null();
  }
  out.member("website", link.website).end_object();
}

void write_json(lcu::json::JsonWriter& out, const UploadResult& result) {
  out.begin_object()
      .member("snapshotId", result.snapshot_id)
      .member("trustLevel", result.trust_level)
      .member("items", result.items)
      .member("warnings", result.warnings)
      .member("profileUrl", result.profile_url)
      .end_object();
}

void write_json(lcu::json::JsonWriter& out, const LinkCheck& check) {
  out.begin_object()
      .member("linked", check.linked)
      .member("iconId", check.icon_id)
      .member("currentIconId", check.current_icon_id)
      .member("profileUrl", check.profile_url)
      .end_object();
}

std::string to_json(const IconName& name) { return compact(name); }
std::string to_json(const LinkChallenge& challenge) { return compact(challenge); }
std::string to_json(const AccountLink& link) { return compact(link); }
std::string to_json(const UploadResult& result) { return compact(result); }
std::string to_json(const LinkCheck& check) { return compact(check); }

// IconName is declared without a naming rule: its field names are its wire names. The
// description still says CamelCase because every description carries one; the registry
// records the absence (see type_registry.cpp).
const TypeMeta& icon_name_meta() {
  static const TypeMeta m = record("IconName", kIconNamePlace, std::nullopt,
                                   {nullable("de", FieldType::text()), nullable("en", FieldType::text())});
  return m;
}

const TypeMeta& link_challenge_meta() {
  static const TypeMeta m = record(
      "LinkChallenge", kLinkChallengePlace,
      "Laufende Verknüpfung, wie sie die UI anzeigt (ohne Secret).",
      {plain("icon_id", FieldType::u32()),
       plain("icon_name", FieldType::of(&icon_name_meta),
             "Name des Icons auf Deutsch und Englisch, damit man es im Client suchen kann."),
       plain("expires_at", FieldType::text()), plain("riot_id", FieldType::text())});
  return m;
}

const TypeMeta& account_link_meta() {
  static const TypeMeta m = record(
      "AccountLink", kAccountLinkPlace, std::nullopt,
      {plain("linked", FieldType::boolean()), nullable("riot_id", FieldType::text()),
       nullable("profile_url", FieldType::text()), nullable("last_upload", FieldType::text()),
       nullable("visibility", FieldType::text()),
       nullable("pending", FieldType::of(&link_challenge_meta)),
       plain("website", FieldType::text())});
  return m;
}

const TypeMeta& upload_result_meta() {
  static const TypeMeta m = record(
      "UploadResult", kUploadResultPlace, std::nullopt,
      {plain("snapshot_id", FieldType::text()), plain("trust_level", FieldType::text()),
       plain("items", FieldType::u32()), plain("warnings", FieldType::list(FieldType::text())),
       plain("profile_url", FieldType::text())});
  return m;
}

const TypeMeta& link_check_meta() {
  static const TypeMeta m = record(
      "LinkCheck", kLinkCheckPlace, std::nullopt,
      {plain("linked", FieldType::boolean()), nullable("icon_id", FieldType::u32()),
       nullable("current_icon_id", FieldType::u32()), nullable("profile_url", FieldType::text())});
  return m;
}

}  // namespace lt::backend
