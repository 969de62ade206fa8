#pragma once
// The player's whole collection as the page receives it, and its compact JSON form.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lcu/collection/model.hpp"
#include "lcu/collection/pricing.hpp"
#include "lcu/util/type_meta.hpp"

namespace lcu::collection {

inline constexpr meta::DeclPlace kOwnedSkinPlace{"lcu/collection/collection.hpp", __LINE__ + 1};
struct OwnedSkin {
  std::uint32_t skin_id = 0;
  std::uint32_t champion_id = 0;
  std::string name;
  std::string rarity;  // display form: "epic", "noRarity", ...
  bool is_legacy = false;
  bool is_chroma = false;
  std::optional<std::uint32_t> parent_skin_id;  // chromas only
  std::vector<std::string> chroma_colors;
  std::optional<std::string> tile_url;
  std::optional<std::string> splash_url;
  std::optional<std::string> load_screen_url;
  std::optional<std::string> purchase_date;
  model::OwnershipType ownership_type = model::OwnershipType::Unknown;
  bool owned = false;  // only with ownership Owned
  std::optional<pricing::Price> price;
  std::optional<pricing::SpecialKind> special;
  bool extra = false;  // shown, but counted neither in the summary nor in the totals

  friend bool operator==(const OwnedSkin&, const OwnedSkin&) = default;
};

inline constexpr meta::DeclPlace kOwnedIconPlace{"lcu/collection/collection.hpp", __LINE__ + 1};
struct OwnedIcon {
  std::uint32_t icon_id = 0;
  std::string title;
  std::optional<std::string> purchase_date;
  bool owned = false;
  std::optional<pricing::Price> price;

  friend bool operator==(const OwnedIcon&, const OwnedIcon&) = default;
};

inline constexpr meta::DeclPlace kCosmeticPlace{"lcu/collection/collection.hpp", __LINE__ + 1};
struct Cosmetic {
  model::ItemCategory category = model::ItemCategory::Other;
  std::int64_t item_id = 0;
  std::string name;
  std::optional<std::string> image_url;
  std::optional<std::string> rarity;
  bool owned = false;
  std::optional<std::string> purchase_date;
  std::optional<pricing::Price> price;
  std::optional<std::uint32_t> skin_id;  // skin augments tied to a known skin

  friend bool operator==(const Cosmetic&, const Cosmetic&) = default;
};

inline constexpr meta::DeclPlace kChampionPlace{"lcu/collection/collection.hpp", __LINE__ + 1};
struct Champion {
  std::uint32_t champion_id = 0;
  std::string name;
  bool owned = false;

  friend bool operator==(const Champion&, const Champion&) = default;
};

inline constexpr meta::DeclPlace kCollectionPlace{"lcu/collection/collection.hpp", __LINE__ + 1};
struct Collection {
  std::vector<OwnedIcon> icons;
  std::vector<OwnedSkin> skins;
  std::vector<Cosmetic> cosmetics;
  std::vector<model::InventoryItem> items;
  std::vector<model::CategoryCount> summary;
  std::optional<std::string> game_version;
  std::optional<std::string> client_locale;
  std::vector<Champion> champions;
  pricing::TrovantaValue value;

  friend bool operator==(const Collection&, const Collection&) = default;
};

// Appends the collection's compact JSON form to `out`.
void write_collection(const Collection& collection, std::string& out);
// The same, into a writer at a value position.
void write_collection(json::JsonWriter& out, const Collection& collection);

// One record as a JSON object, at the writer's current value position.
void write_owned_icon(json::JsonWriter& out, const OwnedIcon& icon);
void write_owned_skin(json::JsonWriter& out, const OwnedSkin& skin);
void write_cosmetic(json::JsonWriter& out, const Cosmetic& cosmetic);
void write_champion(json::JsonWriter& out, const Champion& champion);

// Member writers shared with the upload and the raw dump.
void write_bool_field(json::JsonWriter& out, std::string_view key, bool value);
void write_optional_u32_field(json::JsonWriter& out, std::string_view key,
                              const std::optional<std::uint32_t>& value);
void write_string_list_field(json::JsonWriter& out, std::string_view key,
                             const std::vector<std::string>& values);
void write_champions(json::JsonWriter& out, const std::vector<Champion>& champions);

// Typed-binding descriptions; `collection_meta` is the root that reaches every type of the
// model through its fields.
const meta::TypeMeta& collection_meta();
const meta::TypeMeta& owned_skin_meta();
const meta::TypeMeta& owned_icon_meta();
const meta::TypeMeta& cosmetic_meta();
const meta::TypeMeta& champion_meta();

}  // namespace lcu::collection
