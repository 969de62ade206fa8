#pragma once
// The collection export: the player's owned League of Legends items as one sorted list of rows,
// written as a CSV file for spreadsheets or as an indented JSON document, into the Downloads
// folder (or "exports" under the application-data folder).
//
// The file appears complete or not at all: it is written under a temporary name in the target
// folder and renamed over the final name once every byte is on disk, so a failed or concurrent
// export never leaves a truncated or mixed file and never destroys an earlier complete one.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "backend/app_types.hpp"
#include "lcu/collection/collection.hpp"
#include "lcu/collection/model.hpp"
#include "lcu/collection/pricing.hpp"
#include "lcu/connection/client.hpp"
#include "lcu/util/file_write.hpp"
#include "lcu/util/result.hpp"
#include "lcu/util/time_text.hpp"

namespace lt::backend {

// One line of the export; the member order is the CSV column order and the JSON key order.
struct ExportRow {
  lcu::model::ItemCategory category = lcu::model::ItemCategory::Other;
  std::int64_t item_id = 0;
  std::string name;
  std::optional<std::string> champion;
  std::optional<std::string> rarity;
  bool legacy = false;
  std::optional<std::string> purchase_date;
  std::optional<std::uint32_t> price;
  std::optional<lcu::pricing::Currency> currency;
  std::optional<lcu::pricing::PriceSource> price_source;

  friend bool operator==(const ExportRow&, const ExportRow&) = default;
};

// The JSON file's top-level record.
struct ExportDocument {
  std::string exported_at;
  std::string app_version;
  std::optional<std::string> game_version;
  lcu::pricing::TrovantaValue value;
  std::vector<ExportRow> items;
};

// The JSON file's forms: members in declared order, null for an absent value.
constexpr auto json_record(lcu::json::For<ExportRow>) {
  using lcu::json::field;
  using R = ExportRow;
  return lcu::json::record<ExportRow>("ExportRow", field("category", &R::category), field("item_id", &R::item_id),
                                      field("name", &R::name), field("champion", &R::champion),
                                      field("rarity", &R::rarity), field("legacy", &R::legacy),
                                      field("purchase_date", &R::purchase_date), field("price", &R::price),
                                      field("currency", &R::currency), field("price_source", &R::price_source))
      .camel_case();
}

constexpr auto json_record(lcu::json::For<ExportDocument>) {
  using lcu::json::field;
  using D = ExportDocument;
  return lcu::json::record<ExportDocument>(
             "ExportDocument", field("exported_at", &D::exported_at), field("app_version", &D::app_version),
             field("game_version", &D::game_version), field("value", &D::value), field("items", &D::items))
      .camel_case();
}

// The rows of every owned champion, skin and chroma, summoner icon and other League of Legends
// cosmetic (TFT items are left out), sorted stably by category order, then name bytes, then id.
// A champion's purchase date comes from `champion_items`, the inventory's Champion items as the
// collection fetch hands them beside the collection: the first owned one whose id is the
// champion's id or that id + 60000 (the items that make the champion owned); absent when that
// item has no date or there is none.
std::vector<ExportRow> build_export_rows(const lcu::collection::Collection& collection,
                                         std::span<const lcu::model::InventoryItem> champion_items);

// One CSV cell: a leading "=", "+", "-", "@", TAB or CR gets a "'" in front (so spreadsheets do
// not run it as a formula); then a cell holding ";", '"', LF or CR is quoted with '"' doubled.
std::string escape_csv_cell(std::string_view cell);

// The CSV file: UTF-8 byte order mark, the header in the UI language, one line per row, ";"
// between cells and CR LF after every line.
std::string render_csv(std::span<const ExportRow> rows);

// The JSON file: the document indented by two spaces, no byte order mark, no final line feed.
std::string render_json(const ExportDocument& document);

// The export's time texts and its file write are the program's shared ones.
using lcu::now_rfc3339;
using lcu::path_to_string;
using lcu::rfc3339_text;
using lcu::write_file;

// The first `count` ASCII digits of `text`, in order; fewer when the text has fewer.
std::string take_digits(std::string_view text, std::size_t count);

// "lol-trovanta-YYYYMMDD-HHMM.csv" / ".json" from the export time text.
std::string export_file_name(std::string_view exported_at, ExportFormat format);

// What the export takes from the machine: the clock and the two folders.
struct ExportEnv {
  std::function<lcu::SysTime()> now;
  std::function<std::optional<std::filesystem::path>()> downloads_dir;
  std::function<lcu::Result<std::filesystem::path, std::string>()> app_data_dir;
};
// The system clock and the user's folders.
ExportEnv system_export_env();

// The folder the file goes to: the Downloads folder when it is an existing directory, else
// "exports" under the application-data folder; created with its parents when missing.
lcu::Result<std::filesystem::path, std::string> export_folder(const ExportEnv& env);

// The body of the `export_collection` command: the full path of the written file, or an error
// text in the UI language of the moment (not connected, inventory unreadable) or the I/O text.
lcu::Result<std::string, std::string> export_collection(const std::optional<lcu::LcuClient>& client,
                                                        ExportFormat format,
                                                        const ExportEnv& env = system_export_env());

}  // namespace lt::backend
