#pragma once
// Cosmetics of the twelve further game-data files (emotes, ward skins, TFT companions, ...)
// and the small text operations the collection also applies to skins.
#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "lcu/collection/collection.hpp"
#include "lcu/collection/model.hpp"
#include "lcu/json/read_types.hpp"
#include "lcu/util/build_settings.hpp"

namespace lcu::collection {

struct GameDataFile {
  model::ItemCategory category;
  std::string_view file;  // under "/lol-game-data/assets/v1/"
};

// The twelve cosmetic files, in fetch order.
inline constexpr std::array<GameDataFile, 12> GAME_DATA_FILES = {{
    {model::ItemCategory::Emote, "summoner-emotes.json"},
    {model::ItemCategory::WardSkin, "ward-skins.json"},
    {model::ItemCategory::TftCompanion, "companions.json"},
    {model::ItemCategory::TftDamageSkin, "tftdamageskins.json"},
    {model::ItemCategory::TftMapSkin, "tftmapskins.json"},
    {model::ItemCategory::NexusFinisher, "nexusfinishers.json"},
    {model::ItemCategory::SkinBorder, "skinborders.json"},
    {model::ItemCategory::AchievementTitle, "achievementtitles.json"},
    {model::ItemCategory::RegaliaBanner, "regalia.json"},
    {model::ItemCategory::Statstone, "statstones.json"},
    {model::ItemCategory::EventPass, "event-passes.json"},
    {model::ItemCategory::SkinAugment, "skinaugments.json"},
}};

inline constexpr std::array<std::string_view, 5> COSMETIC_NAME_KEYS = {"name", "title", "translatedName", "titleName",
                                                                       "localizedName"};
inline constexpr std::array<std::string_view, 8> COSMETIC_IMAGE_KEYS = {
    "loadoutsIcon", "inventoryIcon", "wardImagePath", "iconPath", "imagePath", "image", "storeIconImage", "assetPath"};
inline constexpr std::array<std::string_view, 1> COSMETIC_RARITY_KEYS = {"rarity"};

// Every client asset path starts with this.
inline constexpr std::string_view ASSET_PATH_PREFIX = "/lol-game-data/assets/";

// Where the page loads those assets from: the community mirror's copy of the game data (its
// origin is a build setting, so the page's content security policy and this agree).
inline constexpr std::string_view ASSET_MIRROR_PREFIX =
    LCU_COMMUNITY_MIRROR_ORIGIN "/latest/plugins/rcp-be-lol-game-data/global/default/";

// The cosmetics of one file's parsed JSON, in file order. Never fails: a value of the wrong
// shape gives an empty list and unreadable elements are skipped.
std::vector<Cosmetic> extract_cosmetics(model::ItemCategory category, const nlohmann::json& value);

// The same read straight from a file's text: the same cosmetics, or nothing exactly when the
// text does not parse as one JSON value.
std::optional<std::vector<Cosmetic>> read_cosmetics_text(model::ItemCategory category, json::Text text);

// The first member, in key order, that is a JSON string of at least one byte.
std::optional<std::string> first_nonempty_string(const nlohmann::json& value, std::span<const std::string_view> keys);

// The client's rarity code in display form: "kEpic" -> "epic", "kNoRarity" -> "noRarity",
// "" and "k" -> "noRarity".
std::string normalize_rarity(std::string_view code);

// A client asset path as a mirror address (the part after the prefix lower-cased by full
// Unicode rules); no address for anything else.
std::optional<std::string> rewrite_asset_url(std::string_view path);

}  // namespace lcu::collection
