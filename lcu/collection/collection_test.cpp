/*
 * Checks the collection's JSON form and its reflection data. write_collection's output is compared
 * character for character for an empty and a fully filled collection, and the shared member
 * writers are checked on single values. A SAX parse of each written record is then matched against
 * meta::describe's fields for name, order and nullability. Finally, a walk from Collection's
 * description must reach exactly the expected set of model types.
 */
#include "lcu/collection/collection.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "lcu/json/writer.hpp"
#include "lcu/json/record_meta.hpp"
#include "lcu/json/record_writer.hpp"

namespace lcu::collection {
namespace {

using model::ItemCategory;
using ::testing::UnorderedElementsAreArray;

// write_collection must append rather than overwrite. The check on the seven-character "prefix:"
// confirms this, and substr(7) strips it again.
std::string collection_text(const Collection& collection) {
  std::string out = "prefix:";
  write_collection(collection, out);
  EXPECT_EQ(out.rfind("prefix:", 0), 0u) << "appends to the buffer";
  return out.substr(7);
}

TEST(CollectionJson, EmptyCollection) {
  // With nothing filled, every list is written as [], every optional as null and every value total
  // as 0, in a fixed member order.
  EXPECT_EQ(collection_text(Collection{}),
            R"({"icons":[],"skins":[],"cosmetics":[],"items":[],"summary":[],"gameVersion":null,)"
            R"("clientLocale":null,"champions":[],"value":{"rpTotal":0,"rpShop":0,"rpCatalog":0,)"
            R"("rpEstimated":0,"pricedItems":0,"unpricedItems":0,"special":[]}})");
}

TEST(CollectionJson, EveryRecordWithAndWithoutItsOptionalMembers) {
  // Each record appears twice, once with every optional member set and once with none, so both the
  // present and the null form of each member are checked.
  Collection c;
  c.icons.push_back({29, "Icon \"29\"", "2023-10-15T12:34:56Z", true,
                     pricing::Price{250, pricing::Currency::Rp, pricing::PriceSource::Catalog}});
  c.icons.push_back({0, "", std::nullopt, false, std::nullopt});

  OwnedSkin chroma;
  chroma.skin_id = 103089;
  chroma.champion_id = 103;
  chroma.name = "Ahri \\ Ä";
  chroma.rarity = "epic";
  chroma.is_chroma = true;
  chroma.parent_skin_id = 103088;
  chroma.chroma_colors = {"#aa0000", "#00aa00"};
  chroma.tile_url = "https://m/t.jpg";
  chroma.ownership_type = model::OwnershipType::Owned;
  chroma.owned = true;
  chroma.special = pricing::SpecialKind::Mythic;
  chroma.extra = true;
  c.skins.push_back(chroma);
  OwnedSkin plain;
  // UINT32_MAX must be written as 4294967295, not as a negative number.
  plain.skin_id = UINT32_MAX;
  plain.name = "x";
  plain.rarity = "noRarity";
  plain.is_legacy = true;
  c.skins.push_back(plain);

  Cosmetic augment;
  augment.category = ItemCategory::SkinAugment;
  augment.item_id = -4;
  augment.name = "Aug";
  augment.image_url = "https://m/a.png";
  augment.rarity = "epic";
  augment.owned = true;
  augment.purchase_date = "raw-date";
  // An amount of 0 still writes the price as an object, not as null.
  augment.price = pricing::Price{0, pricing::Currency::Rp, pricing::PriceSource::Shop};
  augment.skin_id = 7005;
  c.cosmetics.push_back(augment);
  Cosmetic emote;
  emote.category = ItemCategory::Emote;
  emote.item_id = 0;
  c.cosmetics.push_back(emote);

  c.items.push_back(
      {ItemCategory::WardSkin, model::Game::Lol, "WARD_SKIN", 12, model::OwnershipType::Owned, std::nullopt});
  c.summary.push_back({ItemCategory::ChampionSkinChroma, model::Game::Lol, 1, 0});
  c.game_version = "13.20.1";
  c.client_locale = "de_DE";
  c.champions.push_back({103, "Ahri", true});
  c.value.rp_total = 975;
  c.value.special.push_back({pricing::SpecialKind::Mythic, 1, 125});

  EXPECT_EQ(collection_text(c),
            R"({"icons":[)"
            R"({"iconId":29,"title":"Icon \"29\"","purchaseDate":"2023-10-15T12:34:56Z","owned":true,)"
            R"("price":{"amount":250,"currency":"RP","source":"CATALOG"}},)"
            R"({"iconId":0,"title":"","purchaseDate":null,"owned":false,"price":null}],)"
            R"("skins":[)"
            R"({"skinId":103089,"championId":103,"name":"Ahri \\ Ä","rarity":"epic","isLegacy":false,)"
            R"("isChroma":true,"parentSkinId":103088,"chromaColors":["#aa0000","#00aa00"],)"
            R"("tileUrl":"https://m/t.jpg","splashUrl":null,"loadScreenUrl":null,"purchaseDate":null,)"
            R"("ownershipType":"OWNED","owned":true,"price":null,"special":"MYTHIC","extra":true},)"
            R"({"skinId":4294967295,"championId":0,"name":"x","rarity":"noRarity","isLegacy":true,)"
            R"("isChroma":false,"parentSkinId":null,"chromaColors":[],"tileUrl":null,"splashUrl":null,)"
            R"("loadScreenUrl":null,"purchaseDate":null,"ownershipType":"UNKNOWN","owned":false,)"
            R"("price":null,"special":null,"extra":false}],)"
            R"("cosmetics":[)"
            R"({"category":"SKIN_AUGMENT","itemId":-4,"name":"Aug","imageUrl":"https://m/a.png",)"
            R"("rarity":"epic","owned":true,"purchaseDate":"raw-date",)"
            R"("price":{"amount":0,"currency":"RP","source":"SHOP"},"skinId":7005},)"
            R"({"category":"EMOTE","itemId":0,"name":"","imageUrl":null,"rarity":null,"owned":false,)"
            R"("purchaseDate":null,"price":null,"skinId":null}],)"
            R"("items":[{"category":"WARD_SKIN","game":"LOL","inventoryType":"WARD_SKIN","itemId":12,)"
            R"("ownershipType":"OWNED","purchaseDate":null}],)"
            R"("summary":[{"category":"CHAMPION_SKIN_CHROMA","game":"LOL","owned":1,"temporary":0}],)"
            R"("gameVersion":"13.20.1","clientLocale":"de_DE",)"
            R"("champions":[{"championId":103,"name":"Ahri","owned":true}],)"
            R"("value":{"rpTotal":975,"rpShop":0,"rpCatalog":0,"rpEstimated":0,"pricedItems":0,)"
            R"("unpricedItems":0,"special":[{"kind":"MYTHIC","count":1,"mythicEssence":125}]}})");
}

TEST(SharedMemberWriters, WriteExactMembers) {
  struct Case {
    std::function<void(json::JsonWriter&)> write;
    const char* text;
  };
  // One member `name` with its value in its JSON form.
  const auto member = [](json::JsonWriter& out, std::string_view name, const auto& value) {
    out.key(name);
    json::write_value(out, value);
  };
  // Covers a bool, an empty and a maximal optional, an empty vector, a newline that is escaped
  // while '/' is not, and a vector of records written through Champion's writer.
  const Case cases[] = {
      {[&](auto& out) { member(out, "ok", true); }, R"({"ok":true})"},
      {[&](auto& out) { member(out, "n", std::optional<std::uint32_t>{}); }, R"({"n":null})"},
      {[&](auto& out) { member(out, "n", std::optional<std::uint32_t>{UINT32_MAX}); }, R"({"n":4294967295})"},
      {[&](auto& out) { member(out, "w", std::vector<std::string>{}); }, R"({"w":[]})"},
      {[&](auto& out) {
         member(out, "w", std::vector<std::string>{"a\n", "ü/"});
       },
       R"({"w":["a\n","ü/"]})"},
      {[&](auto& out) {
         member(out, "a", false);
         member(out, "champions", std::vector<Champion>{{1, "Annie", false}});
       },
       R"({"a":false,"champions":[{"championId":1,"name":"Annie","owned":false}]})"},
  };
  for (const auto& c : cases) {
    // Each case gets its own writer wrapped in object braces, so the expected text is one complete
    // object.
    json::JsonWriter out;
    out.begin_object();
    c.write(out);
    out.end_object();
    EXPECT_EQ(std::move(out).take(), c.text);
  }
}

// ---- the descriptions agree with what is written -----------------------------------------

// Top-level members of one JSON object in order, each with whether its value is null.
std::vector<std::pair<std::string, bool>> members_of(const std::string& text) {
  // depth counts the open containers, and only members at depth 1 are recorded. A key adds a
  // member as non-null, and the following value sets its flag. start_object and start_array call
  // value(false) before raising depth, so a nested container marks its member as non-null, while
  // the outermost object, seen at depth 0, is ignored.
  struct Handler {
    std::vector<std::pair<std::string, bool>> members;
    int depth = 0;
    bool value(bool is_null) {
      if (depth == 1) members.back().second = is_null;
      return true;
    }
    bool null() { return value(true); }
    bool boolean(bool) { return value(false); }
    bool number_integer(std::int64_t) { return value(false); }
    bool number_unsigned(std::uint64_t) { return value(false); }
    bool number_float(double, const std::string&) { return value(false); }
    bool string(std::string&) { return value(false); }
    bool binary(nlohmann::json::binary_t&) { return value(false); }
    bool start_object(std::size_t) {
      value(false);
      ++depth;
      return true;
    }
    bool start_array(std::size_t) {
      value(false);
      ++depth;
      return true;
    }
    bool end_object() {
      --depth;
      return true;
    }
    bool end_array() {
      --depth;
      return true;
    }
    bool key(std::string& key) {
      if (depth == 1) members.emplace_back(key, false);
      return true;
    }
    // Returning false aborts the parse, so sax_parse returns false and the EXPECT below reports
    // the text.
    bool parse_error(std::size_t, const std::string&, const nlohmann::json::exception&) { return false; }
  } handler;
  EXPECT_TRUE(nlohmann::json::sax_parse(text, &handler)) << text;
  return handler.members;
}

TEST(CollectionMeta, FieldsMatchTheWrittenMembersAndTheirNulls) {
  // Each record written with every optional empty: nullable fields are exactly the null ones.
  const Collection empty;
  const OwnedSkin skin;
  const OwnedIcon icon;
  const Cosmetic cosmetic;
  const Champion champion;
  const model::InventoryItem item;
  const model::CategoryCount count;
  const pricing::Price price;
  const pricing::SpecialValue special;
  const pricing::TrovantaValue value;

  std::string collection;
  write_collection(empty, collection);
  struct Case {
    const meta::TypeMeta& meta;
    std::string text;
  };
  const Case cases[] = {
      {meta::describe<Collection>(), collection},
      {meta::describe<OwnedSkin>(), json::to_json(skin)},
      {meta::describe<OwnedIcon>(), json::to_json(icon)},
      {meta::describe<Cosmetic>(), json::to_json(cosmetic)},
      {meta::describe<Champion>(), json::to_json(champion)},
      {meta::describe<model::InventoryItem>(), json::to_json(item)},
      {meta::describe<model::CategoryCount>(), json::to_json(count)},
      {meta::describe<pricing::Price>(), json::to_json(price)},
      {meta::describe<pricing::SpecialValue>(), json::to_json(special)},
      {meta::describe<pricing::TrovantaValue>(), json::to_json(value)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.meta.name) + ": " + c.text);
    ASSERT_EQ(c.meta.kind, meta::TypeKind::Record);
    EXPECT_EQ(c.meta.naming, meta::NamingRule::CamelCase);
    const auto members = members_of(c.text);
    // Checked with ASSERT so that the per-index loop below never reads past either list.
    ASSERT_EQ(members.size(), c.meta.fields.size());
    for (std::size_t i = 0; i < members.size(); ++i) {
      const meta::Field& field = c.meta.fields[i];
      EXPECT_EQ(members[i].first, meta::wire_name(c.meta.naming, field.name));
      EXPECT_EQ(members[i].second, field.nullable) << field.name;
      EXPECT_EQ(field.type.kind == meta::FieldType::Kind::Nullable, field.nullable) << field.name;
      // plain_number must be set exactly for I64 fields.
      EXPECT_EQ(field.plain_number, field.type.kind == meta::FieldType::Kind::I64) << field.name;
    }
  }
}

