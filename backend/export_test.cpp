// The collection export: rows, cells, the two file forms, names and folders, the file write, and
// whole exports of the realistic accounts through the fake League client. CSV files are read back
// with Python's csv module, the way a spreadsheet user's tools read them.
#include "backend/export.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "backend/get_collection.hpp"
#include "lcu/collection/collection_fetch.hpp"
#include "lcu/util/time_text.hpp"
#include "lcu/util/ui_language.hpp"
#include "lt_settings.hpp"
#include "testsupport/fake_league_client.hpp"
#include "testsupport/temp_dir.hpp"
#include "testsupport/test_accounts.hpp"

namespace lt::backend {
namespace {

using nlohmann::json;
using ojson = nlohmann::ordered_json;
namespace fs = std::filesystem;
using lcu::model::ItemCategory;
using lcu::model::OwnershipType;
using lcu::pricing::Currency;
using lcu::pricing::Price;
using lcu::pricing::PriceSource;

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr std::string_view kHeaderDe =
    "Kategorie;ID;Name;Champion;Seltenheit;Legacy;Kaufdatum;Preis;Währung;Preisquelle";
constexpr std::string_view kHeaderEn =
    "Category;ID;Name;Champion;Rarity;Legacy;Purchase date;Price;Currency;Price source";

lcu::SysTime at(std::string_view rfc3339) { return *lcu::parse_rfc3339(rfc3339); }

// An owned cosmetic.
lcu::collection::Cosmetic cosmetic(ItemCategory category, std::int64_t id, std::string name,
                                   std::optional<std::string> rarity = std::nullopt) {
  lcu::collection::Cosmetic c;
  c.category = category;
  c.item_id = id;
  c.name = std::move(name);
  c.rarity = std::move(rarity);
  c.owned = true;
  return c;
}

std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every row of a CSV file as Python's csv module reads it (";" delimiter, the BOM read as part of
// the UTF-8-SIG encoding, strict quoting).
std::vector<std::vector<std::string>> python_csv_rows(const fs::path& file) {
  const std::string command =
      "python3 -c 'import csv, json, sys\n"
      "with open(sys.argv[1], newline=\"\", encoding=\"utf-8-sig\") as f:\n"
      "    print(json.dumps(list(csv.reader(f, delimiter=\";\", strict=True))))' '" +
      file.string() + "'";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  if (!pipe) return {};
  std::string output;
  std::array<char, 65536> buffer{};
  while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) output.append(buffer.data(), n);
  const json rows = json::parse(output, nullptr, false);
  EXPECT_TRUE(rows.is_array()) << output;
  return rows.is_array() ? rows.get<std::vector<std::vector<std::string>>>() : std::vector<std::vector<std::string>>{};
}

ExportEnv env_with(std::optional<fs::path> downloads, fs::path app_data,
                   lcu::SysTime now = at("2024-05-01T12:34:56.5Z")) {
  return ExportEnv{[now] { return now; }, [downloads] { return downloads; },
                   [app_data]() -> lcu::Result<fs::path, std::string> { return app_data; }};
}

// ---- cells ----------------------------------------------------------------------------------

TEST(EscapeCsvCell, FormulaPrefixThenQuoting) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"Annie", "Annie"},
      {"=1+2", "'=1+2"},
      {"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},
      {"+49", "'+49"},
      {"-5", "'-5"},
      {"@SUM(A1)", "'@SUM(A1)"},
      {"\tTab", "'\tTab"},
      {"\rReturn", "\"'\rReturn\""},
      {"a;b", "\"a;b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"\"", "\"\"\"\""},
      {"-a;b", "\"'-a;b\""},
      {"line\nbreak", "\"line\nbreak\""},
      {"crlf\r\n", "\"crlf\r\n\""},
      {"a,b", "a,b"},
      {" lead", " lead"},
      {"x=1-2", "x=1-2"},
      {"K'Sante", "K'Sante"},
      {"Gótica", "Gótica"},
  };
  for (const auto& [cell, expected] : cases) EXPECT_EQ(escape_csv_cell(cell), expected) << cell;
}

// ---- rows -----------------------------------------------------------------------------------

lcu::model::InventoryItem champion_item(std::int64_t id, OwnershipType ownership, std::optional<std::string> date) {
  lcu::model::InventoryItem item;
  item.category = ItemCategory::Champion;
  item.inventory_type = "CHAMPION";
  item.item_id = id;
  item.ownership_type = ownership;
  item.purchase_date = std::move(date);
  return item;
}

