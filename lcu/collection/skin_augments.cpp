/*
 * Ties skin-augment cosmetics to the skins they change. tie_skin_augments maps each champion's
 * lower-cased alias to its id. For each element of the augment data it then reads the item id and,
 * through named_skin_id, the first skin path in the element's lower-cased compact JSON text.
 * Finally, each SkinAugment cosmetic whose id was tied to a skin present in the table takes that
 * skin's id, name and image URL.
 */
#include "lcu/collection/skin_augments.hpp"

#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "lcu/collection/cosmetics.hpp"
#include "lcu/collection/text_case.hpp"
#include "lcu/json/text.hpp"

namespace lcu::collection {

namespace {

// A signed 64-bit JSON integer.
std::optional<std::int64_t> json_i64(const nlohmann::json& v) {
  // Unsigned values above INT64_MAX, such as 2^63, give no id rather than wrapping negative.
  if (v.is_number_unsigned()) {
    const auto u = v.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(u);
  }
  // Floats, strings and other kinds give no id.
  if (v.is_number_integer()) return v.get<std::int64_t>();
  return std::nullopt;
}

// The skin an augment's element names: the first "characters/<alias>/skins/skin<digits>" of
// its lower-cased text whose alias is a champion's and whose number makes a skin id.
std::optional<std::int64_t> named_skin_id(const std::string& text,
                                          const std::unordered_map<std::string, std::int64_t>& champion_alias_ids) {
  constexpr std::string_view kCharacters = "characters/";
  constexpr std::string_view kSkins = "skins/skin";
  // Each failed check moves the search to the next "characters/" after this one, so a later path
  // in the same text can still match.
  for (std::size_t at = text.find(kCharacters); at != std::string::npos; at = text.find(kCharacters, at + 1)) {
    const std::size_t alias_start = at + kCharacters.size();
    const std::size_t slash = text.find('/', alias_start);
    if (slash == std::string::npos) continue;
    const std::string_view rest = std::string_view(text).substr(slash + 1);
    // The path must continue with "skins/skin" directly after the alias's slash.
    if (rest.substr(0, kSkins.size()) != kSkins) continue;
    const std::string_view after = rest.substr(kSkins.size());
    std::size_t digits = 0;
    while (digits < after.size() && after[digits] >= '0' && after[digits] <= '9') ++digits;
    // The alias is the text between "characters/" and the next slash; both it and the map's keys
    // are lower-cased, so the match ignores case.
    const auto champion = champion_alias_ids.find(text.substr(alias_start, slash - alias_start));
    if (champion == champion_alias_ids.end() || digits == 0) continue;
    std::int64_t number = 0;
    const auto parsed = std::from_chars(after.data(), after.data() + digits, number);
    // from_chars fails on a digit run too long for int64, and that path is skipped.
    if (parsed.ec != std::errc{}) continue;
    const auto skin_id = compose_skin_id(champion->second, number);
    // A path whose number compose_skin_id turns into no skin id is skipped, and the search goes
    // on.
    if (!skin_id) continue;
    return skin_id;
  }
  return std::nullopt;
}

}  // namespace

void tie_skin_augments(std::vector<Cosmetic>& cosmetics, const nlohmann::json& augment_data,
                       std::span<const GameDataChampion> champions, const SkinTable& table) {
  if (!augment_data.is_array()) return;
  std::unordered_map<std::string, std::int64_t> champion_alias_ids;
  // insert_or_assign lets a later champion with the same lower-cased alias replace an earlier one.
  for (const auto& c : champions) champion_alias_ids.insert_or_assign(lower_full(c.alias), c.id);

  std::unordered_map<std::int64_t, std::int64_t> augment_skin_ids;
  for (const auto& element : augment_data) {
    if (!element.is_object()) continue;
    const auto id_member = element.find("itemId");
    if (id_member == element.end()) continue;
    const auto item_id = json_i64(*id_member);
    // The count check keeps the first element seen for an item id; later duplicates are ignored
    // even if they name a different skin.
    if (!item_id || augment_skin_ids.count(*item_id)) continue;
    // The whole element is flattened to text, so the path may appear in any member.
    if (const auto skin_id = named_skin_id(lower_full(json::compact_text(element)), champion_alias_ids)) {
      augment_skin_ids.emplace(*item_id, *skin_id);
    }
  }
  for (auto& c : cosmetics) {
    if (c.category != model::ItemCategory::SkinAugment) continue;
    const auto tie = augment_skin_ids.find(c.item_id);
    if (tie == augment_skin_ids.end()) continue;
    const GameDataSkin* skin = find_skin(table, tie->second);
    if (!skin) continue;
    c.skin_id = static_cast<std::uint32_t>(skin->id);
    c.name = skin->name;
    // A skin without a tile path clears the cosmetic's image URL rather than leaving the old one.
    c.image_url = skin->tile_path ? rewrite_asset_url(*skin->tile_path) : std::nullopt;
  }
}

}  // namespace lcu::collection
