// get_collection against the fake League client serving the realistic accounts. Every expected
// count, order and total is worked out here from the account's own fixture documents.
#include "backend/get_collection.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "lcu/collection/collection_fetch.hpp"
#include "lcu/util/ui_language.hpp"
#include "testsupport/fake_league_client.hpp"
#include "testsupport/test_accounts.hpp"

namespace lt::backend {
namespace {

using nlohmann::json;
using ojson = nlohmann::ordered_json;
namespace fs = std::filesystem;

// Without a client, the text follows the UI language set by the scope around each call.
TEST(GetCollection, NotConnectedInBothLanguages) {
  {
    lcu::ScopedUiLanguage de(lcu::kUiGerman);
    EXPECT_EQ(get_collection(std::nullopt).error(), "Nicht mit dem League Client verbunden");
  }
  lcu::ScopedUiLanguage en(lcu::kUiEnglish);
  EXPECT_EQ(get_collection(std::nullopt).error(), "Not connected to the League client");
}

TEST(GetCollection, UnreadableInventoryIsAnErrorNotAnEmptyCollection) {
  testsupport::FakeLeagueClient server{testsupport::account_options("typical")};
  // Makes every inventory route fail, the bulk one and each per-type one, so nothing can be read.
  server.set_reply("/lol-inventory/v1/inventory", testsupport::reply::Answer{503, ""});
  for (const auto type : lcu::collection::INVENTORY_TYPES) {
    server.set_reply("/lol-inventory/v2/inventory/" + std::string(type), testsupport::reply::Answer{404, ""});
  }
  const auto client = testsupport::client_for_fake(server);
  {
    lcu::ScopedUiLanguage de(lcu::kUiGerman);
    // An unreadable inventory gives an error, not an empty collection, so it is told apart from an
    // account that owns nothing.
    EXPECT_EQ(get_collection(client).error(), "Das Inventar konnte nicht vom League Client gelesen werden");
  }
  lcu::ScopedUiLanguage en(lcu::kUiEnglish);
  EXPECT_EQ(get_collection(client).error(), "Could not read the inventory from the League client");
}

// What the account's documents say, worked out directly.
struct Expected {
  std::map<std::string, std::vector<json>> items_by_type;  // inventory entries by type
  std::map<std::int64_t, json> skins;                      // skins.json by id (non-base)
  std::map<std::int64_t, std::int64_t> chroma_parent;      // chroma id -> skin id
  // Ids that skins.json marks isBase; none of them may appear among the collection's skins.
  std::set<std::int64_t> base_skins;
  std::map<std::string, std::map<std::int64_t, json>> catalog;  // type -> id -> entry
};

// The distinct itemIds of entries with the given ownershipType; a null ownership takes every
// entry. Duplicates count once, which temporary() below relies on.
std::set<std::int64_t> ids(const std::vector<json>& entries, const char* ownership = "OWNED") {
  std::set<std::int64_t> out;
  for (const auto& e : entries) {
    if (!ownership || e.at("ownershipType") == ownership) out.insert(e.at("itemId").get<std::int64_t>());
  }
  return out;
}

// The RP a catalog entry asks, when it asks RP at all (the fixtures name RP as "RP" or "rp").
std::optional<std::uint32_t> catalog_rp(const json& entry) {
  // An RP price with zero cost is skipped, so an entry with prices [{RP, 0}] and rp 520 gives 520.
  for (const auto& p : entry.value("prices", json::array())) {
    if (p.at("currency") == "RP" && p.at("cost").get<std::int64_t>() > 0) return p.at("cost").get<std::uint32_t>();
  }
  if (entry.contains("rp") && entry["rp"].get<std::int64_t>() > 0) return entry["rp"].get<std::uint32_t>();
  return std::nullopt;
}
// Whether the entry asks a positive price in any currency. An entry priced only in another
// currency counts as priced yet has no RP, so the skin check counts it as unpriced rather than
// estimating it.
bool has_any_price(const json& entry) {
  for (const auto& p : entry.value("prices", json::array())) {
    if (p.at("cost").get<std::int64_t>() > 0) return true;
  }
  return entry.value("rp", 0) > 0 || entry.value("ip", 0) > 0;
}

class RealisticAccount : public ::testing::TestWithParam<const char*> {};

// Checks the collection section by section against numbers worked out from the account's fixture
// documents, building up the RP total and the priced and unpriced counts for the value check at
// the end.
TEST_P(RealisticAccount, CollectionMatchesTheAccountsDocuments) {
  const fs::path dir = testsupport::account_folder(GetParam());
  testsupport::FakeLeagueClient server{testsupport::account_options(GetParam())};
  const auto result = get_collection(testsupport::client_for_fake(server));
  ASSERT_TRUE(result.has_value()) << result.error();
  // Parsed as ordered JSON so the key order of the object can be checked.
  const ojson c = ojson::parse(*result);

  // Structure: members in their declared order.
  std::vector<std::string> keys;
  for (const auto& [k, v] : c.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"icons", "skins", "cosmetics", "items", "summary", "gameVersion",
                                            "clientLocale", "champions", "value"}));
  EXPECT_EQ(c["gameVersion"], testsupport::account_document(dir, "/lol-patch/v1/game-version").get<std::string>());
  EXPECT_EQ(c["clientLocale"],
            testsupport::account_document(dir, "/riotclient/region-locale").at("locale").get<std::string>());