TEST(BuildExportRows, ChampionsTakeTheDateOfTheItemThatMakesThemOwned) {
  lcu::collection::Collection collection;
  collection.champions = {{1, "Annie", true},        {2, "Olaf", true},      {3, "Galio", true},
                          {4, "Twisted Fate", true}, {5, "Xin Zhao", false}, {6, "Urgot", true}};
  const std::vector<lcu::model::InventoryItem> inventory = {
      champion_item(1, OwnershipType::Owned, "2020-01-01T00:00:00Z"),
      champion_item(60002, OwnershipType::Owned, "2021-02-02T00:00:00Z"),  // owned through id + 60000
      champion_item(3, OwnershipType::F2p, "2024-11-30T00:00:00Z"),        // free rotation: not the purchase
      champion_item(3, OwnershipType::Owned, "2019-03-03T00:00:00Z"),
      champion_item(4, OwnershipType::Owned, std::nullopt),  // the first owned item has no date
      champion_item(60004, OwnershipType::Owned, "2018-04-04T00:00:00Z"),
      champion_item(5, OwnershipType::Owned, "2017-05-05T00:00:00Z"),  // champion not owned: no row
  };
  const auto rows = build_export_rows(collection, inventory);
  std::map<std::string, std::optional<std::string>> dates;
  for (const auto& row : rows) {
    EXPECT_EQ(row.category, ItemCategory::Champion);
    dates[row.name] = row.purchase_date;
  }
  const std::map<std::string, std::optional<std::string>> expected = {{"Annie", "2020-01-01T00:00:00Z"},
                                                                      {"Olaf", "2021-02-02T00:00:00Z"},
                                                                      {"Galio", "2019-03-03T00:00:00Z"},
                                                                      {"Twisted Fate", std::nullopt},
                                                                      {"Urgot", std::nullopt}};
  EXPECT_EQ(dates, expected);
}

TEST(BuildExportRows, SourcesFiltersAndFields) {
  lcu::collection::Collection collection;
  collection.champions = {{7, "LeBlanc", false}, {8, "Vladimir", true}};
  lcu::collection::OwnedSkin skin;
  skin.skin_id = 7001;
  skin.champion_id = 7;  // a champion the player does not own still names it
  skin.name = "Wicked LeBlanc";
  skin.rarity = "epic";
  skin.is_legacy = true;
  skin.purchase_date = "2015-01-01T00:00:00Z";
  skin.owned = true;
  skin.price = Price{1350, Currency::Rp, PriceSource::Catalog};
  lcu::collection::OwnedSkin chroma;
  chroma.skin_id = 99001;
  chroma.champion_id = 99;  // no such champion
  chroma.name = "Orphan Chroma";
  chroma.is_chroma = true;
  chroma.owned = true;
  lcu::collection::OwnedSkin unowned = skin;
  unowned.skin_id = 7002;
  unowned.owned = false;
  collection.skins = {skin, chroma, unowned};
  collection.icons = {
      {588, "Icon A", "2016-06-06T00:00:00Z", true, Price{250, Currency::BlueEssence, PriceSource::Shop}},
      {589, "Icon B", std::nullopt, false, std::nullopt}};
  collection.cosmetics = {cosmetic(ItemCategory::Emote, 1501, "Angry Cat", ""),
                          cosmetic(ItemCategory::WardSkin, 1, "Bat Ward", std::nullopt),
                          cosmetic(ItemCategory::TftCompanion, 2, "Legend", "epic"),
                          cosmetic(ItemCategory::TftMapSkin, 3, "Map", std::nullopt),
                          cosmetic(ItemCategory::TftDamageSkin, 4, "Boom", std::nullopt),
                          cosmetic(ItemCategory::TftZoomSkin, 5, "Zoom", std::nullopt),
                          cosmetic(ItemCategory::TftPlaybook, 6, "Book", std::nullopt),
                          cosmetic(ItemCategory::EventPass, 7, "Pass", std::nullopt),
                          cosmetic(ItemCategory::Bundle, 8, "Bundle", std::nullopt),
                          cosmetic(ItemCategory::Other, 9, "Other", std::nullopt)};
  collection.cosmetics.back().price = Price{10, Currency::Other, PriceSource::Estimate};
  auto not_owned = cosmetic(ItemCategory::Emote, 1502, "Not mine", std::nullopt);
  not_owned.owned = false;
  collection.cosmetics.push_back(not_owned);

  const std::vector<lcu::model::InventoryItem> inventory = {
      champion_item(8, OwnershipType::Owned, "2014-02-02T00:00:00Z")};
  using R = ExportRow;
  const std::vector<ExportRow> expected = {
      R{ItemCategory::Champion, 8, "Vladimir", {}, {}, false, "2014-02-02T00:00:00Z", {}, {}, {}},
      R{ItemCategory::ChampionSkin, 7001, "Wicked LeBlanc", "LeBlanc", "epic", true, "2015-01-01T00:00:00Z", 1350,
        Currency::Rp, PriceSource::Catalog},
      R{ItemCategory::ChampionSkinChroma, 99001, "Orphan Chroma", {}, {}, false, {}, {}, {}, {}},  // empty rarity:
                                                                                                   // absent
      R{ItemCategory::WardSkin, 1, "Bat Ward", {}, {}, false, {}, {}, {}, {}},
      R{ItemCategory::SummonerIcon,
        588,
        "Icon A",
        {},
        {},
        false,
        "2016-06-06T00:00:00Z",
        250,
        Currency::BlueEssence,
        PriceSource::Shop},
      R{ItemCategory::Emote, 1501, "Angry Cat", {}, "", false, {}, {}, {}, {}},  // a cosmetic keeps its empty rarity
      R{ItemCategory::EventPass, 7, "Pass", {}, {}, false, {}, {}, {}, {}},
      R{ItemCategory::Bundle, 8, "Bundle", {}, {}, false, {}, {}, {}, {}},
      R{ItemCategory::Other, 9, "Other", {}, {}, false, {}, 10, Currency::Other, PriceSource::Estimate},
  };
  EXPECT_EQ(build_export_rows(collection, inventory), expected);
}

