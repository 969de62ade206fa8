#pragma once
// Turns the endpoint results of one dump, in id order, into the files of its folder: one body
// file per answer, then the merged inventory, then the manifest, always last. A folder without
// a manifest is the trace of a dump that stopped.
//
// Whatever the anonymize flag, no JSON Web Token reaches a file: JSON bodies go through the
// token walk (which records findings), texts, paths, error texts, the region and everything
// else of the manifest through the text rule.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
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
#include "lcu/util/result.hpp"

namespace lcu::dump {

// Milliseconds of an elapsed time, rounded down.
std::uint64_t whole_milliseconds(std::chrono::steady_clock::duration elapsed);

class DumpFolderWriter {
 public:
  // `dir` exists; `anonymizer` is the dump's, used only when `anonymize` is set.
  DumpFolderWriter(std::filesystem::path dir, bool anonymize, Anonymizer& anonymizer);

  // One result, in ascending id order: its entry, and its body file when an answer came.
  // A body that is JSON (an empty one counts as null) is written as id + ".json" after the
  // token walk and, when anonymizing, the pseudonyms; any other body as id + ".txt", its
  // invalid UTF-8 replaced. Only 2xx answers feed the merged inventory (group inventory), the
  // region ("meta.region-locale") and the game version ("meta.game-version", a JSON string),
  // from the value as received. A failed write fails the whole dump.
  Result<void, LcuError> add(const EndpointResult& result);

  // "normalized.inventory.json" (the merged inventory in key order), then "manifest.json" with
  // its time taken now and the client's source and last certificate.
  Result<DumpManifest, LcuError> finish(const LcuClient& client, std::string tool_version);

  const std::vector<DumpEntry>& entries() const { return entries_; }
  const std::vector<JwtFinding>& findings() const { return findings_; }

 private:
  Result<void, LcuError> write_text_body(DumpEntry& entry, const std::string& body);
  Result<void, LcuError> write_json_body(DumpEntry& entry, nlohmann::json value);
  void take_facts(const DumpEntry& entry, const EndpointResult& result, const nlohmann::json& value);

  std::filesystem::path dir_;
  bool anonymize_;
  Anonymizer& anonymizer_;
  std::vector<DumpEntry> entries_;
  std::vector<JwtFinding> findings_;
  // (inventory type, item id) -> item; a later item of the same key replaces an earlier one.
  std::map<std::pair<std::string, std::int64_t>, model::InventoryItem> inventory_;
  std::optional<nlohmann::json> region_;
  std::optional<std::string> game_version_;
};

}  // namespace lcu::dump