// Declared ahead because collect_paths and collect_field_type call each other.
void collect_paths(const meta::TypeMeta& type, std::set<std::string>& seen);

void collect_field_type(const meta::FieldType& type, std::set<std::string>& seen) {
  // Follows referenced types and recurses into type arguments, so element types of vectors and
  // optionals are reached too.
  if (type.kind == meta::FieldType::Kind::Ref) collect_paths(type.ref(), seen);
  for (const auto& arg : type.args) collect_field_type(arg, seen);
}

void collect_paths(const meta::TypeMeta& type, std::set<std::string>& seen) {
  // A path already in the set stops the walk, which keeps types that refer to each other from
  // recursing forever.
  if (!seen.insert(type.registered_path()).second) return;
  for (const auto& field : type.fields) collect_field_type(field.type, seen);
}

TEST(CollectionMeta, RegisteringTheCollectionReachesTheWholeModel) {
  std::set<std::string> paths;
  collect_paths(meta::describe<Collection>(), paths);
  // The set holds both records and enums; a new type reached from Collection, or one that can no
  // longer be reached, changes it.
  EXPECT_THAT(paths, UnorderedElementsAreArray(
                         {"lcu::collection::Collection", "lcu::collection::OwnedIcon", "lcu::collection::OwnedSkin",
                          "lcu::collection::Cosmetic", "lcu::collection::Champion", "lcu::model::InventoryItem",
                          "lcu::model::CategoryCount", "lcu::model::ItemCategory", "lcu::model::Game",
                          "lcu::model::OwnershipType", "lcu::pricing::Price", "lcu::pricing::Currency",
                          "lcu::pricing::PriceSource", "lcu::pricing::SpecialKind", "lcu::pricing::SpecialValue",
                          "lcu::pricing::TrovantaValue"}));

  // Declaration places point at the declaring header.
  for (const meta::TypeMeta* type :
       {&meta::describe<Collection>(), &meta::describe<OwnedSkin>(), &meta::describe<OwnedIcon>(),
        &meta::describe<Cosmetic>(), &meta::describe<Champion>()}) {
    EXPECT_EQ(type->place.file, "lcu/collection/collection.hpp");
    EXPECT_GT(type->place.line, 0u);
  }
  // The last OwnedSkin field's doc text must match verbatim, embedded newline included.
  EXPECT_EQ(meta::describe<OwnedSkin>().fields.back().doc,
            "Stufe eines Stufen-Skins oder Classic-Variante, die nicht in `skins.json` steht. "
            "Wird gezeigt,\nzählt aber wie im Client nicht als eigener Skin.");
}

}  // namespace
}  // namespace lcu::collection
