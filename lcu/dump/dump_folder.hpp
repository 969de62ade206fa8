#pragma once
// Turns the endpoint results of one dump, in id order, into the files of its folder: one body
// file per answer, then the merged inventory, then the manifest, always last. A folder without
// a manifest is the trace of a dump that stopped.
//
// Whatever the anonymize flag, no JSON Web Token reaches a file: JSON bodies go through the
// token walk (which records findings), texts, paths, error texts, the region and everything
// else of the manifest through the text rule. Neither does the client's password, plain or in
// base64, also percent-encoded or JSON-escaped, wherever an answer echoes it (see
// secret_redaction.hpp).
//
// A JSON body is held as a compact value (lcu/json/packed_value.hpp, a few bytes for each byte
// of its text) and its file written in pieces as it is laid out. A body larger than
// kMaxParsedBodyBytes is not read as JSON: it is written as text, like a body that is not JSON,
// and its entry's shape says so.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "lcu/collection/model.hpp"
#include "lcu/connection/client.hpp"
#include "lcu/connection/error.hpp"
#include "lcu/dump/anonymizer.hpp"
#include "lcu/dump/endpoints.hpp"
#include "lcu/dump/jwt_redaction.hpp"
#include "lcu/dump/manifest.hpp"
#include "lcu/dump/secret_redaction.hpp"
#include "lcu/json/packed_value.hpp"
#include "lcu/util/result.hpp"

namespace lcu::dump {

// Milliseconds of an elapsed time, rounded down.
std::uint64_t whole_milliseconds(std::chrono::steady_clock::duration elapsed);

// The largest body read as JSON.
inline constexpr std::size_t kMaxParsedBodyBytes = std::size_t{64} * 1024 * 1024;

// The shape of an entry whose body was larger than `limit` and so not read as JSON.
std::string unread_body_shape(std::size_t limit);

class DumpFolderWriter {
 public:
  // `dir` exists; `anonymizer` is the dump's, used only when `anonymize` is set. Every form of
  // `client_password` is cut out of everything written. Bodies larger than
  // `max_parsed_body_bytes` are written as text.
  DumpFolderWriter(std::filesystem::path dir, bool anonymize, Anonymizer& anonymizer,
                   std::string_view client_password = {}, std::size_t max_parsed_body_bytes = kMaxParsedBodyBytes);

  // One result, in ascending id order: its entry, and its body file when an answer came.
  // A body that is JSON (an empty one counts as null) is written as id + ".json" after the
  // token walk and, when anonymizing, the pseudonyms; any other body as id + ".txt", its
  // invalid UTF-8 replaced. Only 2xx answers feed the merged inventory (group inventory), the
  // region ("meta.region-locale") and the game version ("meta.game-version", a JSON string),
  // from the value as received. A failed write fails the whole dump. The body is gone when this
  // returns.
  Result<void, LcuError> add(EndpointResult result);

  // "normalized.inventory.json" (the merged inventory in key order), then "manifest.json" with
  // its time taken now and the client's source and last certificate.
  Result<DumpManifest, LcuError> finish(const LcuClient& client, std::string tool_version);

  const std::vector<DumpEntry>& entries() const { return entries_; }
  const std::vector<JwtFinding>& findings() const { return findings_; }

 private:
  Result<void, LcuError> write_text_body(DumpEntry& entry, std::string body);
  Result<void, LcuError> write_json_body(DumpEntry& entry, json::PackedJson value);
  // The token rule and the password rule on a text of the dump.
  std::string redacted_text(std::string_view text) const;
  void take_facts(const DumpEntry& entry, const EndpointResult& result, const json::PackedJson& value);

  std::filesystem::path dir_;
  bool anonymize_;
  Anonymizer& anonymizer_;
  SecretRedactor secrets_;
  std::size_t max_parsed_body_bytes_;
  std::vector<DumpEntry> entries_;
  std::vector<JwtFinding> findings_;
  // (inventory type, item id) -> item; a later item of the same key replaces an earlier one.
  std::map<std::pair<std::string, std::int64_t>, model::InventoryItem> inventory_;
  std::optional<nlohmann::json> region_;
  std::optional<std::string> game_version_;
};

}  // namespace lcu::dump
