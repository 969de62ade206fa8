// Builds two fake League client accounts for the loopback fake client: a typical player and a
// maxed one that owns everything. The game data is genuine (testdata/game-data); the player's own
// answers (inventory, champion inventory, catalog, summoner, version, locale) are synthetic but
// shaped like the client's, and some cosmetic files the captures lack are made up small.
//
// Usage: lt_account_fixture GAME_DATA_DIR OUT_DIR  ->  OUT_DIR/typical/, OUT_DIR/maxed/
//
// Each folder holds index.json: request target -> file name in the folder. A target is either the
// exact path plus "?" plus the raw query as the client sends it, or the bare path (any query).
//
// Output is deterministic: fixed seeds, fixed dates, no clock, no hash-order dependence
// (nlohmann's json keeps object members sorted).
#include <nlohmann/json.hpp>
#include <sodium.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "lcu/util/time_text.hpp"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// The 19 inventory types in the order the client is asked for them.
const std::vector<std::string> kInventoryTypes = {
    "CHAMPION",       "CHAMPION_SKIN",     "WARD_SKIN",  "SUMMONER_ICON", "EMOTE",
    "REGALIA_BANNER", "REGALIA_CREST",     "STATSTONE",  "SKIN_AUGMENT",  "NEXUS_FINISHER",
    "SKIN_BORDER",    "ACHIEVEMENT_TITLE", "COMPANION",  "TFT_MAP_SKIN",  "TFT_DAMAGE_SKIN",
    "TFT_ZOOM_SKIN",  "TFT_PLAYBOOK",      "EVENT_PASS", "BUNDLES"};

// The one summoner id of both accounts: it fills summonerId in the summoner record and names the
// champion inventory target and the dump's per-summoner paths.
constexpr std::int64_t kSummonerId = 2847561;
// Added to an unowned skin id to form the item id of its Classic look, e.g. 60000000 + 1005 =
// 60001005.
constexpr std::int64_t kClassicBase = 60000000;

// splitmix64: tiny, portable, and the same sequence on every platform (unlike <random>'s
// distributions).
struct Rng {
  // The whole sequence follows from the seed and the number of draws before, so adding or removing
  // any draw anywhere changes every later item of that account.
  std::uint64_t state;
  std::uint64_t next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Plain modulo, slightly biased toward small values when n does not divide 2^64, but the same on
  // every platform.
  std::uint64_t below(std::uint64_t n) { return next() % n; }
  // True for about p draws in 100; percent(0) is never true and percent(100) always is.
  bool percent(unsigned p) { return below(100) < p; }
};

// Throws when the file cannot be opened; main turns any exception into exit status 1.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + p.string());
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The stream is checked only after close(), so a failed open, write or flush all surface as the
// same error.
void write_file(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) throw std::runtime_error("cannot write " + p.string());
}

// The client's compact purchase timestamp, e.g. "20231015T123456.000Z".
std::string client_date(std::int64_t unix_seconds) {
  // Whole days go to the civil date and the remainder to the time of day: 90061 seconds is day 1
  // plus 3661 seconds, 01:01:01.
  const lcu::CivilDate date = lcu::civil_from_days(unix_seconds / 86400);
  const std::int64_t s = unix_seconds % 86400;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d%02u%02uT%02d%02d%02d.000Z", static_cast<int>(date.year), date.month, date.day,
                static_cast<int>(s / 3600), static_cast<int>(s / 60 % 60), static_cast<int>(s % 60));
  return buf;
}

constexpr std::int64_t kFirstPurchase = 1451606400;  // 2016-01-01T00:00:00Z
constexpr std::int64_t kLastPurchase = 1733011200;   // 2024-12-01T00:00:00Z

// Shaped like a version-4 UUID, with the "4" and "8" digits fixed, and wholly derived from n, so
// the same serial always gives the same id.
std::string uuid_for(std::uint64_t n) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%08llx-%04llx-4%03llx-8%03llx-%012llx",
                static_cast<unsigned long long>(0x5a17c0deull + n), static_cast<unsigned long long>(n & 0xffff),
                static_cast<unsigned long long>((n * 7) & 0xfff), static_cast<unsigned long long>((n * 13) & 0xfff),
                static_cast<unsigned long long>(n * 2654435761ull & 0xffffffffffffull));
  return buf;
}

// Game-data lists key their entries by itemId or by id; an integer itemId wins, and an entry with
// neither makes at() throw.
std::int64_t id_of(const json& element) {
  if (auto it = element.find("itemId"); it != element.end() && it->is_number_integer()) return it->get<std::int64_t>();
  return element.at("id").get<std::int64_t>();
}

// All game data, loaded once in main and read by both accounts without change.
struct GameData {
  json skins;      // object keyed by skin id
  json champions;  // champion-summary.json
  json icons, emotes, wards, companions, damage_skins, map_skins;
  std::vector<json> champion_files;  // champions/{id}.json with newer skins
  // Synthetic files, generated here, written as they are.
  json regalia, statstones, skin_augments, finishers, borders, titles, event_passes;
};