TEST(BuildExportRows, SortsByCategoryPositionThenNameBytesThenId) {
  lcu::collection::Collection collection;
  // Wire names would put EMOTE before WARD_SKIN; the category order puts WARD_SKIN first.
  collection.cosmetics = {cosmetic(ItemCategory::Emote, 5, "b"),
                          cosmetic(ItemCategory::Emote, 4, "B"),
                          cosmetic(ItemCategory::Emote, 0, "Same"),
                          cosmetic(ItemCategory::Emote, -1, "Same"),
                          cosmetic(ItemCategory::Emote, 3, "Ab"),
                          cosmetic(ItemCategory::Emote, 2, "A"),
                          cosmetic(ItemCategory::WardSkin, 9, "Zed ward"),
                          cosmetic(ItemCategory::Emote, 7, "Twin", "first"),
                          cosmetic(ItemCategory::Emote, 7, "Twin", "second")};
  collection.icons = {{1, "Icon", std::nullopt, true, std::nullopt}};
  lcu::collection::OwnedSkin skin;
  skin.skin_id = 1;
  skin.name = "zz skin";
  skin.owned = true;
  collection.skins = {skin};
  collection.champions = {{1, "zzz champion", true}};
  const std::vector<lcu::model::InventoryItem> inventory = {champion_item(1, OwnershipType::Owned, std::nullopt)};

  std::vector<std::tuple<ItemCategory, std::string, std::int64_t, std::optional<std::string>>> order;
  for (const auto& row : build_export_rows(collection, inventory))
    order.emplace_back(row.category, row.name, row.item_id, row.rarity);
  const decltype(order) expected = {
      {ItemCategory::Champion, "zzz champion", 1, {}},
      {ItemCategory::ChampionSkin, "zz skin", 1, {}},
      {ItemCategory::WardSkin, "Zed ward", 9, {}},
      {ItemCategory::SummonerIcon, "Icon", 1, {}},
      {ItemCategory::Emote, "A", 2, {}},
      {ItemCategory::Emote, "Ab", 3, {}},
      {ItemCategory::Emote, "B", 4, {}},
      {ItemCategory::Emote, "Same", -1, {}},
      {ItemCategory::Emote, "Same", 0, {}},
      {ItemCategory::Emote, "Twin", 7, "first"},  // full ties keep the collection's order
      {ItemCategory::Emote, "Twin", 7, "second"},
      {ItemCategory::Emote, "b", 5, {}},
  };
  EXPECT_EQ(order, expected);
}

// ---- the two file forms ---------------------------------------------------------------------

TEST(RenderCsv, EmptyExportIsBomHeaderAndLineEnd) {
  for (auto [language, header] : {std::pair{lcu::kUiGerman, kHeaderDe}, std::pair{lcu::kUiEnglish, kHeaderEn}}) {
    lcu::ScopedUiLanguage scoped(language);
    EXPECT_EQ(header.size(), 81u);
    EXPECT_EQ(render_csv({}), std::string(kBom) + std::string(header) + "\r\n");
  }
}

