// Whole exports of the realistic accounts through the fake League client: both files worked out
// from the account's documents, the folder fallback and the failures.
#include "backend/export.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "backend/export_test_support.hpp"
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

using namespace export_test;
using ojson = nlohmann::ordered_json;

// The export's rows worked out from what the account's documents say: owned things from the
// collection as the page receives it, champions' purchase dates from the raw inventory.
ojson expected_rows(const json& collection, const json& inventory) {
  // Maps each category's wire code to its index in all_item_categories. size() is read before the
  // new entry is added, so the first code gets 0, the second 1, and so on.
  std::map<std::string, std::size_t> position;
  for (const auto category : lcu::model::all_item_categories()) {
    position.emplace(std::string(lcu::model::item_category_code(category)), position.size());
  }
  std::vector<ojson> rows;
  // Every key of a JSON row in ExportRow's field order, with the optional fields null and legacy
  // false, so each source below only overwrites what it has.
  auto row = [](std::string category, std::int64_t id, const std::string& name) {
    return ojson{{"category", category},    {"itemId", id},      {"name", name},
                 {"champion", nullptr},     {"rarity", nullptr}, {"legacy", false},
                 {"purchaseDate", nullptr}, {"price", nullptr},  {"currency", nullptr},
                 {"priceSource", nullptr}};
  };
  // A null price leaves price, currency and priceSource null; otherwise all three are copied from
  // the price object's amount, currency and source.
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
    // Scans the raw inventory for the first owned CHAMPION item whose id is the champion's or that
    // id + 60000. The break after the first match means a later dated item is never used when that
    // first one has no date.
    for (const auto& item : inventory) {
      if (item.at("inventoryType") != "CHAMPION" || item.at("ownershipType") != "OWNED") continue;
      const std::int64_t item_id = item.at("itemId").get<std::int64_t>();
      if (item_id != id && item_id != id + 60000) continue;
      const std::string date = item.value("purchaseDate", "");
      // Compact dates such as 20200102T030405.000Z become 2020-01-02T03:04:05Z, the form the check
      // in the account test looks for.
      if (!date.empty()) r["purchaseDate"] = lcu::reformat_compact_timestamp(date);
      break;
    }
    rows.push_back(std::move(r));
  }
  for (const auto& s : collection.at("skins")) {
    if (!s.at("owned").get<bool>()) continue;
    ojson r = row(s.at("isChroma").get<bool>() ? "CHAMPION_SKIN_CHROMA" : "CHAMPION_SKIN",
                  s.at("skinId").get<std::int64_t>(), s.at("name").get<std::string>());
    // Looks through all champions, owned or not, so a skin of an unowned champion still gets its
    // champion's name; no match leaves it null.
    for (const auto& c : collection.at("champions")) {
      if (c.at("championId") == s.at("championId")) {
        r["champion"] = c.at("name");
        break;
      }
    }
    // A skin's empty rarity stays null, while a cosmetic's rarity is copied as is below, empty or
    // not.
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
  // Codes of the TFT categories, whose owned cosmetics give no export rows.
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
  // Stable, so rows equal in category, name and id keep the order in which they were pushed:
  // champions, skins, icons, cosmetics, each in collection order. Names compare as std::string,
  // byte by byte.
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

// The cells each CSV data row should read back as, in column order, with the German or English
// word for legacy.
std::vector<std::vector<std::string>> expected_cells(const ojson& rows, bool german) {
  auto text = [](const ojson& v) -> std::string {
    // Null becomes an empty cell and strings are taken without quotes; numbers are written by
    // dump, so an id of 7001 becomes "7001".
    if (v.is_null()) return "";
    if (v.is_string()) return v.get<std::string>();
    return v.dump();
  };
  auto shown = [](std::string cell) {
    // A cell starting with =, +, -, @, tab or carriage return gets a leading apostrophe, so an id
    // of -1 reads back as "'-1". Price, currency and price source are not passed through this.
    const bool guard = !cell.empty() && std::string_view("=+-@\t\r").find(cell.front()) != std::string_view::npos;
    return guard ? "'" + cell : cell;
  };
  std::vector<std::vector<std::string>> cells;
  for (const auto& r : rows) {
    // Legacy is "ja" or "yes" by language when true, and empty when false.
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
      // Takes the text from the start of the line holding the first difference up to the next
      // newline or the text's end; find returns npos at the end, and substr clamps it.
      auto line_at = [start](const std::string& s) { return s.substr(start, s.find('\n', start) - start); };
      return "line " + std::to_string(line) + ": got [" + line_at(actual) + "], want [" + line_at(expected) + "]";
    }
    if (actual[i] == '\n') {
      ++line;
      start = i + 1;
    }
  }
  // When no byte differs within the shorter length, either the texts are equal or one is a prefix
  // of the other, and only the lengths are reported.
  return actual.size() == expected.size()
             ? "equal"
             : "lengths " + std::to_string(actual.size()) + " and " + std::to_string(expected.size());
}