// Small cosmetic files the captures lack, in the shapes the client uses.
void make_synthetic_files(GameData& g) {
  // Banners take ids 1 to 12 and crests 101 to 108, so both kinds share one regalia list without
  // clashing ids.
  g.regalia = json::array();
  for (int i = 1; i <= 12; ++i) {
    g.regalia.push_back(
        {{"id", i},
         {"regaliaType", "kBanner"},
         {"localizedName", "Estandarte " + std::to_string(i)},
         {"assetPath", "/lol-game-data/assets/ASSETS/Regalia/Banners/Banner_" + std::to_string(i) + ".png"}});
  }
  for (int i = 1; i <= 8; ++i) {
    g.regalia.push_back(
        {{"id", 100 + i},
         {"regaliaType", "kCrest"},
         {"localizedName", "Brasão " + std::to_string(i)},
         {"assetPath", "/lol-game-data/assets/ASSETS/Regalia/Crests/Crest_" + std::to_string(i) + ".png"}});
  }
  // Pack ids 601 to 610 sit under itemId, which id_of reads when the accounts pick their
  // statstones.
  json packs = json::array();
  for (int i = 1; i <= 10; ++i) {
    packs.push_back(
        {{"itemId", 600 + i},
         {"name", "Pacote de Estatísticas " + std::to_string(i)},
         {"imagePath", "/lol-game-data/assets/ASSETS/Loadouts/Statstones/Pack_" + std::to_string(i) + ".png"}});
  }
  g.statstones = {{"statstoneData", json::array()}, {"packData", packs}};
  // Skin augments point at a skin through the asset path of their overlay.
  struct Aug {
    int id;
    const char* alias;
    int skin;
  };
  // The overlay path carries the alias and a two-digit skin number: Jinx and 4 give
  // .../Characters/Jinx/Skins/Skin04/Augments/Overlay.png.
  const Aug augs[] = {{1, "Ahri", 14}, {2, "Ahri", 27}, {3, "Jinx", 4}, {4, "Seraphine", 1}, {5, "Annie", 99}};
  g.skin_augments = json::array();
  for (const auto& a : augs) {
    char path[200];
    std::snprintf(path, sizeof path, "/lol-game-data/assets/ASSETS/Characters/%s/Skins/Skin%02d/Augments/Overlay.png",
                  a.alias, a.skin);
    g.skin_augments.push_back(
        {{"itemId", a.id},
         {"contentId", uuid_for(900 + a.id)},
         {"augments", json::array({{{"overlays", json::array({{{"centeredLCOverlayPath", path}}})}}})}});
  }
  g.finishers = json::array();
  // Finishers 3 and 6 are legendary and the other four epic.
  for (int i = 1; i <= 6; ++i) {
    g.finishers.push_back(
        {{"itemId", 7000 + i},
         {"translatedName", "Finalizador " + std::to_string(i)},
         {"iconPath", "/lol-game-data/assets/ASSETS/Loadouts/NexusFinishers/Finisher_" + std::to_string(i) + ".png"},
         {"rarity", i % 3 == 0 ? "kLegendary" : "kEpic"}});
  }
  g.borders = json::array();
  for (int i = 1; i <= 15; ++i) {
    g.borders.push_back(
        {{"id", 300 + i},
         {"name", "Borda " + std::to_string(i)},
         {"imagePath", "/lol-game-data/assets/ASSETS/Regalia/Borders/Border_" + std::to_string(i) + ".png"}});
  }
  g.titles = json::array();
  for (int i = 1; i <= 30; ++i) {
    g.titles.push_back({{"itemId", 2000 + i}, {"titleName", "Título " + std::to_string(i)}, {"rarity", "kRare"}});
  }
  g.event_passes = json::array();
  for (int i = 1; i <= 8; ++i) {
    g.event_passes.push_back(
        {{"itemId", 5100 + i},
         {"name", "Passe do Evento " + std::to_string(i)},
         {"inventoryIcon", "/lol-game-data/assets/ASSETS/Loadouts/EventPass/Pass_" + std::to_string(i) + ".png"}});
  }
}

// Reads the captures by fixed file names; a missing or malformed file throws before any output
// folder is made, so nothing is written.
GameData load_game_data(const fs::path& dir) {
  GameData g;
  g.skins = json::parse(read_file(dir / "skins.pt_BR.2023.json"));
  g.champions = json::parse(read_file(dir / "champion-summary.pt_BR.2023.json"));
  g.icons = json::parse(read_file(dir / "summoner-icons.json"));
  g.emotes = json::parse(read_file(dir / "summoner-emotes.pt_BR.2023.json"));
  g.wards = json::parse(read_file(dir / "ward-skins.pt_BR.2023.json"));
  g.companions = json::parse(read_file(dir / "companions.json"));
  g.damage_skins = json::parse(read_file(dir / "tftdamageskins.json"));
  g.map_skins = json::parse(read_file(dir / "tftmapskins.json"));
  // These three files carry skins newer than the skin list; newer_skins() and the champion
  // inventory both depend on them.
  for (const char* f : {"champions-103.json", "champions-147.json", "champions-222.json"}) {
    g.champion_files.push_back(json::parse(read_file(dir / f)));
  }
  make_synthetic_files(g);
  return g;
}

// One inventory entry the way the client lists it.
struct Owned {
  std::string type;
  std::int64_t id;
  std::string ownership;  // OWNED, F2P, RENTED, LOYALTY
  // Purchase time in Unix seconds; empty gives a null purchaseDate.
  std::optional<std::int64_t> when;
};

// The f2p, rental and loyalty flags all follow from the ownership text; only a rental gets an
// expiration date, thirty days after the last purchase day, and every other entry carries an empty
// string there.
json inventory_entry(const Owned& o, std::uint64_t serial) {
  json e = {{"inventoryType", o.type},
            {"itemId", o.id},
            {"ownershipType", o.ownership},
            {"f2p", o.ownership == "F2P"},
            {"rental", o.ownership == "RENTED"},
            {"loyalty", o.ownership == "LOYALTY"},
            {"loyaltySources", o.ownership == "LOYALTY" ? json::array({"PREMIUM"}) : json::array()},
            {"quantity", 1},
            {"uuid", uuid_for(serial)},
            {"payload", nullptr},
            {"wins", 0},
            {"expirationDate", o.ownership == "RENTED" ? client_date(kLastPurchase + 30 * 86400) : ""}};
  e["purchaseDate"] = o.when ? json(client_date(*o.when)) : json(nullptr);
  return e;
}

// Percent-encodes a JSON array of every inventory type: %5B and %5D are the brackets, %22 the
// quotes and %2C the commas, giving ["CHAMPION","CHAMPION_SKIN",...] as the query value.
std::string query_for_all_types() {
  std::string q = "%5B";
  for (std::size_t i = 0; i < kInventoryTypes.size(); ++i) {
    if (i) q += "%2C";
    q += "%22" + kInventoryTypes[i] + "%22";
  }
  return q + "%5D";
}

// Collects one account's items. seen keeps each (type, id) once, so the first add() of an item
// wins and a later add with another ownership is ignored; owned_keys keeps only OWNED items, which
// is all is_owned() sees.
struct Builder {
  const GameData& g;
  bool maxed;
  Rng rng;
  std::vector<Owned> owned;
  std::set<std::pair<std::string, std::int64_t>> seen;
  std::set<std::pair<std::string, std::int64_t>> owned_keys;

  // A draw below the window's length in seconds, added to kFirstPurchase.
  std::int64_t random_date() {
    return kFirstPurchase +
           static_cast<std::int64_t>(rng.below(static_cast<std::uint64_t>(kLastPurchase - kFirstPurchase)));
  }
  void add(const std::string& type, std::int64_t id, const std::string& ownership = "OWNED",
           std::optional<std::int64_t> when = std::nullopt, bool dated = true) {
    // Returns before touching the rng, so a duplicate consumes no draw.
    if (!seen.insert({type, id}).second) return;
    // An undated add draws a date; dated=false is what keeps starter and loyalty items without a
    // purchase date and without a draw.
    if (dated && !when) when = random_date();
    owned.push_back({type, id, ownership, when});
    if (ownership == "OWNED") owned_keys.insert({type, id});
  }
  bool is_owned(const std::string& type, std::int64_t id) const { return owned_keys.count({type, id}) > 0; }

