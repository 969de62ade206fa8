#include "backend/export.hpp"

#include <algorithm>
#include <charconv>
#include <system_error>
#include <utility>

#include "lcu/collection/collection_builder.hpp"
#include "lcu/collection/collection_fetch.hpp"
#include "lcu/collection/inventory_fetch.hpp"
#include "lcu/collection/skin_table.hpp"
#include "lcu/util/ui_language.hpp"
#include "lcu/connection/watcher.hpp"
#include "lcu/util/decimal.hpp"
#include "lcu/json/writer.hpp"
#include "lcu/json/record_writer.hpp"
#include "lcu/util/os_error.hpp"
#include "lcu/util/reader_pool.hpp"
#include "platform/folders.hpp"

namespace lt::backend {

namespace {

using lcu::collection::Collection;
using lcu::model::InventoryItem;
using lcu::model::ItemCategory;
using lcu::model::OwnershipType;

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr std::string_view kHeaderDe =
    "Kategorie;ID;Name;Champion;Seltenheit;Legacy;Kaufdatum;Preis;Währung;Preisquelle";
constexpr std::string_view kHeaderEn =
    "Category;ID;Name;Champion;Rarity;Legacy;Purchase date;Price;Currency;Price source";

void set_price(ExportRow& row, const std::optional<lcu::pricing::Price>& price) {
  if (!price) return;
  row.price = price->amount;
  row.currency = price->currency;
  row.price_source = price->source;
}

// The purchase date of the item that makes a champion owned: the first owned Champion item of
// its id or its alternative id.
std::optional<std::string> champion_purchase_date(std::span<const InventoryItem> champion_items, std::int64_t id) {
  for (const InventoryItem& item : champion_items) {
    if (item.category != ItemCategory::Champion || item.ownership_type != OwnershipType::Owned) continue;
    if (item.item_id == id || item.item_id == id + lcu::collection::CHAMPION_ALT_ID_OFFSET) return item.purchase_date;
  }
  return std::nullopt;
}

void append_cell(std::string& out, std::string_view cell) { out += escape_csv_cell(cell); }

template <class T>
void append_optional(std::string& out, const std::optional<T>& value, std::string_view (*code)(T)) {
  if (value) append_cell(out, code(*value));
}

}  // namespace

std::vector<ExportRow> build_export_rows(const Collection& collection, std::span<const InventoryItem> champion_items) {
  std::vector<ExportRow> rows;
  rows.reserve(collection.champions.size() + collection.skins.size() + collection.icons.size() +
               collection.cosmetics.size());
  for (const auto& champion : collection.champions) {
    if (!champion.owned) continue;
    ExportRow row;
    row.category = ItemCategory::Champion;
    row.item_id = champion.champion_id;
    row.name = champion.name;
    row.purchase_date = champion_purchase_date(champion_items, champion.champion_id);
    rows.push_back(std::move(row));
  }
  for (const auto& skin : collection.skins) {
    if (!skin.owned) continue;
    ExportRow row;
    row.category = skin.is_chroma ? ItemCategory::ChampionSkinChroma : ItemCategory::ChampionSkin;
    row.item_id = skin.skin_id;
    row.name = skin.name;
    const auto champion = std::find_if(collection.champions.begin(), collection.champions.end(),
                                       [&](const auto& c) { return c.champion_id == skin.champion_id; });
    if (champion != collection.champions.end()) row.champion = champion->name;
    if (!skin.rarity.empty()) row.rarity = skin.rarity;
    row.legacy = skin.is_legacy;
    row.purchase_date = skin.purchase_date;
    set_price(row, skin.price);
    rows.push_back(std::move(row));
  }
  for (const auto& icon : collection.icons) {
    if (!icon.owned) continue;
    ExportRow row;
    row.category = ItemCategory::SummonerIcon;
    row.item_id = icon.icon_id;
    row.name = icon.title;
    row.purchase_date = icon.purchase_date;
    set_price(row, icon.price);
    rows.push_back(std::move(row));
  }
  for (const auto& cosmetic : collection.cosmetics) {
    // The export covers League of Legends items only.
    if (!cosmetic.owned || lcu::model::game_of(cosmetic.category) != lcu::model::Game::Lol) continue;
    ExportRow row;
    row.category = cosmetic.category;
    row.item_id = cosmetic.item_id;
    row.name = cosmetic.name;
    row.rarity = cosmetic.rarity;
    row.purchase_date = cosmetic.purchase_date;
    set_price(row, cosmetic.price);
    rows.push_back(std::move(row));
  }
  std::stable_sort(rows.begin(), rows.end(), [](const ExportRow& a, const ExportRow& b) {
    if (a.category != b.category) return a.category < b.category;
    if (a.name != b.name) return a.name < b.name;  // byte order
    return a.item_id < b.item_id;
  });
  return rows;
}

std::string escape_csv_cell(std::string_view cell) {
  std::string text;
  text.reserve(cell.size() + 3);
  if (!cell.empty()) {
    const char first = cell.front();
    if (first == '=' || first == '+' || first == '-' || first == '@' || first == '\t' || first == '\r') text += '\'';
  }
  text.append(cell);
  if (text.find_first_of(";\"\n\r") == std::string::npos) return text;
  std::string quoted;
  quoted.reserve(text.size() + 8);
  quoted += '"';
  for (const char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

std::string render_csv(std::span<const ExportRow> rows) {
  // One reading of the language for the whole file, so a switch during the export cannot give
  // a file in two languages.
  const bool german = lcu::ui_is_german();
  std::string out;
  out.reserve(kBom.size() + 90 + rows.size() * 96);
  out.append(kBom).append(german ? kHeaderDe : kHeaderEn).append("\r\n");
  for (const ExportRow& row : rows) {
    append_cell(out, lcu::model::item_category_code(row.category));
    out += ';';
    append_cell(out, lcu::collection::format_id(row.item_id));
    out += ';';
    append_cell(out, row.name);
    out += ';';
    if (row.champion) append_cell(out, *row.champion);
    out += ';';
    if (row.rarity) append_cell(out, *row.rarity);
    out += ';';
    if (row.legacy) append_cell(out, german ? "ja" : "yes");
    out += ';';
    if (row.purchase_date) append_cell(out, *row.purchase_date);
    out += ';';
    if (row.price) append_cell(out, lcu::decimal_text(static_cast<std::uint64_t>(*row.price)));
    out += ';';
    append_optional(out, row.currency, &lcu::pricing::currency_code);
    out += ';';
    append_optional(out, row.price_source, &lcu::pricing::price_source_code);
    out.append("\r\n");
  }
  return out;
}

std::string render_json(const ExportDocument& document) {
  lcu::json::JsonWriter out(lcu::json::JsonWriter::Layout::Indented);
  lcu::json::write_value(out, document);
  return std::move(out).take();
}

std::string take_digits(std::string_view text, std::size_t count) {
  std::string digits;
  for (const char c : text) {
    if (digits.size() == count) break;
    if (c >= '0' && c <= '9') digits += c;
  }
  return digits;
}

std::string export_file_name(std::string_view exported_at, ExportFormat format) {
  const std::string digits = take_digits(exported_at, 12);
  const std::size_t split = std::min<std::size_t>(digits.size(), 8);
  std::string name = "lol-trovanta-";
  name.append(digits, 0, split).append("-").append(digits, split).append(".").append(export_format_code(format));
  return name;
}

ExportEnv system_export_env() {
  return ExportEnv{
      [] { return std::chrono::system_clock::now(); },
      [] { return lt::platform::downloads_dir(); },
      [] { return lt::platform::app_data_dir(); },
  };
}

lcu::Result<std::filesystem::path, std::string> export_folder(const ExportEnv& env) {
  std::filesystem::path folder;
  std::error_code ec;
  if (auto downloads = env.downloads_dir(); downloads && std::filesystem::is_directory(*downloads, ec)) {
    folder = std::move(*downloads);
  } else {
    auto app_data = env.app_data_dir();
    if (!app_data) return lcu::fail(std::move(app_data.error()));
    folder = std::move(*app_data) / "exports";
  }
  ec.clear();
  std::filesystem::create_directories(folder, ec);
  if (ec) return lcu::fail(lcu::os_error_text(ec.value()));
  return folder;
}

lcu::Result<std::string, std::string> export_collection(const std::optional<lcu::LcuClient>& client,
                                                        ExportFormat format, const ExportEnv& env) {
  if (!client) return lcu::fail(lcu::not_connected_message());
  auto fetched = lcu::collection::fetch_collection(*client);
  if (!fetched) return lcu::fail(lcu::collection::inventory_unavailable_message());
  const Collection* collection = &fetched->collection;

  const std::string exported_at = lcu::rfc3339_text(env.now());
  std::vector<ExportRow> rows = build_export_rows(*collection, fetched->champion_items);
  std::string content;
  if (format == ExportFormat::Csv) {
    content = render_csv(rows);
  } else {
    ExportDocument document{exported_at, std::string(kAppVersion), collection->game_version, collection->value,
                            std::move(rows)};
    content = render_json(document);
  }
  auto folder = export_folder(env);
  if (!folder) return lcu::fail(std::move(folder.error()));
  const std::filesystem::path path = *folder / export_file_name(exported_at, format);
  lcu::free_on_reader_thread(std::move(*fetched));
  if (auto written = write_file(path, content); !written) return lcu::fail(std::move(written.error()));
  return path_to_string(path);
}

}  // namespace lt::backend
