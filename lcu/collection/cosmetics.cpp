#include "lcu/collection/cosmetics.hpp"

#include <algorithm>
#include <iterator>
#include <unordered_set>
#include <utility>

#include "lcu/collection/text_case.hpp"
#include "lcu/json/reader.hpp"
#include "lcu/util/decimal.hpp"

namespace lcu::collection {

namespace {

// A JSON integer that fits a signed 64-bit integer; fractions and larger values do not.
std::optional<std::int64_t> integer_of(const nlohmann::json* value) {
  if (value == nullptr) return std::nullopt;
  if (value->is_number_integer() && !value->is_number_unsigned()) {
    return value->get<std::int64_t>();
  }
  if (value->is_number_unsigned()) {
    const auto u = value->get<std::uint64_t>();
    if (u <= static_cast<std::uint64_t>(INT64_MAX)) return static_cast<std::int64_t>(u);
  }
  return std::nullopt;
}
std::optional<std::int64_t> integer_of(const lcu::json::LooseScalar* value) {
  return value == nullptr ? std::nullopt : value->integer();
}

const std::string* string_of(const nlohmann::json* value) {
  return value != nullptr && value->is_string() ? &value->get_ref<const std::string&>() : nullptr;
}
const std::string* string_of(const lcu::json::LooseScalar* value) {
  return value == nullptr ? nullptr : value->string();
}

// A cosmetic file's element as read from text: the members the extraction looks at, each kept
// when it is a string or an integer (the only kinds any rule takes; everything else is treated
// like a missing member).
struct CosmeticSource {
  using Member = lcu::json::LooseScalar;
  Member item_id, id, regalia_type;
  Member name, title, translated_name, title_name, localized_name;
  Member loadouts_icon, inventory_icon, ward_image_path, icon_path, image_path, image, store_icon_image, asset_path;
  Member rarity;
};

// The JSON name of each member.
using S = CosmeticSource;
constexpr std::pair<std::string_view, S::Member S::*> kCosmeticMembers[] = {
    {"itemId", &S::item_id},
    {"id", &S::id},
    {"regaliaType", &S::regalia_type},
    {"name", &S::name},
    {"title", &S::title},
    {"translatedName", &S::translated_name},
    {"titleName", &S::title_name},
    {"localizedName", &S::localized_name},
    {"loadoutsIcon", &S::loadouts_icon},
    {"inventoryIcon", &S::inventory_icon},
    {"wardImagePath", &S::ward_image_path},
    {"iconPath", &S::icon_path},
    {"imagePath", &S::image_path},
    {"image", &S::image},
    {"storeIconImage", &S::store_icon_image},
    {"assetPath", &S::asset_path},
    {"rarity", &S::rarity},
};

template <std::size_t... I>
constexpr auto cosmetic_source_record(std::index_sequence<I...>) {
  return lcu::json::record<S>("CosmeticSource",
                              lcu::json::field(kCosmeticMembers[I].first, kCosmeticMembers[I].second)...);
}

constexpr auto json_record(lcu::json::For<CosmeticSource>) {
  return cosmetic_source_record(std::make_index_sequence<std::size(kCosmeticMembers)>{});
}

// A member of a read element by its JSON name, the way a parsed object's find() gives it.
const S::Member* member_of(const CosmeticSource& e, std::string_view key) {
  for (const auto& [name, member] : kCosmeticMembers) {
    if (name == key) return &(e.*member);
  }
  return nullptr;
}

const nlohmann::json* member_of(const nlohmann::json& object, std::string_view key) {
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

using CosmeticSources = lcu::json::TolerantList<CosmeticSource, /*ObjectsOnly=*/true>;

template <class Element>
std::optional<std::string_view> first_string(const Element& element, std::span<const std::string_view> keys) {
  for (std::string_view key : keys) {
    const std::string* text = string_of(member_of(element, key));
    if (text != nullptr && !text->empty()) return std::string_view(*text);
  }
  return std::nullopt;
}

// "itemId" when it is a fitting integer; otherwise "id" as an integer or decimal text.
template <class Element>
std::optional<std::int64_t> element_id(const Element& element) {
  if (auto id = integer_of(member_of(element, "itemId"))) return id;
  const auto* id = member_of(element, "id");
  if (const std::string* text = string_of(id)) return parse_i64(*text);  // sign, digits, nothing else
  return integer_of(id);
}

// Appends the cosmetic of one element (an object), unless the rules leave it out.
template <class Element>
void add_cosmetic(model::ItemCategory category, const Element& element, std::unordered_set<std::int64_t>& seen,
                  std::vector<Cosmetic>& out) {
  using model::ItemCategory;
  if (category == ItemCategory::RegaliaBanner) {
    const std::string* type = string_of(member_of(element, "regaliaType"));
    if (type == nullptr || *type != "kBanner") return;
  }
  const auto id = element_id(element);
  if (!id) return;
  if (*id <= 0 && category != ItemCategory::Emote) return;
  // The seen test comes before the name test on purpose: an unnamed emote with a
  // non-positive id still claims its id.
  if (!seen.insert(*id).second) return;

  const auto name = first_string(element, COSMETIC_NAME_KEYS);
  if (!name && *id <= 0) return;  // only emotes get here with such ids

  Cosmetic cosmetic;
  cosmetic.category = category;
  cosmetic.item_id = *id;
  if (name) cosmetic.name = std::string(*name);
  if (const auto image = first_string(element, COSMETIC_IMAGE_KEYS)) cosmetic.image_url = rewrite_asset_url(*image);
  if (const auto rarity = first_string(element, COSMETIC_RARITY_KEYS)) {
    std::string normalized = normalize_rarity(*rarity);
    if (normalized != "default" && normalized != "noRarity") cosmetic.rarity = std::move(normalized);
  }
  out.push_back(std::move(cosmetic));
}

}  // namespace

std::optional<std::string> first_nonempty_string(const nlohmann::json& value, std::span<const std::string_view> keys) {
  if (!value.is_object()) return std::nullopt;
  if (const auto text = first_string(value, keys)) return std::string(*text);
  return std::nullopt;
}

std::string normalize_rarity(std::string_view code) {
  if (!code.empty() && code.front() == 'k') code.remove_prefix(1);
  if (code.empty()) return "noRarity";
  return lower_first_char(code);
}

std::optional<std::string> rewrite_asset_url(std::string_view path) {
  if (path.size() < ASSET_PATH_PREFIX.size() || path.substr(0, ASSET_PATH_PREFIX.size()) != ASSET_PATH_PREFIX) {
    return std::nullopt;
  }
  const std::string_view rest = path.substr(ASSET_PATH_PREFIX.size());
  const bool ascii = std::all_of(rest.begin(), rest.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (!ascii) return std::string(ASSET_MIRROR_PREFIX) + lower_full(rest);
  // The common case in one allocation: thousands of these are made per collection.
  std::string url;
  url.reserve(ASSET_MIRROR_PREFIX.size() + rest.size());
  url.append(ASSET_MIRROR_PREFIX);
  append_lower_ascii(url, rest);
  return url;
}

std::vector<Cosmetic> extract_cosmetics(model::ItemCategory category, const nlohmann::json& value) {
  const nlohmann::json* list = &value;
  if (category == model::ItemCategory::Statstone) {
    if (!value.is_object()) return {};
    const auto pack = value.find("packData");
    if (pack == value.end()) return {};
    list = &*pack;
  }
  if (!list->is_array()) return {};

  std::vector<Cosmetic> out;
  out.reserve(list->size());
  std::unordered_set<std::int64_t> seen;
  for (const nlohmann::json& element : *list) {
    if (element.is_object()) add_cosmetic(category, element, seen, out);  // no members: no id
  }
  return out;
}

std::optional<std::vector<Cosmetic>> read_cosmetics_text(model::ItemCategory category, lcu::json::Text text) {
  CosmeticSources sources;
  if (category == model::ItemCategory::Statstone) {
    // The elements are those of the member "packData" (its last occurrence, as a parsed object
    // keeps it); a top-level value other than an object gives none.
    const auto first = text.view().find_first_not_of(" \t\r\n");
    if (first != std::string_view::npos && text.view()[first] == '{') {
      auto read =
          lcu::json::read_object_entries<CosmeticSources>(text, [&sources](std::string&& key, CosmeticSources&& list) {
            if (key == "packData") sources = std::move(list);
          });
      if (!read) return std::nullopt;
    } else if (!lcu::json::parse_value(text)) {
      return std::nullopt;
    }
  } else {
    auto read = lcu::json::read<CosmeticSources>(text);
    if (!read) return std::nullopt;
    sources = std::move(*read);
  }
  std::vector<Cosmetic> out;
  out.reserve(sources.items.size());
  std::unordered_set<std::int64_t> seen;
  for (const auto& element : sources.items) add_cosmetic(category, element, seen, out);
  return out;
}

}  // namespace lcu::collection