  // Skins of the newer champion files that the older skin list does not hold.
  std::vector<const json*> newer_skins() const {
    // The pointers point into g.champion_files and stay valid as long as that GameData lives.
    std::vector<const json*> out;
    for (const auto& file : g.champion_files) {
      for (const auto& s : file.at("skins")) {
        if (!g.skins.contains(std::to_string(s.at("id").get<std::int64_t>()))) out.push_back(&s);
      }
    }
    return out;
  }

  // The order of the steps below fixes both what is owned and every random draw; reordering them
  // makes different accounts.
  void build() {
    std::set<std::int64_t> champs_owned;
    // Champions.
    for (const auto& c : g.champions) {
      const auto id = c.at("id").get<std::int64_t>();
      // Only ids 1 to 59999 count as champions here; anything else in the summary is skipped.
      if (id < 1 || id > 59999) continue;
      // The champions of the three champion files and champion 1 are always owned, so the forced
      // skins below belong to a champion the player has.
      const bool forced = id == 103 || id == 147 || id == 222 || id == 1;
      if (maxed || forced || rng.percent(68)) {
        champs_owned.insert(id);
        add("CHAMPION", id);
      }
    }
    if (!maxed) {
      // The free rotation and a café loan: listed, never owned.
      int rotation = 0;
      for (const auto& c : g.champions) {
        const auto id = c.at("id").get<std::int64_t>();
        if (id < 1 || champs_owned.count(id)) continue;
        if (rotation < 15 && rng.percent(40)) {
          add("CHAMPION", id, "F2P", kLastPurchase - 86400);
          ++rotation;
        } else if (rotation >= 15) {
          add("CHAMPION", id, "LOYALTY", std::nullopt, false);
          break;
        }
      }
    }

    // Skins and chromas of the skin list, in the list's (sorted) key order.
    std::vector<std::int64_t> unowned_skins;
    // Keys compare as text, not numbers: "1010" comes before "147001", which comes before "2001".
    for (const auto& [key, s] : g.skins.items()) {
      const auto id = s.at("id").get<std::int64_t>();
      if (s.value("isBase", false)) continue;
      // A skin's champion is its id divided by 1000: skin 147001 belongs to champion 147.
      const bool champ = champs_owned.count(id / 1000) > 0;
      const bool take = maxed || (champ && rng.percent(11)) || id == 147001 || id == 222004 || id == 1010;
      if (!take) {
        // Skins not taken are kept in visiting order; the typical account picks its rental,
        // loyalty and Classic items from this list by position.
        unowned_skins.push_back(id);
        continue;
      }
      const auto when = random_date();
      add("CHAMPION_SKIN", id, "OWNED", when);
      if (s.contains("chromas") && s["chromas"].is_array()) {
        for (const auto& c : s["chromas"]) {
          // A chroma bought with its skin shares the purchase time.
          if (maxed || rng.percent(25))
            add("CHAMPION_SKIN", c.at("id").get<std::int64_t>(), "OWNED", rng.percent(50) ? when : random_date());
        }
      }
    }
    // Tiers of a tiered skin, owned once the quests are done.
    add("CHAMPION_SKIN", 147002);
    if (maxed) add("CHAMPION_SKIN", 147003);
    // Newer skins than the skin list knows: the collection has to ask the champion inventory.
    for (const json* s : newer_skins()) {
      const auto id = s->at("id").get<std::int64_t>();
      // The typical account gets only 103085 and 222060 of the newer skins; the maxed account gets
      // them all, with their chromas.
      if (maxed || id == 103085 || id == 222060) {
        add("CHAMPION_SKIN", id);
        // Quest tiers are added with their skin, so a tiered newer skin comes with every tier.
        if (s->contains("questSkinInfo") && (*s)["questSkinInfo"].is_object()) {
          for (const auto& t : (*s)["questSkinInfo"].value("tiers", json::array()))
            add("CHAMPION_SKIN", t.at("id").get<std::int64_t>());
        }
        if (maxed && s->contains("chromas") && (*s)["chromas"].is_array()) {
          for (const auto& c : (*s)["chromas"]) add("CHAMPION_SKIN", c.at("id").get<std::int64_t>());
        }
      }
    }
    // A skin so new that no data lists it yet.
    add("CHAMPION_SKIN", 901001);
    // Only the typical account gets here. Its unowned_skins must hold at least 41 entries or at()
    // throws and main exits with status 1; the maxed account takes every skin, so its list is
    // empty.
    if (!maxed) {
      // A loaned skin and a café skin: listed, never owned.
      add("CHAMPION_SKIN", unowned_skins.at(3), "RENTED");
      add("CHAMPION_SKIN", unowned_skins.at(40), "LOYALTY", std::nullopt, false);
      // The Classic look of a skin the player does not own.
      add("CHAMPION_SKIN", kClassicBase + unowned_skins.at(7));
    }

    // Summoner icons: the starter icons without a date, then a random share.
    for (const auto& ic : g.icons) {
      const auto id = ic.at("id").get<std::int64_t>();
      // Icons up to 28 are the starter icons: owned, with no purchase date and no draw.
      if (id <= 28)
        add("SUMMONER_ICON", id, "OWNED", std::nullopt, false);
      else if (maxed || rng.percent(5))
        add("SUMMONER_ICON", id);
    }
    // Emotes (id 0 is the empty slot, never an item).
    int f2p_emotes = 0;
    for (const auto& e : g.emotes) {
      const auto id = e.at("id").get<std::int64_t>();
      if (id <= 0) continue;
      if (maxed || rng.percent(3))
        add("EMOTE", id);
      else if (f2p_emotes < 4 && id > 1000 && rng.percent(2)) {
        add("EMOTE", id, "F2P");
        ++f2p_emotes;
      }
    }
    if (!maxed) add("EMOTE", 9001);  // newer than the emote file
    // Wards: 6% owned each; ward 99, if the roll misses it, is listed as free.
    for (const auto& w : g.wards) {
      const auto id = w.at("id").get<std::int64_t>();
      if (id <= 0) continue;
      if (maxed || rng.percent(6))
        add("WARD_SKIN", id);
      else if (id == 99)
        add("WARD_SKIN", id, "F2P");
    }
    // Owns each positive-id entry of list with the given chance, or all of them when maxed,
    // reading ids through id_of.
    auto some = [&](const json& list, const std::string& type, unsigned percent) {
      for (const auto& e : list) {
        const auto id = id_of(e);
        if (id <= 0) continue;
        if (maxed || rng.percent(percent)) add(type, id);
      }
    };
    some(g.companions, "COMPANION", 1);
    some(g.map_skins, "TFT_MAP_SKIN", 4);
    some(g.damage_skins, "TFT_DAMAGE_SKIN", 2);
    // Regalia share one list; regaliaType decides between banner and crest items.
    for (const auto& r : g.regalia) {
      const bool banner = r.at("regaliaType") == "kBanner";
      if (maxed || rng.percent(30)) add(banner ? "REGALIA_BANNER" : "REGALIA_CREST", r.at("id").get<std::int64_t>());
    }
    some(g.statstones.at("packData"), "STATSTONE", 40);
    some(g.skin_augments, "SKIN_AUGMENT", 60);
    some(g.finishers, "NEXUS_FINISHER", 30);
    some(g.borders, "SKIN_BORDER", 40);
    some(g.titles, "ACHIEVEMENT_TITLE", 30);
    some(g.event_passes, "EVENT_PASS", 40);
    // Types without a game-data file: they only show up as items.
    const int zoom = maxed ? 5 : 1, playbooks = maxed ? 3 : 1, bundles = maxed ? 12 : 3;
    for (int i = 1; i <= zoom; ++i) add("TFT_ZOOM_SKIN", 40 + i);
    for (int i = 1; i <= playbooks; ++i) add("TFT_PLAYBOOK", 10 + i);
    // Every bundle shares one purchase time, 900 days after the first purchase.
    const std::int64_t bundle_day = kFirstPurchase + 900 * 86400;
    for (int i = 1; i <= bundles; ++i) add("BUNDLES", 99000 + i, "OWNED", bundle_day);  // one purchase
  }
};

