/*
 * Turns each endpoint result into a DumpEntry and, when an answer came, one body file in dir_.
 * Bodies up to max_parsed_body_bytes_ are parsed as packed JSON and written pretty; all others are
 * written as text. add runs once per result and builds up entries_, findings_, inventory_, region_
 * and game_version_, and take_facts fills the last three from 2xx answers only. finish must come
 * last: it moves all of that into the inventory file and then the manifest file.
 */
#include "lcu/dump/dump_folder.hpp"

#include <chrono>
#include <utility>

#include "lcu/collection/category_summary.hpp"
#include "lcu/collection/inventory.hpp"
#include "lcu/dump/shape_summary.hpp"
#include "lcu/json/reader.hpp"
#include "lcu/json/record_writer.hpp"
#include "lcu/json/writer.hpp"
#include "lcu/util/http_status.hpp"
#include "lcu/util/time_text.hpp"
#include "lcu/util/utf8.hpp"

namespace lcu::dump {

// duration_cast truncates toward zero, so 1.9 ms gives 1, and a negative duration such as -3 ms
// becomes 0 instead of wrapping through the unsigned cast.
std::uint64_t whole_milliseconds(std::chrono::steady_clock::duration elapsed) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
  return ms > 0 ? static_cast<std::uint64_t>(ms) : 0;
}

// With limit 100 this gives "text (not read as JSON: larger than 100 bytes)", which add stores in
// place of the plain "text" shape.
std::string unread_body_shape(std::size_t limit) {
  return "text (not read as JSON: larger than " + std::to_string(limit) + " bytes)";
}

// The anonymizer is held by reference, so it must outlive the writer; secrets_ is built from the
// password here.
DumpFolderWriter::DumpFolderWriter(std::filesystem::path dir, bool anonymize, Anonymizer& anonymizer,
                                   std::string_view client_password, std::size_t max_parsed_body_bytes)
    : dir_(std::move(dir)),
      anonymize_(anonymize),
      anonymizer_(anonymizer),
      secrets_(client_password),
      max_parsed_body_bytes_(max_parsed_body_bytes) {}

std::string DumpFolderWriter::redacted_text(std::string_view text) const {
  std::string out = redact_jwt_text(text);
  secrets_.redact(out);
  return out;
}

Result<void, LcuError> DumpFolderWriter::add(EndpointResult result) {
  DumpEntry entry;
  entry.id = result.endpoint.id;
  entry.group = result.endpoint.group;
  // The path is redacted before it is scrubbed, so pseudonyms are applied to text already cut of
  // tokens and the password.
  entry.path = redacted_text(result.resolved_path);
  if (anonymize_) entry.path = scrub_identifiers(anonymizer_, entry.path);

  // A failed request gives an entry with id, group, path and the formatted error only. It has no
  // status, shape or file, and add still succeeds.
  if (!result.outcome) {
    entry.error = redacted_text(fmt_lcu_error(result.outcome.error()));
    entries_.push_back(std::move(entry));
    return {};
  }

  RawResponse& response = *result.outcome;
  entry.status = response.status;
  // ok depends on the status alone: a 404 with a JSON body still gets its file, but it feeds no
  // facts and gets "HTTP 404" below.
  entry.ok = is_success_status(response.status);
  entry.elapsed_ms = whole_milliseconds(response.elapsed);
  entry.bytes = response.body.size();

  std::optional<json::PackedJson> value;
  if (response.body.empty()) {
    value.emplace();  // null
  } else if (response.body.size() <= max_parsed_body_bytes_) {
    if (auto parsed = json::parse_packed(response.body)) value = std::move(*parsed);
  }
  if (value) {
    // Only the value is needed from here on. (Assigning an empty string would keep the buffer.)
    std::string().swap(response.body);
    if (entry.ok) take_facts(entry, result, *value);
    // A failed write returns before the entry is pushed, so entries_ lists only results whose
    // files were written.
    if (auto written = write_json_body(entry, std::move(*value)); !written) return written;
  } else {
    // The size is taken before the body is moved into write_text_body, after which it cannot be
    // relied on.
    const bool unread = response.body.size() > max_parsed_body_bytes_;
    if (auto written = write_text_body(entry, std::move(response.body)); !written) return written;
    if (unread) entry.shape = unread_body_shape(max_parsed_body_bytes_);
  }

  if (!entry.ok) entry.error = "HTTP " + std::to_string(response.status);
  entries_.push_back(std::move(entry));
  return {};
}