  // The account's documents.
  Expected x;
  // Groups every inventory entry by inventoryType, whatever its ownership.
  for (const auto& e : testsupport::account_document(dir, lcu::collection::inventory_bulk_path())) {
    x.items_by_type[e.at("inventoryType").get<std::string>()].push_back(e);
  }
  const json skins_file = testsupport::account_document(dir, "/lol-game-data/assets/v1/skins.json");
  for (const auto& [key, s] : skins_file.items()) {
    const auto id = s.at("id").get<std::int64_t>();
    // Base skins are only recorded. Every other skin is keyed by id, and each of its chromas maps
    // back to it so a chroma can use its parent's rarity.
    if (s.value("isBase", false)) {
      x.base_skins.insert(id);
      continue;
    }
    x.skins[id] = s;
    if (s.contains("chromas") && s["chromas"].is_array()) {
      for (const auto& ch : s["chromas"]) x.chroma_parent[ch.at("id").get<std::int64_t>()] = id;
    }
  }
  // Only these catalog types are loaded; cosmetics of other categories find no catalog entry
  // below.
  for (const char* type :
       {"CHAMPION_SKIN", "SUMMONER_ICON", "EMOTE", "WARD_SKIN", "COMPANION", "TFT_MAP_SKIN", "TFT_DAMAGE_SKIN"}) {
    for (const auto& e : testsupport::account_document(dir, std::string("/lol-catalog/v1/items/") + type)) {
      x.catalog[type][e.at("itemId").get<std::int64_t>()] = e;
    }
  }
  const auto owned_skin_items = ids(x.items_by_type["CHAMPION_SKIN"]);
  const auto owned_champions = ids(x.items_by_type["CHAMPION"]);
  const auto owned_icons = ids(x.items_by_type["SUMMONER_ICON"]);