// The shape every price here takes: an empty costType and a null sale.
json price(const std::string& currency, std::int64_t cost) {
  return {{"cost", cost}, {"costType", ""}, {"currency", currency}, {"sale", nullptr}};
}

// One store item. Inactive items get a fixed past inactiveDate in milliseconds and active ones 0;
// ownershipType is OWNED or null, decided by owned alone.
json catalog_entry(const std::string& type, std::int64_t id, const std::string& name, bool active, json prices,
                   bool owned, const std::string& sub = "") {
  return {{"active", active},
          {"description", ""},
          {"imagePath", ""},
          {"inactiveDate", active ? 0 : 1600000000000LL},
          {"inventoryType", type},
          {"itemId", id},
          {"itemInstanceId", ""},
          {"metadata", json::array()},
          {"name", name},
          {"offerId", ""},
          {"owned", owned},
          {"ownershipType", owned ? json("OWNED") : json(nullptr)},
          {"prices", std::move(prices)},
          {"purchaseDate", 0},
          {"releaseDate", 1500000000000LL},
          {"sale", nullptr},
          {"subInventoryType", sub},
          {"subTitle", ""},
          {"tags", json::array()}};
}

// Each game-data file names its entries under a different member; the first string among these
// wins, else the name is empty.
std::string name_of(const json& e) {
  for (const char* k : {"name", "title", "translatedName", "titleName", "localizedName"}) {
    if (auto it = e.find(k); it != e.end() && it->is_string()) return it->get<std::string>();
  }
  return "";
}

// Rarities map to fixed RP; skins with none take plain[id % 3], so skin 1005 gives 1005 % 3 = 0,
// that is 520 RP.
std::int64_t skin_rp(const std::string& rarity, std::int64_t id) {
  if (rarity == "kUltimate") return 3250;
  if (rarity == "kLegendary") return 1820;
  if (rarity == "kEpic") return 1350;
  if (rarity == "kRare") return 975;
  static const std::int64_t plain[] = {520, 750, 975};
  return plain[id % 3];
}

// Takes an rng of its own so the catalog does not shift the account's draws. Skins are visited in
// skin-list key order, then the newer skins, and each visit draws in that order.
std::map<std::string, json> build_catalog(const Builder& b, Rng& rng) {
  const GameData& g = b.g;
  std::map<std::string, json> cat;
  json skins = json::array();
  auto add_skin = [&](const json& s) {
    const auto id = s.at("id").get<std::int64_t>();
    const std::string rarity = s.value("rarity", "");
    // Ownership is read before the drop roll; a dropped skin leaves the catalog together with all
    // its chromas, while the inventory still lists them.
    const bool owned = b.is_owned("CHAMPION_SKIN", id);
    if (rng.percent(7)) return;  // no longer offered at all: the collection estimates it
    json prices = json::array();
    // These rarities cost essence, not RP; for 40% of them the price list stays empty.
    if (rarity == "kMythic" || rarity == "kTranscendent" || rarity == "kExalted") {
      if (rng.percent(60)) prices.push_back(price("lol_mythic_essence", rarity == "kMythic" ? 125 : 250));
    } else if (id % 11 == 0) {
      // Older entries offer blue essence next to RP; RP is the one that counts.
      prices.push_back(price("IP", 6300));
      prices.push_back(price("RP", skin_rp(rarity, id)));
    } else {
      prices.push_back(price("RP", skin_rp(rarity, id)));
    }
    skins.push_back(
        catalog_entry("CHAMPION_SKIN", id, s.value("name", ""), !s.value("isLegacy", false), prices, owned));
    if (s.contains("chromas") && s["chromas"].is_array()) {
      for (const auto& c : s["chromas"]) {
        const auto cid = c.at("id").get<std::int64_t>();
        // One draw below 20 per chroma: 0 drops it, 1 lists it with no price, 2 to 19 price it at
        // 290 RP.
        const auto roll = rng.below(20);
        if (roll == 0) continue;
        json cp = roll == 1 ? json::array() : json::array({price("RP", 290)});  // bundle-only chromas carry no price
        skins.push_back(catalog_entry("CHAMPION_SKIN", cid, c.value("name", ""), true, cp,
                                      b.is_owned("CHAMPION_SKIN", cid), "RECOLOR"));
      }
    }
  };
  for (const auto& [key, s] : g.skins.items()) {
    if (!s.value("isBase", false)) add_skin(s);
  }
  for (const json* s : b.newer_skins()) add_skin(*s);
  cat["CHAMPION_SKIN"] = std::move(skins);

  json icons = json::array();
  for (const auto& ic : g.icons) {
    const auto id = ic.at("id").get<std::int64_t>();
    json prices;
    // Icons by id modulo 4: 0 costs 250 RP, 1 costs 950 blue essence, and 2 or 3 are left out, the
    // continue inside the switch moving straight to the next icon.
    switch (id % 4) {
      case 0:
        prices = json::array({price("RP", 250)});
        break;
      case 1:
        prices = json::array({price("lol_blue_essence", 950)});
        break;
      default:
        continue;
    }
    icons.push_back(
        catalog_entry("SUMMONER_ICON", id, ic.value("title", ""), true, prices, b.is_owned("SUMMONER_ICON", id)));
  }
  cat["SUMMONER_ICON"] = std::move(icons);

  json emotes = json::array();
  for (const auto& e : g.emotes) {
    const auto id = e.at("id").get<std::int64_t>();
    // Only positive even ids are offered, all at 350 RP.
    if (id <= 0 || id % 2) continue;
    emotes.push_back(catalog_entry("EMOTE", id, e.value("name", ""), true, json::array({price("RP", 350)}),
                                   b.is_owned("EMOTE", id)));
  }
  cat["EMOTE"] = std::move(emotes);

  json wards = json::array();
  for (const auto& w : g.wards) {
    const auto id = w.at("id").get<std::int64_t>();
    // Wards whose id leaves 2 when divided by 3 are not offered.
    if (id <= 0 || id % 3 == 2) continue;
    json entry = catalog_entry("WARD_SKIN", id, w.value("name", ""), true, json::array(), b.is_owned("WARD_SKIN", id));
    // The older catalog shape: prices as top-level members.
    entry["rp"] = 640;
    entry["ip"] = 0;
    wards.push_back(std::move(entry));
  }
  cat["WARD_SKIN"] = std::move(wards);

  // rp_for maps a rarity text to RP; a result of 0 keeps the item out of the catalog.
  auto tft = [&](const json& list, const std::string& type, auto rp_for) {
    json out = json::array();
    for (const auto& e : list) {
      const auto id = id_of(e);
      const std::int64_t rp = rp_for(e.value("rarity", ""));
      if (rp == 0) continue;
      out.push_back(catalog_entry(type, id, name_of(e), true, json::array({price("RP", rp)}), b.is_owned(type, id)));
    }
    return out;
  };
  cat["COMPANION"] = tft(g.companions, "COMPANION", [](const std::string& r) -> std::int64_t {
    // Companions of any other rarity get 0 and are not offered.
    return r == "Epic" ? 750 : r == "Legendary" ? 1380 : r == "Mythic" ? 3390 : 0;
  });
  cat["TFT_MAP_SKIN"] =
      tft(g.map_skins, "TFT_MAP_SKIN", [](const std::string& r) -> std::int64_t { return r == "Default" ? 0 : 1350; });
  cat["TFT_DAMAGE_SKIN"] = tft(g.damage_skins, "TFT_DAMAGE_SKIN",
                               [](const std::string& r) -> std::int64_t { return r == "Default" ? 0 : 1050; });
  return cat;
}

