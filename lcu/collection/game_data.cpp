/*
 * Binds the game-data readers to the generic JSON readers. The two list parsers read a whole text
 * body as one array of records, and the converters read a single skin or champion from an already
 * parsed value.
 */
#include "lcu/collection/game_data.hpp"

#include "lcu/json/reader.hpp"

namespace lcu::collection {

Result<std::vector<GameDataIcon>, GameDataError> parse_summoner_icons(json::Text text) {
  return json::read_list<GameDataIcon>(text);
}

Result<std::vector<GameDataChampion>, GameDataError> parse_champion_summary(json::Text text) {
  return json::read_list<GameDataChampion>(text);
}

Result<GameDataSkin, GameDataError> convert_skin_value(const nlohmann::json& value) {
  return json::read_value<GameDataSkin>(value);
}

Result<GameDataSkin, GameDataError> convert_skin_value(nlohmann::json&& value) {
  return json::read_value<GameDataSkin>(std::move(value));
}

Result<GameDataChampion, GameDataError> convert_champion_value(const nlohmann::json& value) {
  return json::read_value<GameDataChampion>(value);
}

// The comparison is byte for byte, so "Alias" or "" falls through to 3.
std::size_t identify_champion_field(std::string_view key) {
  if (key == "id") return 0;
  if (key == "name") return 1;
  if (key == "alias") return 2;
  return 3;
}

}  // namespace lcu::collection
