#pragma once
// The League client's static game data (skins, chromas, quest-skin tiers, champions,
// summoner icons) as plain records, and their strict readers.
//
// Readers tolerate missing members (each takes its default) and ignore unknown ones, but a
// member of the wrong kind, or null where the member is not optional, fails the whole read:
// they never invent data. Two routes share the rules: the text route reads a body straight
// into records in one pass; the value route reads an already parsed nlohmann::json value.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "lcu/json/read_types.hpp"
#include "lcu/json/record.hpp"
#include "lcu/util/result.hpp"

namespace lcu::collection {

struct GameDataChroma {
  std::int64_t id = 0;
  std::string name;
  std::optional<std::string> chroma_path;
  std::vector<std::string> colors;

  friend bool operator==(const GameDataChroma&, const GameDataChroma&) = default;
};

struct GameDataSkin;

// The tiers of a tiered skin. A tier is a skin itself, so the records are recursive.
struct QuestSkinInfo {
  std::vector<GameDataSkin> tiers;

  friend bool operator==(const QuestSkinInfo&, const QuestSkinInfo&) = default;
};

struct GameDataSkin {
  std::int64_t id = 0;
  std::string name;
  bool is_base = false;
  bool is_legacy = false;
  std::string rarity;  // the client's code ("kEpic"), unchanged
  std::optional<std::string> tile_path;
  std::optional<std::string> splash_path;
  std::optional<std::string> uncentered_splash_path;
  std::optional<std::string> load_screen_path;
  std::vector<GameDataChroma> chromas;
  std::optional<QuestSkinInfo> quest_skin_info;

  friend bool operator==(const GameDataSkin&, const GameDataSkin&) = default;
};

struct GameDataChampion {
  std::int64_t id = 0;
  std::string name;
  std::string alias;

  friend bool operator==(const GameDataChampion&, const GameDataChampion&) = default;
};

struct GameDataIcon {
  std::int64_t id = 0;
  std::string title;

  friend bool operator==(const GameDataIcon&, const GameDataIcon&) = default;
};

// The records' tables (lcu/json/record.hpp). Member order is also the positional order: each
// may come as a JSON array of its values in place of its object.
constexpr auto json_record(json::For<GameDataChroma>) {
  using json::field;
  return json::record<GameDataChroma>(
             "GameDataChroma", field("id", &GameDataChroma::id), field("name", &GameDataChroma::name),
             field("chroma_path", &GameDataChroma::chroma_path), field("colors", &GameDataChroma::colors))
      .camel_case()
      .positional();
}

constexpr auto json_record(json::For<QuestSkinInfo>);

constexpr auto json_record(json::For<GameDataSkin>) {
  using json::field;
  return json::record<GameDataSkin>(
             "GameDataSkin", field("id", &GameDataSkin::id), field("name", &GameDataSkin::name),
             field("is_base", &GameDataSkin::is_base), field("is_legacy", &GameDataSkin::is_legacy),
             field("rarity", &GameDataSkin::rarity), field("tile_path", &GameDataSkin::tile_path),
             field("splash_path", &GameDataSkin::splash_path),
             field("uncentered_splash_path", &GameDataSkin::uncentered_splash_path),
             field("load_screen_path", &GameDataSkin::load_screen_path), field("chromas", &GameDataSkin::chromas),
             field("quest_skin_info", &GameDataSkin::quest_skin_info))
      .camel_case()
      .positional();
}

constexpr auto json_record(json::For<QuestSkinInfo>) {
  return json::record<QuestSkinInfo>("QuestSkinInfo", json::field("tiers", &QuestSkinInfo::tiers))
      .camel_case()
      .positional();
}

constexpr auto json_record(json::For<GameDataChampion>) {
  using json::field;
  return json::record<GameDataChampion>("GameDataChampion", field("id", &GameDataChampion::id),
                                        field("name", &GameDataChampion::name),
                                        field("alias", &GameDataChampion::alias))
      .camel_case()
      .positional();
}

constexpr auto json_record(json::For<GameDataIcon>) {
  using json::field;
  return json::record<GameDataIcon>("GameDataIcon", field("id", &GameDataIcon::id),
                                    field("title", &GameDataIcon::title))
      .camel_case()
      .positional();
}

// A failed read: the JSON reader's message (with line and column on the text route).
using GameDataError = json::JsonError;

// "summoner-icons.json": one JSON array of icon records.
Result<std::vector<GameDataIcon>, GameDataError> parse_summoner_icons(json::Text text);

// "champion-summary.json": one JSON array of champion records.
Result<std::vector<GameDataChampion>, GameDataError> parse_champion_summary(json::Text text);

// One skin from a parsed value: an element of a champion's "skins" array or a member value
// of the mirror's skins.json. An object or a positional array; anything else fails. The
// rvalue form moves the texts out of the value.
Result<GameDataSkin, GameDataError> convert_skin_value(const nlohmann::json& value);
Result<GameDataSkin, GameDataError> convert_skin_value(nlohmann::json&& value);

// One champion record from a parsed value, by the same rules.
Result<GameDataChampion, GameDataError> convert_champion_value(const nlohmann::json& value);

// Member index of a champion key: "id" 0, "name" 1, "alias" 2, anything else 3 (ignored).
std::size_t identify_champion_field(std::string_view key);

}  // namespace lcu::collection
