/*
 * Builds the binding descriptions of the status union, the credential-source union and the
 * summoner record by hand. They repeat the names, tags, camelCase rule, field order and doc texts
 * of the json tables in the status header, so a change there must be repeated here. Each accessor
 * fills a function-local static on its first call and returns a reference that lives until program
 * exit.
 */
#include "lcu/connection/connection_status_meta.hpp"

namespace lcu {

using meta::Field;
using meta::FieldType;
using meta::NamingRule;
using meta::TypeKind;
using meta::TypeMeta;
using meta::Variant;

namespace {

// Builds a field with only a name and type: the optional third member is left empty and both flags
// are false.
Field plain(std::string_view name, FieldType type) {
  return Field{name, std::move(type), std::nullopt, false, false};
}

}  // namespace

const TypeMeta& connection_status_meta() {
  // The lambda runs once, on the first call; C++ makes that static initialization thread-safe.
  static const TypeMeta m = [] {
    TypeMeta t;
    t.name = "ConnectionStatus";
    t.module_path = "lcu::watcher";
    t.place = kConnectionStatusPlace;
    t.kind = TypeKind::TaggedUnion;
    t.naming = NamingRule::CamelCase;
    t.tag = "state";
    // Variants and fields follow the header's declaration order, and Connected carries no doc, as
    // in the header. The nested types are passed as accessor pointers rather than called here.
    t.variants = {
        Variant{"Starting", "Noch keine Prüfung gelaufen.", {}},
        Variant{"NotRunning", "Kein Client gefunden.", {plain("retry_in_ms", FieldType::u32())}},
        Variant{"NotLoggedIn",
                "Client läuft, aber (noch) kein Summoner verfügbar: Login, Startphase.",
                {plain("port", FieldType::u16()), plain("retry_in_ms", FieldType::u32())}},
        Variant{"Connected",
                std::nullopt,
                {plain("port", FieldType::u16()),
                 plain("source", FieldType::of(&credential_source_meta)),
                 plain("summoner", FieldType::of(&summoner_brief_meta))}},
        Variant{"Error",
                "Client gefunden, aber Verbindung/TLS scheitert.",
                {plain("message", FieldType::text()), plain("retry_in_ms", FieldType::u32())}},
    };
    return t;
  }();
  return m;
}

const TypeMeta& credential_source_meta() {
  static const TypeMeta m = [] {
    TypeMeta t;
    t.name = "CredentialSource";
    t.module_path = "lcu::discovery";
    // Unlike the status union, this type carries a type-level doc, taken from its header table.
    t.doc = "Woher die Zugangsdaten stammen.";
    t.place = kCredentialSourcePlace;
    t.kind = TypeKind::TaggedUnion;
    t.naming = NamingRule::CamelCase;
    t.tag = "kind";
    t.variants = {
        Variant{"ProcessCommandLine", std::nullopt, {}},
        Variant{"Lockfile", std::nullopt, {plain("path", FieldType::text())}},
    };
    return t;
  }();
  return m;
}

const TypeMeta& summoner_brief_meta() {
  static const TypeMeta m = [] {
    TypeMeta t;
    t.name = "SummonerBrief";
    t.module_path = "lcu::watcher";
    t.doc = "Kurzinfo zum eingeloggten Account für die UI.";
    t.place = kSummonerBriefPlace;
    // A record fills `fields` instead of a tag and variants.
    t.kind = TypeKind::Record;
    t.naming = NamingRule::CamelCase;
    t.fields = {
        plain("game_name", FieldType::text()),
        plain("tag_line", FieldType::text()),
        plain("summoner_level", FieldType::u32()),
        plain("profile_icon_id", FieldType::u32()),
    };
    return t;
  }();
  return m;
}

}  // namespace lcu