TEST(RenderCsv, RowCellsInBothLanguages) {
  const std::vector<ExportRow> rows = {
      {ItemCategory::ChampionSkin, 7001, "Wicked LeBlanc", "LeBlanc", "epic", true, "2015-01-01T00:00:00Z", 1350,
       Currency::MythicEssence, PriceSource::Catalog},
      {ItemCategory::Emote, -5, "=cmd", {}, "", false, {}, {}, {}, {}},
  };
  {
    lcu::ScopedUiLanguage de(lcu::kUiGerman);
    EXPECT_EQ(render_csv(rows), std::string(kBom) + std::string(kHeaderDe) +
                                    "\r\nCHAMPION_SKIN;7001;Wicked LeBlanc;LeBlanc;epic;ja;2015-01-01T00:00:00Z;1350;"
                                    "MYTHIC_ESSENCE;CATALOG\r\nEMOTE;'-5;'=cmd;;;;;;;\r\n");
  }
  lcu::ScopedUiLanguage en(lcu::kUiEnglish);
  EXPECT_EQ(render_csv(rows), std::string(kBom) + std::string(kHeaderEn) +
                                  "\r\nCHAMPION_SKIN;7001;Wicked LeBlanc;LeBlanc;epic;yes;2015-01-01T00:00:00Z;1350;"
                                  "MYTHIC_ESSENCE;CATALOG\r\nEMOTE;'-5;'=cmd;;;;;;;\r\n");
}

// Names a spreadsheet user may well meet, written and read back by a well-kept CSV reader.
TEST(RenderCsv, PythonCsvReadsBackEveryCell) {
  const std::vector<std::string> names = {
      "Plain",
      "K'Sante",
      "Say \"hi\"",
      "a;b;c",
      "two\nlines",
      "crlf\r\nline",
      "\rstarts with CR",
      "=HYPERLINK(\"http://x\";\"y\")",
      "+1",
      "-1",
      "@me",
      "\ttab",
      "trailing quote\"",
      "\"",
      ";",
      "",
      "Gótica 安妮 ✓",
      " spaced ",
      "comma, fine",
  };
  std::vector<ExportRow> rows;
  std::int64_t id = -3;
  for (const auto& name : names) {
    ExportRow row;
    row.category = ItemCategory::Emote;
    row.item_id = id++;
    row.name = name;
    row.champion = name;
    row.rarity = name;
    row.purchase_date = name;
    rows.push_back(row);
  }
  lcu::TempDir dir("lt-export");
  const fs::path file = dir.write_file("nasty.csv", render_csv(rows));
  const auto read = python_csv_rows(file);
  ASSERT_EQ(read.size(), rows.size() + 1);
  EXPECT_EQ(read[0], (std::vector<std::string>{"Kategorie", "ID", "Name", "Champion", "Seltenheit", "Legacy",
                                               "Kaufdatum", "Preis", "Währung", "Preisquelle"}));
  auto shown = [](const std::string& cell) {  // the formula guard is part of the cell
    const bool guard = !cell.empty() && std::string_view("=+-@\t\r").find(cell.front()) != std::string_view::npos;
    return guard ? "'" + cell : cell;
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto& row = rows[i];
    const std::vector<std::string> expected = {"EMOTE",
                                               shown(lcu::collection::format_id(row.item_id)),
                                               shown(row.name),
                                               shown(row.name),
                                               shown(row.name),
                                               "",
                                               shown(row.name),
                                               "",
                                               "",
                                               ""};
    EXPECT_EQ(read[i + 1], expected) << "row " << i;
  }
}

TEST(RenderJson, EmptyDocumentLayout) {
  ExportDocument document{"2024-05-01T12:34:56Z", "0.5.2", std::nullopt, {}, {}};
  EXPECT_EQ(render_json(document),
            "{\n"
            "  \"exportedAt\": \"2024-05-01T12:34:56Z\",\n"
            "  \"appVersion\": \"0.5.2\",\n"
            "  \"gameVersion\": null,\n"
            "  \"value\": {\n"
            "    \"rpTotal\": 0,\n"
            "    \"rpShop\": 0,\n"
            "    \"rpCatalog\": 0,\n"
            "    \"rpEstimated\": 0,\n"
            "    \"pricedItems\": 0,\n"
            "    \"unpricedItems\": 0,\n"
            "    \"special\": []\n"
            "  },\n"
            "  \"items\": []\n"
            "}");
}