// The champion inventory: every champion with its skins and the player's ownership of each.
json build_champion_inventory(const Builder& b) {
  const GameData& g = b.g;
  // Groups the skin-list skins by champion, id / 1000.
  std::map<std::int64_t, std::vector<json>> skins_by_champ;
  for (const auto& [key, s] : g.skins.items()) {
    skins_by_champ[s.at("id").get<std::int64_t>() / 1000].push_back(s);
  }
  for (const auto& f : g.champion_files) {
    auto& list = skins_by_champ[f.at("id").get<std::int64_t>()];
    // assign replaces the whole group, so for the three file champions the champion file's skin
    // list is used instead of the older one.
    list.assign(f.at("skins").begin(), f.at("skins").end());
  }
  json out = json::array();
  for (const auto& c : g.champions) {
    const auto id = c.at("id").get<std::int64_t>();
    if (id < 1) continue;
    const bool champ_owned = b.is_owned("CHAMPION", id);
    json skins = json::array();
    // s is a copy, so the members added below never reach the shared game data; a base skin counts
    // as owned exactly when its champion is.
    for (json s : skins_by_champ[id]) {
      const auto sid = s.at("id").get<std::int64_t>();
      const bool owned = s.value("isBase", false) ? champ_owned : b.is_owned("CHAMPION_SKIN", sid);
      s["championId"] = id;
      s["ownership"] = {{"owned", owned},
                        {"freeToPlayReward", false},
                        {"rental", {{"rented", false}, {"endDate", 0}, {"purchaseDate", 0}, {"winCountRemaining", 0}}}};
      s["disabled"] = false;
      s["stillObtainable"] = !s.value("isLegacy", false);
      skins.push_back(std::move(s));
    }
    // Every champion with id 1 or more is listed, owned or not; purchased is a fixed millisecond
    // time when owned and 0 otherwise.
    out.push_back({{"id", id},
                   {"name", c.value("name", "")},
                   {"alias", c.value("alias", "")},
                   {"active", true},
                   {"botEnabled", false},
                   {"freeToPlay", false},
                   {"ownership",
                    {{"owned", champ_owned},
                     {"freeToPlayReward", false},
                     {"rental", {{"rented", false}, {"endDate", 0}, {"purchaseDate", 0}, {"winCountRemaining", 0}}}}},
                   {"purchased", champ_owned ? 1500000000000LL : 0},
                   {"rankedPlayEnabled", true},
                   {"roles", c.value("roles", json::array())},
                   {"skins", std::move(skins)},
                   {"squarePortraitPath", c.value("squarePortraitPath", "")}});
  }
  return out;
}

// ---- the answers only a raw dump asks for ----------------------------------------------------

std::string base64url(const std::string& bytes) {
  // ENCODED_LEN counts a terminating NUL that sodium writes; cutting at the first NUL leaves just
  // the unpadded text.
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  out.resize(out.find('\0'));
  return out;
}

// A token shaped like the client's: RS256 header, the claims, 256 bytes of made-up signature.
std::string make_jwt(const json& claims, Rng& rng) {
  // 256 bytes drawn from rng, so the same seed gives the same token on every run.
  std::string signature;
  for (int i = 0; i < 256; ++i) signature += static_cast<char>(rng.below(256));
  const json header = {{"alg", "RS256"}, {"kid", "s1"}, {"typ", "JWT"}};
  return base64url(header.dump()) + "." + base64url(claims.dump()) + "." + base64url(signature);
}

// The client's own signed copy of the inventory, a token naming the account and how many items
// it signs: the upload's evidence.
std::string evidence_token(const std::string& puuid, std::size_t items) {
  // Seeded from the item count, so the token is the same across runs and differs between accounts
  // with different counts.
  Rng rng{0x7369676eull + items};
  return make_jwt({{"sub", puuid}, {"iat", 1733011200}, {"items", items}}, rng);
}

