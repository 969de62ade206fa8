#include "lcu/collection/cosmetics.hpp"

#include <unordered_set>

#include "lcu/collection/text_case.hpp"
#include "lcu/util/decimal.hpp"

namespace lcu::collection {

namespace {

using nlohmann::json;

// A JSON integer that fits a signed 64-bit integer; fractions and larger values do not.
std::optional<std::int64_t> integer_of(const json& value) {
  if (value.is_number_integer() && !value.is_number_unsigned()) {
    return value.get<std::int64_t>();
  }
  if (value.is_number_unsigned()) {
    const auto u = value.get<std::uint64_t>();
    if (u <= static_cast<std::uint64_t>(INT64_MAX)) return static_cast<std::int64_t>(u);
  }
  return std::nullopt;
}

// "itemId" when it is a fitting integer; otherwise "id" as an integer or decimal text.
std::optional<std::int64_t> element_id(const json& element) {
  if (const auto item_id = element.find("itemId"); item_id != element.end()) {
    if (auto id = integer_of(*item_id)) return id;
  }
  const auto id = element.find("id");
  if (id == element.end()) return std::nullopt;
  if (id->is_string()) return parse_i64(id->get_ref<const std::string&>());  // sign, digits, nothing else
  return integer_of(*id);
}

}  // namespace

std::optional<std::string> first_nonempty_string(const json& value,
                                                 std::span<const std::string_view> keys) {
  if (!value.is_object()) return std::nullopt;
  for (std::string_view key : keys) {
    const auto member = value.find(key);
    if (member == value.end() || !member->is_string()) continue;
    const auto& text = member->get_ref<const std::string&>();
    if (!text.empty()) return text;
  }
  return std::nullopt;
}

std::string normalize_rarity(std::string_view code) {
  if (!code.empty() && code.front() == 'k') code.remove_prefix(1);
  if (code.empty()) return "noRarity";
  return lower_first_char(code);
}

std::optional<std::string> rewrite_asset_url(std::string_view path) {
  if (path.size() < ASSET_PATH_PREFIX.size() ||
      path.substr(0, ASSET_PATH_PREFIX.size()) != ASSET_PATH_PREFIX) {
    return std::nullopt;
  }
  std::string url(ASSET_MIRROR_PREFIX);
  url += lower_full(path.substr(ASSET_PATH_PREFIX.size()));
  return url;
}

std::vector<Cosmetic> extract_cosmetics(model::ItemCategory category, const json& value) {
  using model::ItemCategory;
  const json* list = &value;
  if (category == ItemCategory::Statstone) {
    if (!value.is_object()) return {};
    const auto pack = value.find("packData");
    if (pack == value.end()) return {};
    list = &*pack;
  }
  if (!list->is_array()) return {};

  std::vector<Cosmetic> out;
  std::unordered_set<std::int64_t> seen;
  for (const json& element : *list) {
    if (!element.is_object()) continue;  // no members: no id
    if (category == ItemCategory::RegaliaBanner) {
      const auto type = element.find("regaliaType");
      if (type == element.end() || !type->is_string() ||
          type->get_ref<const std::string&>() != "kBanner") {
        continue;
      }
    }
    const auto id = element_id(element);
    if (!id) continue;
    if (*id <= 0 && category != ItemCategory::Emote) continue;
    // The seen test comes before the name test on purpose: an unnamed emote with a
    // non-positive id still claims its id.
    if (!seen.insert(*id).second) continue;

    auto name = first_nonempty_string(element, COSMETIC_NAME_KEYS);
    if (!name && *id <= 0) continue;  // only emotes get here with such ids

    Cosmetic cosmetic;
    cosmetic.category = category;
    cosmetic.item_id = *id;
    cosmetic.name = name ? std::move(*name) : std::string();
    if (auto image = first_nonempty_string(element, COSMETIC_IMAGE_KEYS)) {
      cosmetic.image_url = rewrite_asset_url(*image);
    }
    if (auto rarity = first_nonempty_string(element, COSMETIC_RARITY_KEYS)) {
      std::string normalized = normalize_rarity(*rarity);
      if (normalized != "default" && normalized != "noRarity") {
        cosmetic.rarity = std::move(normalized);
      }
    }
    out.push_back(std::move(cosmetic));
  }
  return out;
}

}  // namespace lcu::collection