void DumpFolderWriter::take_facts(const DumpEntry& entry, const EndpointResult& result, const json::PackedJson& value) {
  using Kind = json::PackedJson::Kind;
  const auto root = value.root();
  if (result.endpoint.group == EndpointGroup::Inventory) {
    // As normalize_inventory reads a parsed answer: a list of entries, or an object whose list
    // members hold entries (in ascending byte order of their names). One entry at a time is
    // made a tree, however large the answer.
    const auto take_list = [this, &value](json::PackedJson::Node list) {
      for (const auto element : value.children(list)) {
        auto item = model::normalize_inventory_entry(json::to_nlohmann(value, element));
        // An element that does not normalize is skipped without error.
        if (!item) continue;
        auto key = std::make_pair(item->inventory_type, item->item_id);
        inventory_.insert_or_assign(std::move(key), std::move(*item));
      }
    };
    if (value.kind(root) == Kind::Array) {
      take_list(root);
    } else if (value.kind(root) == Kind::Object) {
      const auto members = value.children(root);
      // Object children alternate name and value, so the odd indices are the member values;
      // members that are not arrays are ignored.
      for (std::size_t i = 1; i < members.size(); i += 2) {
        if (value.kind(members[i]) == Kind::Array) take_list(members[i]);
      }
    }
  }
  // The region gets only token and password redaction and is never pseudonymized.
  if (entry.id == "meta.region-locale") {
    region_ = json::to_nlohmann(value, root);
    redact_jwt_strings(*region_);
    secrets_.redact_strings(*region_);
  }
  if (entry.id == "meta.game-version") {
    // Any kind other than a JSON string, such as the number 14, sets game_version_ to nullopt.
    game_version_ = value.kind(root) == Kind::String ? std::optional(redacted_text(value.string(root))) : std::nullopt;
  }
}

Result<void, LcuError> DumpFolderWriter::write_text_body(DumpEntry& entry, std::string body) {
  // Changed in place, and copied only where something changes: a text body may be very large.
  if (!utf8::is_valid(body)) body = utf8::repair(body);
  redact_jwt_text_in_place(body);
  secrets_.redact(body);
  if (anonymize_) scrub_identifiers_in_place(anonymizer_, body);
  const std::string name = entry.id + ".txt";
  if (auto written = write_dump_text(dir_ / name, body); !written) return written;
  entry.shape = "text";
  entry.file = name;
  return {};
}

Result<void, LcuError> DumpFolderWriter::write_json_body(DumpEntry& entry, json::PackedJson value) {
  // Each token is replaced and appended to findings_ with the entry id and its JSON path, starting
  // at "$".
  redact_jwts(value, entry.id, "$", findings_);
  secrets_.redact_strings(value);
  if (anonymize_) anonymize_value(anonymizer_, value);
  const std::string name = entry.id + ".json";
  if (auto written = write_pretty_json(dir_ / name, value); !written) return written;
  entry.shape = summarize_shape(value);
  entry.file = name;
  return {};
}

Result<DumpManifest, LcuError> DumpFolderWriter::finish(const LcuClient& client, std::string tool_version) {
  std::vector<model::InventoryItem> items;
  items.reserve(inventory_.size());
  // Moving items out of the map yields them in key order, by inventory type and then item id; the
  // map is emptied afterwards.
  for (auto& [key, item] : inventory_) items.push_back(std::move(item));
  inventory_.clear();
  auto rows = written_value([&items](json::JsonWriter& out) { json::write_value(out, items); });
  if (!rows) return fail(std::move(rows.error()));
  // The inventory rows get the token and password rules but never pseudonyms.
  redact_jwt_strings(*rows);
  secrets_.redact_strings(*rows);
  // It is written before the manifest so that manifest.json comes last; a failure here leaves the
  // folder without one.
  if (auto written = write_pretty_json(dir_ / kInventoryFile, *rows); !written) return fail(std::move(written.error()));

  DumpManifest manifest;
  manifest.schema = std::string(DUMP_SCHEMA);
  manifest.tool_version = std::move(tool_version);
  manifest.anonymized = anonymize_;
  manifest.credential_source = client.source();
  // Only a lockfile path has its user part scrubbed, and only when anonymizing.
  if (auto* lockfile = std::get_if<CredentialSource::Lockfile>(&manifest.credential_source.value);
      lockfile && anonymize_) {
    lockfile->path = scrub_user_path(lockfile->path);
  }
  manifest.inventory_summary = collection::build_category_summary(items);
  manifest.game_version = std::move(game_version_);
  manifest.region = std::move(region_);
  manifest.jwt = std::move(findings_);
  manifest.entries = std::move(entries_);
  manifest.created_at = now_rfc3339();
  manifest.tls_peer = client.last_peer_info();

  auto value = serialize_manifest(manifest);
  if (!value) return fail(std::move(value.error()));
  // The headers, the certificate record and the source pass the text rules too: no token and no
  // password in a dump file, wherever it came from.
  redact_jwt_strings(*value);
  secrets_.redact_strings(*value);
  // The returned manifest is the struct as built; the redaction just above acts only on the
  // serialized value.
  if (auto written = write_pretty_json(dir_ / kManifestFile, *value); !written) return fail(std::move(written.error()));
  return manifest;
}

}  // namespace lcu::dump