TEST(RenderJson, RowsAsNlohmannIndentsThem) {
  ExportDocument document;
  document.exported_at = "2024-05-01T12:34:56.5Z";
  document.app_version = "0.5.2";
  document.game_version = "14.9.1";
  document.value.rp_total = 1350;
  document.value.special = {{lcu::pricing::SpecialKind::Mythic, 2, 250}};
  document.items = {
      {ItemCategory::ChampionSkin, 7001, "Wicked \"LeBlanc\"", "LeBlanc", "epic", true, "2015-01-01T00:00:00Z", 1350,
       Currency::Rp, PriceSource::Shop},
      {ItemCategory::Emote, -5, "Gótica\n", {}, "", false, {}, {}, {}, {}},
  };
  ojson expected = {{"exportedAt", "2024-05-01T12:34:56.5Z"},
                    {"appVersion", "0.5.2"},
                    {"gameVersion", "14.9.1"},
                    {"value",
                     {{"rpTotal", 1350},
                      {"rpShop", 0},
                      {"rpCatalog", 0},
                      {"rpEstimated", 0},
                      {"pricedItems", 0},
                      {"unpricedItems", 0},
                      {"special", ojson::array({{{"kind", "MYTHIC"}, {"count", 2}, {"mythicEssence", 250}}})}}},
                    {"items", ojson::array()}};
  expected["items"].push_back({{"category", "CHAMPION_SKIN"},
                               {"itemId", 7001},
                               {"name", "Wicked \"LeBlanc\""},
                               {"champion", "LeBlanc"},
                               {"rarity", "epic"},
                               {"legacy", true},
                               {"purchaseDate", "2015-01-01T00:00:00Z"},
                               {"price", 1350},
                               {"currency", "RP"},
                               {"priceSource", "SHOP"}});
  expected["items"].push_back({{"category", "EMOTE"},
                               {"itemId", -5},
                               {"name", "Gótica\n"},
                               {"champion", nullptr},
                               {"rarity", ""},
                               {"legacy", false},
                               {"purchaseDate", nullptr},
                               {"price", nullptr},
                               {"currency", nullptr},
                               {"priceSource", nullptr}});
  EXPECT_EQ(render_json(document), expected.dump(2));
}

// ---- time and names -------------------------------------------------------------------------

TEST(ExportTime, TextAndFileNames) {
  struct Case {
    const char* instant;
    const char* text;
    const char* csv_name;
  };
  const std::vector<Case> cases = {
      {"2024-05-01T12:34:56Z", "2024-05-01T12:34:56Z", "lol-trovanta-20240501-1234.csv"},
      {"2024-05-01T12:34:56.1234567Z", "2024-05-01T12:34:56.1234567Z", "lol-trovanta-20240501-1234.csv"},
      {"2024-05-01T12:34:56.500Z", "2024-05-01T12:34:56.5Z", "lol-trovanta-20240501-1234.csv"},
      {"2024-05-01T12:34:56.000000001Z", "2024-05-01T12:34:56.000000001Z", "lol-trovanta-20240501-1234.csv"},
      {"2024-12-31T23:59:59.9Z", "2024-12-31T23:59:59.9Z", "lol-trovanta-20241231-2359.csv"},
      {"2025-01-01T00:00:00.9Z", "2025-01-01T00:00:00.9Z", "lol-trovanta-20250101-0000.csv"},
      {"2024-05-01T14:34:56+02:00", "2024-05-01T12:34:56Z", "lol-trovanta-20240501-1234.csv"},  // always UTC
      {"1970-01-01T00:00:00Z", "1970-01-01T00:00:00Z", "lol-trovanta-19700101-0000.csv"},
  };
  for (const auto& c : cases) {
    const std::string text = rfc3339_text(at(c.instant));
    EXPECT_EQ(text, c.text) << c.instant;
    EXPECT_EQ(export_file_name(text, ExportFormat::Csv), c.csv_name) << c.instant;
  }
  EXPECT_EQ(export_file_name("2024-05-01T12:34:56Z", ExportFormat::Json), "lol-trovanta-20240501-1234.json");
  EXPECT_EQ(export_file_name("", ExportFormat::Json), "lol-trovanta--.json");
  EXPECT_EQ(export_file_name("2024-05", ExportFormat::Csv), "lol-trovanta-202405-.csv");
  EXPECT_EQ(take_digits("a1b2c3", 2), "12");
  EXPECT_EQ(take_digits("１2", 5), "2");  // only ASCII digits
}

// ---- folders and the file write -------------------------------------------------------------

