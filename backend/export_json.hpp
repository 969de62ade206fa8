#pragma once
// The export as a JSON document: when and by which version it was made, the game version, the
// collection's value and the rows, indented for reading.
#include <optional>
#include <string>
#include <vector>

#include "backend/export_rows.hpp"
#include "lcu/collection/pricing.hpp"
#include "lcu/json/record.hpp"

namespace lt::backend {

// The JSON file's top-level record.
struct ExportDocument {
  std::string exported_at;
  std::string app_version;
  std::optional<std::string> game_version;
  lcu::pricing::TrovantaValue value;
  std::vector<ExportRow> items;
};

// Members in declared order, null for an absent value.
constexpr auto json_record(lcu::json::For<ExportDocument>) {
  using lcu::json::field;
  using D = ExportDocument;
  return lcu::json::record<ExportDocument>(
             "ExportDocument", field("exported_at", &D::exported_at), field("app_version", &D::app_version),
             field("game_version", &D::game_version), field("value", &D::value), field("items", &D::items))
      .camel_case();
}

// The JSON file: the document indented by two spaces, no byte order mark, no final line feed.
std::string render_json(const ExportDocument& document);

}  // namespace lt::backend