// The player's session, chat presence, ranks, loot and the other answers of the dump's table that
// the collection does not read. They carry the player's identifiers where the client puts them
// (values, texts, object keys) and tokens where the client has them, plus the odd answers a dump
// must cope with: a 404 with a JSON body holding tokens, an empty 204, an HTML page with a token
// in its text, and a slow answer.
void write_dump_answers(
    const GameData& g, const json& summoner,
    const std::function<void(const std::string&, const std::string&, const std::string&, json)>& put) {
  // A fixed seed of its own, so the dump answers leave the account's other draws unchanged.
  Rng rng{0x64756d70ull};
  const std::string puuid = summoner.at("puuid");
  const std::int64_t summoner_id = summoner.at("summonerId");
  const std::int64_t account_id = summoner.at("accountId");
  const std::string summoner_text = std::to_string(summoner_id);
  const json plain = json::object();
  // Each token starts from the same claims; extra adds members or replaces those of the same name.
  // Each call draws 256 bytes, so the order of the four calls fixes their signatures.
  auto token = [&](const std::string& kind, json extra) {
    json claims = {{"iss", "https://auth.trovanta.test"},
                   {"aud", "lol-client"},
                   {"iat", 1733011200},
                   {"exp", 1733014800},
                   {"sub", puuid},
                   {"typ", kind}};
    claims.update(extra);
    return make_jwt(claims, rng);
  };
  const std::string id_token = token("id", {{"acct", {{"game_name", summoner.at("gameName")}, {"tag_line", "BR1"}}}});
  const std::string access_token = token("access", {{"scp", json::array({"openid", "lol"})}, {"pid", puuid}});
  const std::string signed_inventory =
      token("inventory", {{"items", {{"CHAMPION_SKIN", json::array({1001, 103085})}}}});
  const std::string entitlements = token("entitlements", {{"entitlements", json::array()}});

  // put takes target, file name, body and answer; with the empty plain answer the index entry
  // holds only the file name.
  put("/lol-gameflow/v1/gameflow-phase", "gameflow-phase.json", json("None").dump(), plain);
  put("/lol-login/v1/session", "login-session.json",
      json({{"accountId", account_id},
            {"connected", true},
            {"error", nullptr},
            {"idToken", id_token},
            {"isInLoginQueue", false},
            {"isNewPlayer", false},
            {"puuid", puuid},
            {"state", "SUCCEEDED"},
            {"summonerId", summoner_id},
            {"userAuthToken", access_token},
            {"username", "trovador.br"}})
          .dump(),
      plain);
  put("/lol-chat/v1/me", "chat-me.json",
      json({{"availability", "chat"},
            {"gameName", summoner.at("gameName")},
            {"gameTag", "BR1"},
            {"icon", summoner.at("profileIconId")},
            {"id", puuid + "@br1.pvp.net"},
            {"lol", {{"level", std::to_string(summoner.at("summonerLevel").get<int>())}, {"rankedLeagueTier", "GOLD"}}},
            {"name", summoner.at("gameName")},
            {"pid", puuid + "@br1.pvp.net"},
            {"platformId", "BR1"},
            {"puuid", puuid},
            {"statusMessage", "jogando com amigos"},
            {"summonerId", summoner_id}})
          .dump(),
      plain);
  put("/lol-ranked/v1/current-ranked-stats", "ranked-stats.json",
      json({{"highestRankedEntry", {{"division", "II"}, {"queueType", "RANKED_SOLO_5x5"}, {"tier", "GOLD"}}},
            {"queues", json::array({{{"division", "II"},
                                     {"leaguePoints", 41},
                                     {"losses", 33},
                                     {"queueType", "RANKED_SOLO_5x5"},
                                     {"tier", "GOLD"},
                                     {"wins", 37}},
                                    {{"division", "NA"},
                                     {"leaguePoints", 0},
                                     {"losses", 0},
                                     {"queueType", "RANKED_FLEX_SR"},
                                     {"tier", ""},
                                     {"wins", 0}}})},
            {"seasons", {{"RANKED_SOLO_5x5", {{"currentSeasonEnd", 1735689599000LL}, {"currentSeasonId", 14}}}}}})
          .dump(),
      plain);
  // A 204 with no body: the empty file name writes no file, so the index entry is {"status": 204}
  // alone.
  put("/lol-honor-v2/v1/profile", "", "", {{"status", 204}});
  put("/lol-regalia/v2/current-summoner/regalia", "regalia-current.json",
      json({{"bannerType", "lastSeasonHighestRank"},
            {"crestType", "ranked"},
            {"ownerAccountId", account_id},
            {"profileIconId", summoner.at("profileIconId")},
            {"summonerLevel", summoner.at("summonerLevel")}})
          .dump(),
      plain);
  // The query is a percent-encoded JSON array of four currency names, matched exactly as the
  // client sends it.
  put("/lol-inventory/v1/wallet?currencyTypes=%5B%22RP%22%2C%22lol_blue_essence%22%2C%22lol_orange_essence%22%2C%22"
      "lol_mythic_essence%22%5D",
      "wallet.json",
      json({{"RP", 1350}, {"lol_blue_essence", 24560}, {"lol_mythic_essence", 10}, {"lol_orange_essence", 2340}})
          .dump(),
      plain);

  json mastery = json::array();
  std::int64_t score = 0;
  for (const auto& c : g.champions) {
    const auto id = c.at("id").get<std::int64_t>();
    // About one champion in four gets mastery, at level 1 to 7 with level * 12600 + 37 points, so
    // level 3 gives 37837; score is the sum of the levels.
    if (id < 1 || rng.below(4) != 0) continue;
    const auto level = static_cast<std::int64_t>(1 + rng.below(7));
    score += level;
    mastery.push_back({{"championId", id},
                       {"championLevel", level},
                       {"championPoints", level * 12600 + 37},
                       {"lastPlayTime", 1733011200000LL - static_cast<std::int64_t>(rng.below(200)) * 86400000LL},
                       {"puuid", puuid},
                       {"tokensEarned", 0}});
  }
  put("/lol-champion-mastery/v1/local-player/champion-mastery", "champion-mastery.json", mastery.dump(), plain);
  put("/lol-champion-mastery/v1/local-player/champion-mastery-score", "mastery-score.json", json(score).dump(), plain);
  put("/lol-challenges/v1/summary-player-data/local-player", "challenges-summary.json",
      json(
          {{"bannerId", ""},
           {"crestId", "2"},
           {"overallChallengeLevel", "GOLD"},
           {"playerScores", {{puuid, 18230}}},
           {"title", {{"itemId", 12}, {"name", "Colecionador"}}},
           {"topChallenges", json::array({{{"id", 101000}, {"level", "GOLD"}}, {{"id", 202303}, {"level", "SILVER"}}})},
           {"totalChallengeScore", 18230}})
          .dump(),
      plain);
  // Not found, with the client's error body, and what it knew about the caller in it.
  put("/lol-statstones/v2/player-summary-self", "eternals-error.json",
      json({{"errorCode", "RPC_ERROR"},
            {"httpStatus", 404},
            {"implementationDetails", {{"accessToken", access_token}, {"authorization", "Bearer " + access_token}}},
            {"message", "No statstone summary for player " + puuid}})
          .dump(),
      {{"status", 404}});

  json owned_minimal = json::array();
  for (const auto& c : g.champions) {
    const auto id = c.at("id").get<std::int64_t>();
    // Lists every champion whose id is not a multiple of 3 as owned, whatever the inventory says.
    if (id < 1 || id % 3 == 0) continue;
    owned_minimal.push_back({{"active", true},
                             {"alias", c.value("alias", "")},
                             {"id", id},
                             {"name", c.value("name", "")},
                             {"ownership", {{"owned", true}}}});
  }
  put("/lol-champions/v1/owned-champions-minimal", "owned-champions-minimal.json", owned_minimal.dump(), plain);
  json skins_minimal = json::array();
  std::size_t skin_count = 0;
  for (const auto& [key, s] : g.skins.items()) {
    // Keeps every ninth skin in key order: the 1st, 10th, 19th and so on.
    if (skin_count++ % 9 != 0) continue;
    skins_minimal.push_back({{"championId", s.at("id").get<std::int64_t>() / 1000},
                             {"id", s.at("id")},
                             {"name", s.value("name", "")},
                             {"ownership", {{"owned", true}}}});
  }
  put("/lol-champions/v1/inventories/" + summoner_text + "/skins-minimal", "skins-minimal.json", skins_minimal.dump(),
      plain);
  json ward_skins = json::array();
  for (const auto& w : g.wards) {
    // Only the first six wards of the ward file.
    if (ward_skins.size() == 6) break;
    ward_skins.push_back({{"id", w.at("id")}, {"name", w.value("name", "")}, {"ownership", {{"owned", true}}}});
  }
  put("/lol-collections/v1/inventories/" + summoner_text + "/ward-skins", "collection-ward-skins.json",
      ward_skins.dump(), plain);
  for (const char* kind : {"companions", "map-skins", "damage-skins"}) {
    put(std::string("/lol-cosmetics/v1/inventories/tft/") + kind, std::string("tft-") + kind + ".json",
        json({{"favorites", json::array()},
              {"groups", json::array({{{"items", json::array()}, {"name", "ALL"}}})},
              {"selectedLoadoutItem", {{"contentId", "default"}, {"itemId", 1}}}})
            .dump(),
        plain);
  }
  json loot = json::array();
  json loot_map = json::object();
  // Every third item (i = 0, 3, ...) is a champion rental with its own id, e.g. i = 3 gives
  // CHAMPION_RENTAL_22; the others share two currency ids. The list holds 24 items, while the map,
  // keyed by lootId, ends with 10, and the last currency item of each kind wins.
  for (int i = 0; i < 24; ++i) {
    const std::string id = i % 3 == 0 ? "CHAMPION_RENTAL_" + std::to_string(i * 7 + 1)
                                      : "CURRENCY_" + std::string(i % 3 == 1 ? "champion" : "cosmetic");
    json item = {{"count", 1 + i % 4}, {"displayCategories", i % 3 == 0 ? "CHAMPION" : ""},   {"lootId", id},
                 {"lootName", id},     {"type", i % 3 == 0 ? "CHAMPION_RENTAL" : "CURRENCY"}, {"value", 450 + 30 * i}};
    loot.push_back(item);
    loot_map[id] = std::move(item);
  }
  put("/lol-loot/v1/player-loot", "player-loot.json", loot.dump(), plain);
  // Slow: the client builds this map on demand.
  put("/lol-loot/v1/player-loot-map", "player-loot-map.json", loot_map.dump(), {{"delayMs", 400}});

  // Both signed-inventory answers here use this exact query; the evidence written later sits under
  // the bare path, so the two keys never collide in the index.
  const std::string signed_query = "?inventoryTypes=%5B%22CHAMPION_SKIN%22%5D";
  put("/lol-inventory/v1/signedInventory" + signed_query, "signed-inventory.json",
      json({{"entitlementsToken", entitlements}, {"signedInventoryJwt", signed_inventory}}).dump(), plain);
  put("/lol-inventory/v1/signedInventory/simple" + signed_query, "signed-inventory-simple.json",
      json(signed_inventory).dump(), plain);

  json champion_catalog = json::array();
  for (const auto& c : g.champions) {
    const auto id = c.at("id").get<std::int64_t>();
    if (id < 1) continue;
    // Every champion at 790 RP or 4800 blue essence, marked unowned in every entry.
    champion_catalog.push_back(catalog_entry("CHAMPION", id, c.value("name", ""), true,
                                             json::array({price("RP", 790), price("lol_blue_essence", 4800)}), false));
  }
  put("/lol-catalog/v1/items/CHAMPION", "catalog-CHAMPION.json", champion_catalog.dump(), plain);
  // The store's page instead of data, as the client serves it while the store is down; the page
  // carries the session token and the player's ids in its text.
  put("/lol-catalog/v1/items/BUNDLES", "catalog-BUNDLES.html",
      "<!DOCTYPE html>\n<html><head><title>Loja indispon\xC3\xADvel</title></head>\n<body>\n"
      "<p>A loja est\xC3\xA1 em manuten\xC3\xA7\xC3\xA3o. Jogador " +
          puuid + " (" + summoner_text +
          ").</p>\n"
          "<script>window.storeSession = {token: '" +
          access_token + "', account: " + std::to_string(account_id) + "};</script>\n</body></html>\n",
      {{"contentType", "text/html; charset=utf-8"}});
}