TEST(ExportFolder, DownloadsElseExportsUnderAppData) {
  lcu::TempDir dir("lt-export");
  fs::create_directories(dir / "Downloads");
  dir.write_file("not-a-folder", "x");
  struct Case {
    const char* what;
    std::optional<fs::path> downloads;
    fs::path expected;
  };
  const std::vector<Case> cases = {
      {"downloads exists", dir / "Downloads", dir / "Downloads"},
      {"no downloads folder configured", std::nullopt, dir / "data/app/exports"},
      {"downloads folder missing", dir / "Gone", dir / "data/app/exports"},
      {"downloads is a file", dir / "not-a-folder", dir / "data/app/exports"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto folder = export_folder(env_with(c.downloads, dir / "data/app"));
    ASSERT_TRUE(folder) << folder.error();
    EXPECT_EQ(*folder, c.expected);
    EXPECT_TRUE(fs::is_directory(c.expected));
  }
  EXPECT_FALSE(fs::exists(dir / "Gone"));

  ExportEnv no_app_data = env_with(std::nullopt, {});
  no_app_data.app_data_dir = []() -> lcu::Result<fs::path, std::string> {
    return lcu::fail(std::string("no home folder"));
  };
  EXPECT_EQ(export_folder(no_app_data).error(), "no home folder");
  // A folder that cannot be made: its parent is a file.
  EXPECT_EQ(export_folder(env_with(std::nullopt, dir / "not-a-folder/app")).error(), "Not a directory (os error 20)");
}

// ---- whole exports against the fake League client ------------------------------------------

// The export's rows worked out from what the account's documents say: owned things from the
// collection as the page receives it, champions' purchase dates from the raw inventory.
ojson expected_rows(const json& collection, const json& inventory) {
  std::map<std::string, std::size_t> position;
  for (const auto category : lcu::model::all_item_categories()) {
    position.emplace(std::string(lcu::model::item_category_code(category)), position.size());
  }
  std::vector<ojson> rows;
  auto row = [](std::string category, std::int64_t id, const std::string& name) {
    return ojson{{"category", category},    {"itemId", id},      {"name", name},
                 {"champion", nullptr},     {"rarity", nullptr}, {"legacy", false},
                 {"purchaseDate", nullptr}, {"price", nullptr},  {"currency", nullptr},
                 {"priceSource", nullptr}};
  };
  auto priced = [](ojson& r, const json& price) {
    if (price.is_null()) return;
    r["price"] = price.at("amount");
    r["currency"] = price.at("currency");
    r["priceSource"] = price.at("source");
  };
  for (const auto& c : collection.at("champions")) {
    if (!c.at("owned").get<bool>()) continue;
    ojson r = row("CHAMPION", c.at("championId").get<std::int64_t>(), c.at("name").get<std::string>());
    const std::int64_t id = c.at("championId").get<std::int64_t>();
    for (const auto& item : inventory) {
      if (item.at("inventoryType") != "CHAMPION" || item.at("ownershipType") != "OWNED") continue;
      const std::int64_t item_id = item.at("itemId").get<std::int64_t>();
      if (item_id != id && item_id != id + 60000) continue;
      const std::string date = item.value("purchaseDate", "");
      if (!date.empty()) r["purchaseDate"] = lcu::reformat_compact_timestamp(date);
      break;
    }
    rows.push_back(std::move(r));
  }
  for (const auto& s : collection.at("skins")) {
    if (!s.at("owned").get<bool>()) continue;
    ojson r = row(s.at("isChroma").get<bool>() ? "CHAMPION_SKIN_CHROMA" : "CHAMPION_SKIN",
                  s.at("skinId").get<std::int64_t>(), s.at("name").get<std::string>());
    for (const auto& c : collection.at("champions")) {
      if (c.at("championId") == s.at("championId")) {
        r["champion"] = c.at("name");
        break;
      }
    }
    if (!s.at("rarity").get<std::string>().empty()) r["rarity"] = s.at("rarity");
    r["legacy"] = s.at("isLegacy");
    r["purchaseDate"] = s.at("purchaseDate");
    priced(r, s.at("price"));
    rows.push_back(std::move(r));
  }
  for (const auto& i : collection.at("icons")) {
    if (!i.at("owned").get<bool>()) continue;
    ojson r = row("SUMMONER_ICON", i.at("iconId").get<std::int64_t>(), i.at("title").get<std::string>());
    r["purchaseDate"] = i.at("purchaseDate");
    priced(r, i.at("price"));
    rows.push_back(std::move(r));
  }
  const std::set<std::string> tft = {"TFT_COMPANION", "TFT_MAP_SKIN", "TFT_DAMAGE_SKIN", "TFT_ZOOM_SKIN",
                                     "TFT_PLAYBOOK"};
  for (const auto& c : collection.at("cosmetics")) {
    if (!c.at("owned").get<bool>() || tft.contains(c.at("category").get<std::string>())) continue;
    ojson r =
        row(c.at("category").get<std::string>(), c.at("itemId").get<std::int64_t>(), c.at("name").get<std::string>());
    r["rarity"] = c.at("rarity");
    r["purchaseDate"] = c.at("purchaseDate");
    priced(r, c.at("price"));
    rows.push_back(std::move(r));
  }
  std::stable_sort(rows.begin(), rows.end(), [&](const ojson& a, const ojson& b) {
    const auto pa = position.at(a["category"].get<std::string>());
    const auto pb = position.at(b["category"].get<std::string>());
    if (pa != pb) return pa < pb;
    const auto na = a["name"].get<std::string>();
    const auto nb = b["name"].get<std::string>();
    if (na != nb) return na < nb;
    return a["itemId"].get<std::int64_t>() < b["itemId"].get<std::int64_t>();
  });
  return ojson(rows);
}

std::vector<std::vector<std::string>> expected_cells(const ojson& rows, bool german) {
  auto text = [](const ojson& v) -> std::string {
    if (v.is_null()) return "";
    if (v.is_string()) return v.get<std::string>();
    return v.dump();
  };
  auto shown = [](std::string cell) {
    const bool guard = !cell.empty() && std::string_view("=+-@\t\r").find(cell.front()) != std::string_view::npos;
    return guard ? "'" + cell : cell;
  };
  std::vector<std::vector<std::string>> cells;
  for (const auto& r : rows) {
    cells.push_back({shown(text(r["category"])), shown(text(r["itemId"])), shown(text(r["name"])),
                     shown(text(r["champion"])), shown(text(r["rarity"])),
                     r["legacy"].get<bool>() ? (german ? "ja" : "yes") : "", shown(text(r["purchaseDate"])),
                     text(r["price"]), text(r["currency"]), text(r["priceSource"])});
  }
  return cells;
}

// Where two long texts first differ, as a readable note for a failing comparison.
std::string first_difference(const std::string& actual, const std::string& expected) {
  std::size_t line = 1;
  std::size_t start = 0;
  const std::size_t n = std::min(actual.size(), expected.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (actual[i] != expected[i]) {
      auto line_at = [start](const std::string& s) { return s.substr(start, s.find('\n', start) - start); };
      return "line " + std::to_string(line) + ": got [" + line_at(actual) + "], want [" + line_at(expected) + "]";
    }
    if (actual[i] == '\n') {
      ++line;
      start = i + 1;
    }
  }
  return actual.size() == expected.size()
             ? "equal"
             : "lengths " + std::to_string(actual.size()) + " and " + std::to_string(expected.size());
}

template <class Rows>
void expect_same_rows(const Rows& actual, const Rows& expected) {
  EXPECT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < std::min(actual.size(), expected.size()); ++i) {
    if (actual[i] != expected[i]) {
      ADD_FAILURE() << "first different row " << i << ": got " << ::testing::PrintToString(actual[i]) << ", want "
                    << ::testing::PrintToString(expected[i]);
      return;
    }
  }
}