  // Skins: every non-base skin and chroma of skins.json exactly once; owned exactly when the
  // inventory owns it; extra exactly when skins.json does not list it.
  std::map<std::int64_t, int> seen;
  std::uint32_t rp_total = 0, priced = 0, unpriced = 0;
  std::map<std::string, std::uint32_t> special_count;
  std::uint32_t owned_skins = 0, owned_chromas = 0;
  for (const auto& s : c["skins"]) {
    const auto id = s["skinId"].get<std::int64_t>();
    ++seen[id];
    // Listed means skins.json knows the id as a skin or a chroma; anything else the collection
    // shows must be flagged extra.
    const bool listed = x.skins.count(id) || x.chroma_parent.count(id);
    EXPECT_EQ(s["extra"].get<bool>(), !listed) << id;
    EXPECT_EQ(s["owned"].get<bool>(), owned_skin_items.count(id) > 0) << id;
    if (listed) {
      EXPECT_EQ(s["isChroma"].get<bool>(), x.chroma_parent.count(id) > 0) << id;
    }
    // Only owned, listed skins enter the value, so the running totals skip the rest.
    if (!s["owned"].get<bool>() || s["extra"].get<bool>()) continue;
    // The value of an owned, listed skin, worked out from the catalog and the rarity table.
    const bool chroma = x.chroma_parent.count(id) > 0;
    chroma ? ++owned_chromas : ++owned_skins;
    // A chroma takes the rarity of its parent skin's entry.
    const json& skin = x.skins.at(chroma ? x.chroma_parent.at(id) : id);
    const std::string rarity = skin.value("rarity", "");
    std::string lowered = s["name"].get<std::string>();
    // ASCII-only lowercasing, enough to find "prestige" in any letter case.
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](char ch) { return ch >= 'A' && ch <= 'Z' ? ch + 32 : ch; });
    // A name containing prestige wins over the rarity; special skins are counted by kind and never
    // priced.
    const char* kind = lowered.find("prestige") != std::string::npos ? "PRESTIGE"
                       : rarity == "kMythic"                         ? "MYTHIC"
                       : rarity == "kExalted"                        ? "EXALTED"
                       : rarity == "kTranscendent"                   ? "TRANSCENDENT"
                                                                     : nullptr;
    if (kind) {
      EXPECT_EQ(s["special"], kind) << id;
      ++special_count[kind];
      continue;
    }
    const auto entry = x.catalog["CHAMPION_SKIN"].find(id);
    std::optional<std::uint32_t> rp;
    // The catalog decides only when its entry has some positive price. Otherwise the price is an
    // estimate: 290 for a chroma, else by rarity, so an epic skin missing from the catalog counts
    // 1350.
    if (entry != x.catalog["CHAMPION_SKIN"].end() && has_any_price(entry->second)) {
      rp = catalog_rp(entry->second);
    } else {
      static const std::map<std::string, std::uint32_t> estimate = {
          {"kRare", 975}, {"kEpic", 1350}, {"kLegendary", 1820}, {"kUltimate", 3250}, {"kNoRarity", 975}};
      rp = chroma ? 290u : estimate.at(rarity);
    }
    // Every owned, listed, non-special skin carries a price object, even when no RP amount is
    // expected.
    ASSERT_TRUE(s["price"].is_object()) << id;
    if (rp) {
      EXPECT_EQ(s["price"]["amount"], *rp) << id;
      rp_total += *rp;
      ++priced;
    } else {
      ++unpriced;
    }
  }
  // Each non-base skin and chroma of skins.json appears exactly once, and base skins never appear.
  for (const auto& [id, skin] : x.skins) EXPECT_EQ(seen[id], 1) << id;
  for (const auto& [id, parent] : x.chroma_parent) EXPECT_EQ(seen[id], 1) << id;
  for (const auto id : x.base_skins) EXPECT_EQ(seen.count(id), 0u) << id;

  // Skins: the owned part (inventory order by date) comes first, then the catalog by name.
  const auto& skins = c["skins"];
  // The owned part is the prefix before the first skin whose ownershipType is UNKNOWN.
  std::size_t owned_part = 0;
  while (owned_part < skins.size() && skins[owned_part]["ownershipType"] != "UNKNOWN") ++owned_part;
  for (std::size_t i = 1; i < owned_part; ++i) {
    const auto& a = skins[i - 1]["purchaseDate"];
    const auto& b = skins[i]["purchaseDate"];
    // Dates, compared as text, never rise from one owned skin to the next, and once a date is
    // missing every later owned skin lacks one too.
    EXPECT_TRUE(b.is_null() || (!a.is_null() && a.get<std::string>() >= b.get<std::string>())) << i;
  }
  // After the owned part every skin is UNKNOWN, and names never fall.
  for (std::size_t i = owned_part + 1; i < skins.size(); ++i) {
    EXPECT_EQ(skins[i]["ownershipType"], "UNKNOWN");
    EXPECT_LE(skins[i - 1]["name"].get<std::string>(), skins[i]["name"].get<std::string>()) << i;
  }

  // Icons: owned ones (newest first), then every other icon from the highest id down.
  const json icon_file = testsupport::account_document(dir, "/lol-game-data/assets/v1/summoner-icons.json");
  std::size_t other_icons = 0;
  for (const auto& i : icon_file) other_icons += owned_icons.count(i.at("id").get<std::int64_t>()) ? 0 : 1;
  // One icon per inventory SUMMONER_ICON entry, plus one for each icon of summoner-icons.json that
  // is not owned.
  ASSERT_EQ(c["icons"].size(), x.items_by_type["SUMMONER_ICON"].size() + other_icons);
  for (std::size_t i = 0; i < c["icons"].size(); ++i) {
    const auto& icon = c["icons"][i];
    // The first owned_icons.size() icons must be the owned ones; among the rest, each id is lower
    // than the one before.
    const bool owned = i < owned_icons.size();
    EXPECT_EQ(icon["owned"].get<bool>(), owned) << i;
    if (i > 0 && !owned && !c["icons"][i - 1]["owned"].get<bool>()) {
      EXPECT_LT(icon["iconId"], c["icons"][i - 1]["iconId"]);
    }
    if (!owned) continue;
    const auto entry = x.catalog["SUMMONER_ICON"].find(icon["iconId"].get<std::int64_t>());
    const auto rp = entry == x.catalog["SUMMONER_ICON"].end() ? std::nullopt : catalog_rp(entry->second);
    // Owned icons are valued from the catalog only; an icon without a catalog RP price counts as
    // unpriced.
    rp ? (rp_total += *rp, ++priced) : ++unpriced;
  }

  // Cosmetics: owned ones of the value categories count; the order is category, owned, date.
  std::map<std::string, std::uint32_t> owned_cosmetics;
  for (std::size_t i = 0; i < c["cosmetics"].size(); ++i) {
    const auto& k = c["cosmetics"][i];
    if (!k["owned"].get<bool>()) continue;
    const std::string cat = k["category"].get<std::string>();
    ++owned_cosmetics[cat];
    // TFT cosmetics are counted per category but give no value.
    if (cat.rfind("TFT_", 0) == 0) continue;
    // Only emotes and ward skins have catalog entries to price from; owned cosmetics of every
    // other non-TFT category count as unpriced.
    const std::map<std::string, std::string> catalog_type = {{"EMOTE", "EMOTE"}, {"WARD_SKIN", "WARD_SKIN"}};
    std::optional<std::uint32_t> rp;
    if (const auto t = catalog_type.find(cat); t != catalog_type.end()) {
      const auto entry = x.catalog[t->second].find(k["itemId"].get<std::int64_t>());
      if (entry != x.catalog[t->second].end()) rp = catalog_rp(entry->second);
    }
    if (rp) {
      EXPECT_EQ(k["price"]["amount"], *rp) << k["itemId"];
    }
    rp ? (rp_total += *rp, ++priced) : ++unpriced;
  }
  // Owned emotes and wards: owned items plus the free LoL ones; the other files: owned items.
  auto owned_plus_free = [&](const char* type) {
    auto s = ids(x.items_by_type[type]);
    const auto free = ids(x.items_by_type[type], "F2P");
    s.insert(free.begin(), free.end());
    return static_cast<std::uint32_t>(s.size());
  };
  EXPECT_EQ(owned_cosmetics["EMOTE"], owned_plus_free("EMOTE"));
  EXPECT_EQ(owned_cosmetics["WARD_SKIN"], owned_plus_free("WARD_SKIN"));
  // The TFT_COMPANION category is fed by the inventory type COMPANION.
  EXPECT_EQ(owned_cosmetics["TFT_COMPANION"], ids(x.items_by_type["COMPANION"]).size());

  // Summary rows.
  std::map<std::string, std::pair<std::uint32_t, std::uint32_t>> rows;
  std::vector<std::string> row_order;
  for (const auto& r : c["summary"]) {
    rows[r["category"].get<std::string>()] = {r["owned"].get<std::uint32_t>(), r["temporary"].get<std::uint32_t>()};
    row_order.push_back(r["category"].get<std::string>());
  }
  // The order the summary rows must keep, with categories that have no row left out.
  const std::vector<std::string> category_order = {"CHAMPION",          "CHAMPION_SKIN",  "CHAMPION_SKIN_CHROMA",
                                                   "WARD_SKIN",         "SUMMONER_ICON",  "EMOTE",
                                                   "REGALIA_BANNER",    "REGALIA_CREST",  "STATSTONE",
                                                   "SKIN_AUGMENT",      "NEXUS_FINISHER", "SKIN_BORDER",
                                                   "ACHIEVEMENT_TITLE", "TFT_COMPANION",  "TFT_MAP_SKIN",
                                                   "TFT_DAMAGE_SKIN",   "TFT_ZOOM_SKIN",  "TFT_PLAYBOOK",
                                                   "EVENT_PASS",        "BUNDLE",         "OTHER"};
  std::vector<std::string> present;
  for (const auto& cat : category_order) {
    if (rows.count(cat)) present.push_back(cat);
  }
  EXPECT_EQ(row_order, present);
  // The entries of a type minus its distinct owned ids: 5 CHAMPION entries with 3 distinct owned
  // ids give 2 temporary.
  auto temporary = [&](const char* type) {
    return static_cast<std::uint32_t>(x.items_by_type[type].size() - ids(x.items_by_type[type]).size());
  };
  EXPECT_EQ(rows["CHAMPION"],
            std::make_pair(static_cast<std::uint32_t>(owned_champions.size()), temporary("CHAMPION")));
  EXPECT_EQ(rows["CHAMPION_SKIN"], std::make_pair(owned_skins, temporary("CHAMPION_SKIN")));
  // Chromas have no temporary count of their own.
  EXPECT_EQ(rows["CHAMPION_SKIN_CHROMA"], std::make_pair(owned_chromas, 0u));
  EXPECT_EQ(rows["SUMMONER_ICON"].first, owned_icons.size());
  EXPECT_EQ(rows["EMOTE"], std::make_pair(owned_plus_free("EMOTE"), temporary("EMOTE")));
  EXPECT_EQ(rows["TFT_ZOOM_SKIN"].first, ids(x.items_by_type["TFT_ZOOM_SKIN"]).size());
  // The BUNDLE row counts the inventory type BUNDLES.
  EXPECT_EQ(rows["BUNDLE"].first, ids(x.items_by_type["BUNDLES"]).size());

  // Items: every owned item but champions and skins, newest first, then by id.
  std::size_t expected_items = 0;
  // Every owned item of any type other than CHAMPION and CHAMPION_SKIN is expected among the
  // items.
  for (const auto& [type, entries] : x.items_by_type) {
    if (type != "CHAMPION" && type != "CHAMPION_SKIN") expected_items += ids(entries).size();
  }
  ASSERT_EQ(c["items"].size(), expected_items);
  for (std::size_t i = 1; i < c["items"].size(); ++i) {
    const auto& a = c["items"][i - 1];
    const auto& b = c["items"][i];
    // Dated items come newest first; once the dates run out, the undated items follow in ascending
    // id order. A dated item after an undated one fails the first check.
    if (a["purchaseDate"].is_null()) {
      EXPECT_TRUE(b["purchaseDate"].is_null());
      EXPECT_LE(a["itemId"].get<std::int64_t>(), b["itemId"].get<std::int64_t>());
    } else if (!b["purchaseDate"].is_null()) {
      EXPECT_GE(a["purchaseDate"].get<std::string>(), b["purchaseDate"].get<std::string>());
    }
  }

  // Champions: the listed ones, by name, owned as the inventory says.
  std::size_t listed = 0;
  for (const auto& ch : testsupport::account_document(dir, "/lol-game-data/assets/v1/champion-summary.json")) {
    const auto id = ch.at("id").get<std::int64_t>();
    // A champion counts when its id is from 1 to 59999 and its alias does not start with Jade_.
    listed += id >= 1 && id <= 59999 && ch.at("alias").get<std::string>().rfind("Jade_", 0) != 0;
  }
  ASSERT_EQ(c["champions"].size(), listed);
  for (std::size_t i = 0; i < c["champions"].size(); ++i) {
    const auto& ch = c["champions"][i];
    EXPECT_EQ(ch["owned"].get<bool>(), owned_champions.count(ch["championId"].get<std::int64_t>()) > 0);
    // Names never fall from one champion to the next.
    if (i) {
      EXPECT_LE(c["champions"][i - 1]["name"].get<std::string>(), ch["name"].get<std::string>());
    }
  }

  // The totals.
  const auto& v = c["value"];
  // The RP total must equal the sum worked out above, and also the sum of its shop, catalog and
  // estimated parts.
  EXPECT_EQ(v["rpTotal"], rp_total);
  EXPECT_EQ(
      v["rpShop"].get<std::uint32_t>() + v["rpCatalog"].get<std::uint32_t>() + v["rpEstimated"].get<std::uint32_t>(),
      rp_total);
  EXPECT_EQ(v["pricedItems"], priced);
  EXPECT_EQ(v["unpricedItems"], unpriced);
  std::map<std::string, std::uint32_t> special;
  for (const auto& row : v["special"]) special[row["kind"].get<std::string>()] = row["count"].get<std::uint32_t>();
  // Each special kind's count matches the skins counted by kind above.
  EXPECT_EQ(special, special_count);
  // Guards against both sides being zero, which would let the equalities above pass without
  // checking anything.
  EXPECT_GT(rp_total, 0u);
}

INSTANTIATE_TEST_SUITE_P(Accounts, RealisticAccount, ::testing::Values("typical", "maxed"));

}  // namespace
}  // namespace lt::backend