void write_account(const GameData& g, const fs::path& game_dir, const fs::path& out, bool maxed) {
  // Throws if the folder cannot be made, which main reports with status 1.
  fs::create_directories(out);
  // Each account has its own seed, so typical and maxed draw separately; the three empty members
  // start the item lists.
  Builder b{g, maxed, Rng{maxed ? 0x6d617865ull : 0x74797069ull}, {}, {}, {}};
  b.build();

  json index = json::object();
  // Writes the body to a file and points the target at it; a target put twice keeps the later
  // file.
  auto put = [&](const std::string& target, const std::string& file, const std::string& body) {
    write_file(out / file, body);
    index[target] = file;
  };
  // An answer described in full: status, content type or delay besides the file, if any.
  auto put_answer = [&](const std::string& target, const std::string& file, const std::string& body, json answer) {
    // With a file name the body is written and the name becomes the answer's file member, so a
    // plain answer turns into {"file": name}; without one nothing is written and the answer stands
    // alone.
    if (!file.empty()) {
      write_file(out / file, body);
      answer["file"] = file;
    }
    index[target] = answer.empty() ? json(file) : answer;
  };
  // Copies a capture byte for byte from the game-data folder under a new file name.
  auto copy = [&](const std::string& target, const std::string& src, const std::string& file) {
    put(target, file, read_file(game_dir / src));
  };
  const std::string assets = "/lol-game-data/assets/v1/";

  // Inventory: the bulk answer, and one answer per type for the client's fallback.
  json all = json::array();
  // The serial ranges differ per account, so uuids do not repeat between the two while the typical
  // account lists fewer than 400000 items.
  std::uint64_t serial = maxed ? 500000 : 100000;
  std::map<std::string, json> by_type;
  for (const auto& t : kInventoryTypes) by_type[t] = json::array();
  std::vector<Owned> sorted = b.owned;
  // Orders by the type's position in kInventoryTypes, then by id.
  std::stable_sort(sorted.begin(), sorted.end(), [](const Owned& x, const Owned& y) {
    auto rank = [](const std::string& t) {
      return std::find(kInventoryTypes.begin(), kInventoryTypes.end(), t) - kInventoryTypes.begin();
    };
    return rank(x.type) != rank(y.type) ? rank(x.type) < rank(y.type) : x.id < y.id;
  });
  // Each entry goes into the bulk answer and into its type's answer with the same uuid.
  for (const auto& o : sorted) {
    json e = inventory_entry(o, serial++);
    by_type[o.type].push_back(e);
    all.push_back(std::move(e));
  }
  // The bulk target carries the exact query naming all types; each per-type answer sits at a bare
  // path.
  put("/lol-inventory/v1/inventory?inventoryTypes=" + query_for_all_types(), "inventory.json", all.dump());
  for (const auto& t : kInventoryTypes)
    put("/lol-inventory/v2/inventory/" + t, "inventory-" + t + ".json", by_type[t].dump());

  // The player.
  const std::int64_t icon = maxed ? 6737 : 23;
  json summoner = {{"accountId", 2003847561LL},
                   {"displayName", ""},
                   {"gameName", maxed ? "Colecionadora" : "Trovador"},
                   {"tagLine", "BR1"},
                   {"internalName", ""},
                   {"nameChangeFlag", false},
                   {"percentCompleteForNextLevel", 42},
                   {"privacy", "PUBLIC"},
                   {"profileIconId", icon},
                   {"puuid", maxed ? "7f1c2d3e-4b5a-4c6d-8e9f-0a1b2c3d4e5f" : "3a9e4c1b-2d7f-4e8a-9b0c-1d2e3f4a5b6c"},
                   {"rerollPoints",
                    {{"currentPoints", 250},
                     {"maxRolls", 2},
                     {"numberOfRolls", 0},
                     {"pointsCostToRoll", 250},
                     {"pointsToReroll", 0}}},
                   {"summonerId", kSummonerId},
                   {"summonerLevel", maxed ? 1204 : 187},
                   {"unnamed", false},
                   {"xpSinceLastLevel", 1180},
                   {"xpUntilNextLevel", 2880}};
  put("/lol-summoner/v1/current-summoner", "current-summoner.json", summoner.dump());
  // Only the typical account gets the raw-dump answers, built from the summoner record above.
  if (!maxed) write_dump_answers(g, summoner, put_answer);
  put("/lol-champions/v1/inventories/" + std::to_string(kSummonerId) + "/champions", "champions.json",
      build_champion_inventory(b).dump());
  // Three parts: the website takes two or three.
  put("/lol-patch/v1/game-version", "game-version.json", json("13.24.550").dump());
  // At the bare signed-inventory path: a token over this account's item count.
  put("/lol-inventory/v1/signedInventory/simple", "signed-inventory-evidence.json",
      json(evidence_token(summoner.at("puuid"), b.owned.size())).dump());
  put("/riotclient/region-locale", "region-locale.json",
      json({{"locale", "pt_BR"}, {"region", "BR"}, {"webLanguage", "pt"}, {"webRegion", "br"}}).dump());

  // Game data: the genuine captures as they are, the made-up files compact.
  copy(assets + "skins.json", "skins.pt_BR.2023.json", "skins.json");
  copy(assets + "summoner-icons.json", "summoner-icons.json", "summoner-icons.json");
  copy(assets + "champion-summary.json", "champion-summary.pt_BR.2023.json", "champion-summary.json");
  copy(assets + "summoner-emotes.json", "summoner-emotes.pt_BR.2023.json", "summoner-emotes.json");
  copy(assets + "ward-skins.json", "ward-skins.pt_BR.2023.json", "ward-skins.json");
  copy(assets + "companions.json", "companions.json", "companions.json");
  copy(assets + "tftdamageskins.json", "tftdamageskins.json", "tftdamageskins.json");
  copy(assets + "tftmapskins.json", "tftmapskins.json", "tftmapskins.json");
  put(assets + "nexusfinishers.json", "nexusfinishers.json", g.finishers.dump());
  put(assets + "skinborders.json", "skinborders.json", g.borders.dump());
  put(assets + "achievementtitles.json", "achievementtitles.json", g.titles.dump());
  put(assets + "regalia.json", "regalia.json", g.regalia.dump());
  put(assets + "statstones.json", "statstones.json", g.statstones.dump());
  put(assets + "event-passes.json", "event-passes.json", g.event_passes.dump());
  put(assets + "skinaugments.json", "skinaugments.json", g.skin_augments.dump());

  // The store catalog.
  Rng catalog_rng{maxed ? 0x63617461ull : 0x6c6f6775ull};
  // build_catalog returns a std::map, so the catalog files are written in type-name order.
  for (auto& [type, list] : build_catalog(b, catalog_rng)) {
    put("/lol-catalog/v1/items/" + type, "catalog-" + type + ".json", list.dump());
  }
  // Indented by one space; nlohmann keeps the keys sorted, so the index text is the same on every
  // run.
  write_file(out / "index.json", index.dump(1));
}

}  // namespace

// Exits with status 2 on a wrong argument count, 1 on any exception while loading or writing, and
// 0 once both accounts are written.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: lt_account_fixture GAME_DATA_DIR OUT_DIR\n";
    return 2;
  }
  try {
    const fs::path game_dir = argv[1], out = argv[2];
    const GameData g = load_game_data(game_dir);
    // The typical account is written first; a failure there leaves the maxed folder unwritten.
    write_account(g, game_dir, out / "typical", false);
    write_account(g, game_dir, out / "maxed", true);
  } catch (const std::exception& e) {
    std::cerr << "lt_account_fixture: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