class ExportAccount : public ::testing::TestWithParam<std::string> {};

TEST_P(ExportAccount, FilesMatchTheAccountsDocuments) {
  const fs::path fixtures = testsupport::account_folder(GetParam());
  testsupport::FakeLeagueClient server{testsupport::account_options(GetParam())};
  const std::string bulk = lcu::collection::inventory_bulk_path();
  json inventory = json::parse(testsupport::account_document_text(fixtures, bulk));
  const bool owns_ryze = std::any_of(inventory.begin(), inventory.end(), [](const json& item) {
    return item.at("inventoryType") == "CHAMPION" && item.at("itemId") == 13 && item.at("ownershipType") == "OWNED";
  });
  // A champion owned only through its alternative id (+60000), listed after a free-rotation
  // entry of the same champion with another date.
  inventory.push_back({{"inventoryType", "CHAMPION"},
                       {"itemId", 13},
                       {"ownershipType", "F2P"},
                       {"purchaseDate", "20241130T000000.000Z"},
                       {"f2p", true}});
  inventory.push_back({{"inventoryType", "CHAMPION"},
                       {"itemId", 60013},
                       {"ownershipType", "OWNED"},
                       {"purchaseDate", "20200102T030405.000Z"}});
  server.set_reply(bulk, testsupport::reply::Answer{200, inventory.dump()});
  const auto client = testsupport::client_for_fake(server);

  const std::string collection_text = *get_collection(client);
  const json collection = json::parse(collection_text);
  const ojson rows = expected_rows(collection, inventory);
  ASSERT_GT(rows.size(), 100u);
  bool alt_champion = false;
  for (const auto& r : rows) {
    alt_champion |= r["itemId"] == 13 && r["category"] == "CHAMPION" && r["purchaseDate"] == "2020-01-02T03:04:05Z";
  }
  EXPECT_EQ(alt_champion, !owns_ryze);  // the maxed account owns Ryze anyway

  lcu::TempDir dir("lt-export");
  fs::create_directories(dir / "Downloads");
  const ExportEnv env = env_with(dir / "Downloads", dir / "data", at("2024-05-01T12:34:56.5Z"));
  for (const auto language : {lcu::kUiGerman, lcu::kUiEnglish}) {
    SCOPED_TRACE(language == lcu::kUiGerman ? "German" : "English");
    lcu::ScopedUiLanguage scoped(language);
    server.clear_requests();
    auto path = export_collection(client, ExportFormat::Csv, env);
    ASSERT_TRUE(path) << path.error();
    EXPECT_EQ(*path, (dir / "Downloads/lol-trovanta-20240501-1234.csv").string());
    // The inventory is asked for once, although the export also reads the champions' items.
    const auto targets = server.request_targets();
    EXPECT_EQ(std::count(targets.begin(), targets.end(), bulk), 1);

    const std::string bytes = read_bytes(*path);
    const std::string header =
        std::string(kBom) + std::string(language == lcu::kUiGerman ? kHeaderDe : kHeaderEn) + "\r\n";
    ASSERT_TRUE(bytes.starts_with(header));
    ASSERT_TRUE(bytes.ends_with("\r\n"));
    auto read = python_csv_rows(*path);
    ASSERT_FALSE(read.empty());
    read.erase(read.begin());
    expect_same_rows(read, expected_cells(rows, language == lcu::kUiGerman));
  }

  auto path = export_collection(client, ExportFormat::Json, env);
  ASSERT_TRUE(path) << path.error();
  EXPECT_EQ(*path, (dir / "Downloads/lol-trovanta-20240501-1234.json").string());
  const ojson expected = {{"exportedAt", "2024-05-01T12:34:56.5Z"},
                          {"appVersion", LT_APP_VERSION},
                          {"gameVersion", collection.at("gameVersion")},
                          {"value", ojson::parse(collection_text).at("value")},
                          {"items", rows}};
  const std::string json_bytes = read_bytes(*path);
  EXPECT_TRUE(json_bytes == expected.dump(2)) << first_difference(json_bytes, expected.dump(2));
  EXPECT_EQ(lcu::entry_names(dir / "Downloads"),
            (std::vector<std::string>{"lol-trovanta-20240501-1234.csv", "lol-trovanta-20240501-1234.json"}));
}