// Reports a size mismatch, then only the first differing row, so a long export that is wrong
// throughout yields one readable failure instead of hundreds.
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

// Works out the expected rows independently from the served collection and inventory, then
// compares them with the CSV in both languages and with the JSON file.
TEST_P(ExportAccount, FilesMatchTheAccountsDocuments) {
  const fs::path fixtures = testsupport::account_folder(GetParam());
  testsupport::FakeLeagueClient server{testsupport::account_options(GetParam())};
  const std::string bulk = lcu::collection::inventory_bulk_path();
  json inventory = json::parse(testsupport::account_document_text(fixtures, bulk));
  // Read before the extra items are appended, so it says whether the account's own documents
  // already own champion 13.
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
  // Appended after every original entry, so when the account already owns champion 13 directly,
  // its own item matches first.
  inventory.push_back({{"inventoryType", "CHAMPION"},
                       {"itemId", 60013},
                       {"ownershipType", "OWNED"},
                       {"purchaseDate", "20200102T030405.000Z"}});
  // The fake client now serves the extended inventory, so both get_collection and the export see
  // the two extra entries.
  server.set_reply(bulk, testsupport::reply::Answer{200, inventory.dump()});
  const auto client = testsupport::client_for_fake(server);

  const std::string collection_text = *get_collection(client);
  const json collection = json::parse(collection_text);
  const ojson rows = expected_rows(collection, inventory);
  ASSERT_GT(rows.size(), 100u);
  bool alt_champion = false;
  for (const auto& r : rows) {
    // Set when champion 13's row carries the date of the 60013 item in the export's date form.
    alt_champion |= r["itemId"] == 13 && r["category"] == "CHAMPION" && r["purchaseDate"] == "2020-01-02T03:04:05Z";
  }
  EXPECT_EQ(alt_champion, !owns_ryze);  // the maxed account owns Ryze anyway

  lcu::TempDir dir("lt-export");
  fs::create_directories(dir / "Downloads");
  // A fixed clock at 12:34:56.5 on 2024-05-01 gives the file name stem lol-trovanta-20240501-1234
  // that both formats use.
  const ExportEnv env = env_with(dir / "Downloads", dir / "data", at("2024-05-01T12:34:56.5Z"));
  for (const auto language : {lcu::kUiGerman, lcu::kUiEnglish}) {
    SCOPED_TRACE(language == lcu::kUiGerman ? "German" : "English");
    lcu::ScopedUiLanguage scoped(language);
    // Cleared for each language so the count below covers only this export's requests.
    server.clear_requests();
    auto path = export_collection(client, ExportFormat::Csv, env);
    ASSERT_TRUE(path) << path.error();
    EXPECT_EQ(*path, (dir / "Downloads/lol-trovanta-20240501-1234.csv").string());
    // The inventory is asked for once, although the export also reads the champions' items.
    const auto targets = server.request_targets();
    EXPECT_EQ(std::count(targets.begin(), targets.end(), bulk), 1);

    const std::string bytes = read_bytes(*path);
    // The file must start with the UTF-8 byte order mark and the header in the current UI
    // language, ended by CRLF.
    const std::string header =
        std::string(kBom) + std::string(language == lcu::kUiGerman ? kHeaderDe : kHeaderEn) + "\r\n";
    ASSERT_TRUE(bytes.starts_with(header));
    ASSERT_TRUE(bytes.ends_with("\r\n"));
    auto read = python_csv_rows(*path);
    ASSERT_FALSE(read.empty());
    // Drops the header row so the remaining rows line up with expected_cells.
    read.erase(read.begin());
    expect_same_rows(read, expected_cells(rows, language == lcu::kUiGerman));
  }

  auto path = export_collection(client, ExportFormat::Json, env);
  ASSERT_TRUE(path) << path.error();
  EXPECT_EQ(*path, (dir / "Downloads/lol-trovanta-20240501-1234.json").string());
  // Key order matters because the whole file is compared byte for byte. The value object is parsed
  // again from the collection text as ordered JSON so its keys keep the order get_collection
  // wrote.
  const ojson expected = {{"exportedAt", "2024-05-01T12:34:56.5Z"},
                          {"appVersion", LT_APP_VERSION},
                          {"gameVersion", collection.at("gameVersion")},
                          {"value", ojson::parse(collection_text).at("value")},
                          {"items", rows}};
  const std::string json_bytes = read_bytes(*path);
  // Compared as strings, not as parsed JSON, so the two-space indentation and the key order are
  // part of the check; first_difference names the first differing line.
  EXPECT_TRUE(json_bytes == expected.dump(2)) << first_difference(json_bytes, expected.dump(2));
  // Both formats share one stem and differ only in extension, and no other file was written to
  // Downloads.
  EXPECT_EQ(lcu::entry_names(dir / "Downloads"),
            (std::vector<std::string>{"lol-trovanta-20240501-1234.csv", "lol-trovanta-20240501-1234.json"}));
}

