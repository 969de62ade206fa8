#pragma once
// The records a raw dump writes about itself, and the file form of every dump file.
//
// Dump files are JSON with two-space indentation and every object's keys in ascending byte order
// at every level, with no line feed at the end: nlohmann::json's own layout (`dump(2)`) of a
// value, whose objects keep their members sorted. The records are written member by member in
// their declared order and then laid out as such a value, so the order of writing never reaches
// a file.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "lcu/collection/model.hpp"
#include "lcu/connection/connection_status.hpp"
#include "lcu/connection/error.hpp"
#include "lcu/connection/peer_cert_info.hpp"
#include "lcu/dump/endpoints.hpp"
#include "lcu/dump/jwt_redaction.hpp"
#include "lcu/json/packed_value.hpp"
#include "lcu/json/record.hpp"
#include "lcu/util/result.hpp"

namespace lcu::json {
class JsonWriter;
}

namespace lcu::dump {

// The format id of a dump's manifest.
inline constexpr std::string_view DUMP_SCHEMA = "lol-trovanta.raw-dump/1";

inline constexpr std::string_view kManifestFile = "manifest.json";
inline constexpr std::string_view kInventoryFile = "normalized.inventory.json";

// One endpoint of the dump.
struct DumpEntry {
  std::string id;
  std::string path;  // as requested (pseudonymised when anonymizing); the row's path without a summoner
  EndpointGroup group = EndpointGroup::Meta;
  std::optional<std::uint16_t> status;  // none when no answer arrived
  bool ok = false;                      // status 200..299
  std::uint64_t elapsed_ms = 0;         // the request and its whole body read; 0 without an answer
  std::uint64_t bytes = 0;              // the body as received; 0 without an answer
  std::optional<std::string> shape;     // summarize_shape of the value written, or "text"
  std::optional<std::string> file;      // the file's name in the dump folder
  std::optional<std::string> error;     // "HTTP " + status outside 2xx, or the failure's text

  friend bool operator==(const DumpEntry&, const DumpEntry&) = default;
};

// Written as one object with every member, absent values as null.
constexpr auto json_record(json::For<DumpEntry>) {
  using json::field;
  return json::record<DumpEntry>("DumpEntry", field("id", &DumpEntry::id), field("path", &DumpEntry::path),
                                 field("group", &DumpEntry::group), field("status", &DumpEntry::status),
                                 field("ok", &DumpEntry::ok), field("elapsed_ms", &DumpEntry::elapsed_ms),
                                 field("bytes", &DumpEntry::bytes), field("shape", &DumpEntry::shape),
                                 field("file", &DumpEntry::file), field("error", &DumpEntry::error))
      .camel_case();
}

// What "manifest.json" holds and the dump returns.
struct DumpManifest {
  std::string schema;
  std::string created_at;  // after every other file was written
  std::string tool_version;
  bool anonymized = false;
  CredentialSource credential_source;    // a lockfile path without the user name when anonymizing
  std::optional<PeerCertInfo> tls_peer;  // the client's last certificate at the end of the run
  std::optional<std::string> game_version;
  std::optional<nlohmann::json> region;  // "meta.region-locale" as answered
  std::vector<model::CategoryCount> inventory_summary;
  std::vector<JwtFinding> jwt;
  std::vector<DumpEntry> entries;
};

// Written as one object, members in declared order, absent values as null: "schema",
// "createdAt", "toolVersion", "anonymized", "credentialSource", "tlsPeer", "gameVersion",
// "region", "inventorySummary", "jwt", "entries".
constexpr auto json_record(json::For<DumpManifest>) {
  using json::field;
  using M = DumpManifest;
  return json::record<DumpManifest>("DumpManifest", field("schema", &M::schema), field("created_at", &M::created_at),
                                    field("tool_version", &M::tool_version), field("anonymized", &M::anonymized),
                                    field("credential_source", &M::credential_source), field("tls_peer", &M::tls_peer),
                                    field("game_version", &M::game_version), field("region", &M::region),
                                    field("inventory_summary", &M::inventory_summary), field("jwt", &M::jwt),
                                    field("entries", &M::entries))
      .camel_case();
}

// What `write` writes, as one JSON value (objects sorted by key).
Result<nlohmann::json, LcuError> written_value(const std::function<void(json::JsonWriter&)>& write);

// The manifest as one JSON value; fails with the JSON kind when it cannot be serialised.
Result<nlohmann::json, LcuError> serialize_manifest(const DumpManifest& manifest);

// The dump file form of a value (see above). Fails with the JSON kind when the value cannot be
// serialised (a text that is not UTF-8).
Result<std::string, LcuError> pretty_json_text(const nlohmann::json& value);

// Writes the dump file form of `value` to `path`, replacing any file there; the file appears
// complete or not at all (it is not waited for on the disk). Fails with the JSON kind
// (serialising) or the I/O kind (writing, closing, renaming).
Result<void, LcuError> write_pretty_json(const std::filesystem::path& path, const nlohmann::json& value);
// The same for a compact value, the same bytes, written in pieces as they are laid out, so that
// neither the whole text nor a tree of the value is ever held.
Result<void, LcuError> write_pretty_json(const std::filesystem::path& path, const json::PackedJson& value);

// Writes text as it is, with the same guarantees and the I/O kind on failure.
Result<void, LcuError> write_dump_text(const std::filesystem::path& path, std::string_view text);

// The current UTC time as "YYYYMMDD-HHMMSS": the name of a new dump's folder.
std::string format_dump_stamp();

}  // namespace lcu::dump