INSTANTIATE_TEST_SUITE_P(Accounts, ExportAccount, ::testing::Values("typical", "maxed"));

TEST(ExportCommand, FallsBackToExportsUnderAppData) {
  testsupport::FakeLeagueClient server{testsupport::account_options("typical")};
  lcu::TempDir dir("lt-export");
  auto path = export_collection(testsupport::client_for_fake(server), ExportFormat::Json,
                                env_with(std::nullopt, dir / "data/app"));
  ASSERT_TRUE(path) << path.error();
  EXPECT_EQ(*path, (dir / "data/app/exports/lol-trovanta-20240501-1234.json").string());
  EXPECT_TRUE(read_bytes(*path).ends_with("}"));
}

TEST(ExportCommand, Failures) {
  lcu::TempDir dir("lt-export");
  fs::create_directories(dir / "Downloads/lol-trovanta-20240501-1234.csv");  // the name is taken by a folder
  dir.write_file("file", "x");
  {
    lcu::ScopedUiLanguage de(lcu::kUiGerman);
    EXPECT_EQ(export_collection(std::nullopt, ExportFormat::Csv, env_with(dir / "Downloads", dir / "data")).error(),
              "Nicht mit dem League Client verbunden");
  }
  lcu::ScopedUiLanguage en(lcu::kUiEnglish);
  EXPECT_EQ(export_collection(std::nullopt, ExportFormat::Csv, env_with(dir / "Downloads", dir / "data")).error(),
            "Not connected to the League client");

  testsupport::FakeLeagueClient server{testsupport::account_options("typical")};
  const auto client = testsupport::client_for_fake(server);
  EXPECT_EQ(export_collection(client, ExportFormat::Csv, env_with(dir / "Downloads", dir / "data")).error(),
            "Is a directory (os error 21)");
  EXPECT_EQ(export_collection(client, ExportFormat::Json, env_with(std::nullopt, dir / "file/app")).error(),
            "Not a directory (os error 20)");

  server.set_reply("/lol-inventory/v1/inventory", testsupport::reply::Answer{503, ""});
  for (const auto type : lcu::collection::INVENTORY_TYPES) {
    server.set_reply("/lol-inventory/v2/inventory/" + std::string(type), testsupport::reply::Answer{404, ""});
  }
  EXPECT_EQ(export_collection(client, ExportFormat::Json, env_with(dir / "Downloads", dir / "data")).error(),
            "Could not read the inventory from the League client");
  EXPECT_FALSE(fs::exists(dir / "data"));
}

}  // namespace
}  // namespace lt::backend
