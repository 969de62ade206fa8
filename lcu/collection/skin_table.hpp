#pragma once
// Every skin the client knows, keyed by the decimal text of its id, completed with the
// tiers of tiered skins. Lookups always format the id with `format_id` and look up the
// text; ids are never compared as numbers inside the table.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "lcu/collection/game_data.hpp"
#include "lcu/util/body_watcher.hpp"
#include "lcu/util/result.hpp"

namespace lcu::collection {

// Transparent hashing so that lookups by string_view do not allocate.
struct SkinKeyHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view key) const noexcept { return std::hash<std::string_view>{}(key); }
};

// Iteration order is unspecified: whoever needs an order sorts.
using SkinTable = std::unordered_map<std::string, GameDataSkin, SkinKeyHash, std::equal_to<>>;

// The id in decimal: "-" for negatives, no leading zeros or plus sign.
std::string format_id(std::int64_t id);

// A skin id from a champion id and a skin number (champion x 1000 + number). Both come from
// outside, so the arithmetic is checked: an overflow gives no id.
std::optional<std::int64_t> compose_skin_id(std::int64_t champion_id, std::int64_t number);

// skins.json: a JSON object whose members are skin records keyed by id text. A repeated
// member name replaces the earlier skin. Any failure fails the whole read.
Result<SkinTable, GameDataError> parse_skins_json(json::Text text);

// parse_skins_json of an answer that is read while it arrives: watcher() goes to the request;
// then finish() with the whole body, or give_up() when the request failed.
class SkinsJsonReadWhileArriving {
 public:
  SkinsJsonReadWhileArriving();
  ~SkinsJsonReadWhileArriving();
  SkinsJsonReadWhileArriving(const SkinsJsonReadWhileArriving&) = delete;
  SkinsJsonReadWhileArriving& operator=(const SkinsJsonReadWhileArriving&) = delete;

  BodyWatcher& watcher();
  void give_up();
  Result<SkinTable, GameDataError> finish(json::Text text);

 private:
  struct Reading;
  std::unique_ptr<Reading> reading_;
};

// Puts `skin` under `key`; returns the skin the key held before, if any (the stored key
// text is kept).
std::optional<GameDataSkin> insert_skin(SkinTable& table, std::string_view key, GameDataSkin skin);

// Looks a skin up by id.
const GameDataSkin* find_skin(const SkinTable& table, std::int64_t id);

// The entry that stands for one tier of `parent`.
GameDataSkin make_tier_skin(const GameDataSkin& parent, const GameDataSkin& tier);

// The ids of the skin's tiers in order, duplicates and non-positive ids included.
std::vector<std::int64_t> collect_tier_ids(const GameDataSkin& skin);

// Adds, for every tier of every tiered skin, an entry under format_id(tier id) unless the
// id is non-positive, the parent's own id, or already a key. Safe to call repeatedly.
void expand_quest_skin_tiers(SkinTable& table);

}  // namespace lcu::collection