INSTANTIATE_TEST_SUITE_P(Accounts, ExportAccount, ::testing::Values("typical", "maxed"));

// With no downloads folder, the file goes to an exports folder under the app-data path, which this
// test does not create beforehand.
TEST(ExportCommand, FallsBackToExportsUnderAppData) {
  testsupport::FakeLeagueClient server{testsupport::account_options("typical")};
  lcu::TempDir dir("lt-export");
  auto path = export_collection(testsupport::client_for_fake(server), ExportFormat::Json,
                                env_with(std::nullopt, dir / "data/app"));
  ASSERT_TRUE(path) << path.error();
  EXPECT_EQ(*path, (dir / "data/app/exports/lol-trovanta-20240501-1234.json").string());
  // The JSON file ends right at the closing brace, with no trailing newline.
  EXPECT_TRUE(read_bytes(*path).ends_with("}"));
}

TEST(ExportCommand, Failures) {
  lcu::TempDir dir("lt-export");
  fs::create_directories(dir / "Downloads/lol-trovanta-20240501-1234.csv");  // the name is taken by a folder
  dir.write_file("file", "x");
  {
    lcu::ScopedUiLanguage de(lcu::kUiGerman);
    // Without a client, the error comes in the UI language active at the call.
    EXPECT_EQ(export_collection(std::nullopt, ExportFormat::Csv, env_with(dir / "Downloads", dir / "data")).error(),
              "Nicht mit dem League Client verbunden");
  }
  lcu::ScopedUiLanguage en(lcu::kUiEnglish);
  EXPECT_EQ(export_collection(std::nullopt, ExportFormat::Csv, env_with(dir / "Downloads", dir / "data")).error(),
            "Not connected to the League client");

  testsupport::FakeLeagueClient server{testsupport::account_options("typical")};
  const auto client = testsupport::client_for_fake(server);
  // The CSV name is taken by a folder, so writing fails with the operating system's error text.
  EXPECT_EQ(export_collection(client, ExportFormat::Csv, env_with(dir / "Downloads", dir / "data")).error(),
            "Is a directory (os error 21)");
  // The app-data path lies under a regular file, so creating the exports folder fails.
  EXPECT_EQ(export_collection(client, ExportFormat::Json, env_with(std::nullopt, dir / "file/app")).error(),
            "Not a directory (os error 20)");

  // Every inventory route fails, the bulk one with 503 and each per-type one with 404, so the
  // collection cannot be fetched.
  server.set_reply("/lol-inventory/v1/inventory", testsupport::reply::Answer{503, ""});
  for (const auto type : lcu::collection::INVENTORY_TYPES) {
    server.set_reply("/lol-inventory/v2/inventory/" + std::string(type), testsupport::reply::Answer{404, ""});
  }
  EXPECT_EQ(export_collection(client, ExportFormat::Json, env_with(dir / "Downloads", dir / "data")).error(),
            "Could not read the inventory from the League client");
  // None of the failures above created anything under the app-data folder.
  EXPECT_FALSE(fs::exists(dir / "data"));
}

}  // namespace
}  // namespace lt::backend
