// The upload payload: which items go out and with which dates, the accepted game versions, the
// evidence bounds, the member order of the wire form, and the gzip stream's exact header.
#include "backend/website/snapshot.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <nlohmann/json.hpp>

#include "backend/website/gzip_stream.hpp"
#include "lt_settings.hpp"
#include "testsupport/fake_website.hpp"

namespace lt::backend {
namespace {

using lcu::model::Game;
using lcu::model::InventoryItem;
using lcu::model::ItemCategory;
using lcu::model::OwnershipType;

// Builds a League item whose game follows from its category through game_of. Ownership defaults to
// Owned, and there is no purchase date unless one is given.
InventoryItem item(ItemCategory category, std::int64_t id, OwnershipType ownership = OwnershipType::Owned,
                   std::optional<std::string> date = std::nullopt, std::optional<std::string> type = std::nullopt) {
  // Without a type given, the category's own code, as the client sends it.
  return InventoryItem{category,
                       lcu::model::game_of(category),
                       type.value_or(std::string(lcu::model::item_category_code(category))),
                       id,
                       ownership,
                       std::move(date)};
}

// All cases go through a single build_snapshot_items call, so the tier-copy cases see skins 1001
// and 1002 in the same list. Labels of kept items are matched back by category, id and inventory
// type. Comparing the two label vectors therefore checks both which items survive and that they
// keep their input order.
TEST(SnapshotItems, KeepOnlyWhatTheWebsiteTakes) {
  struct Case {
    const char* what;
    InventoryItem item;
    bool kept;
  };
  // The boundaries: ids from 0 to 2^31-1, and champion ids below 60000. Owned and Loyalty items
  // are kept; Rented and Unknown are not; F2p is kept only for ward skins and emotes. Inventory
  // types run 1 to 64 bytes of upper-case letters, digits and underscores. 60001001 is dropped
  // because Owned skin 1001 is present, while 60001002 stays even though Loyalty skin 1002 is
  // present.
  const Case cases[] = {
      {"an owned skin", item(ItemCategory::ChampionSkin, 1001), true},
      {"a loyalty skin", item(ItemCategory::ChampionSkin, 1002, OwnershipType::Loyalty), true},
      {"a rented skin", item(ItemCategory::ChampionSkin, 1003, OwnershipType::Rented), false},
      {"a skin of unknown ownership", item(ItemCategory::ChampionSkin, 1004, OwnershipType::Unknown), false},
      {"a free skin", item(ItemCategory::ChampionSkin, 1005, OwnershipType::F2p), false},
      {"a free ward skin", item(ItemCategory::WardSkin, 7, OwnershipType::F2p), true},
      {"a free emote", item(ItemCategory::Emote, 8, OwnershipType::F2p), true},
      {"a free champion", item(ItemCategory::Champion, 9, OwnershipType::F2p), false},
      {"an owned chroma", item(ItemCategory::ChampionSkinChroma, 1006), false},
      {"a TFT companion", item(ItemCategory::TftCompanion, 10, OwnershipType::Owned, {}, "COMPANION"), false},
      {"a negative id", item(ItemCategory::SummonerIcon, -1), false},
      {"the largest id", item(ItemCategory::SummonerIcon, 2147483647), true},
      {"an id above 2^31-1", item(ItemCategory::SummonerIcon, 2147483648), false},
      {"a champion id of 60000", item(ItemCategory::Champion, 60000), false},
      {"a champion id of 59999", item(ItemCategory::Champion, 59999), true},
      {"the tier copy of an owned skin", item(ItemCategory::ChampionSkin, 60001001), false},
      {"a tier id with no owned skin", item(ItemCategory::ChampionSkin, 60009999), true},
      {"the tier copy of a loyalty skin", item(ItemCategory::ChampionSkin, 60001002), true},
      {"a lower-case inventory type", item(ItemCategory::Other, 11, OwnershipType::Owned, {}, "champion_skin"), false},
      {"an empty inventory type", item(ItemCategory::Other, 12, OwnershipType::Owned, {}, ""), false},
      {"an inventory type of 64 bytes", item(ItemCategory::Other, 13, OwnershipType::Owned, {}, std::string(64, 'A')),
       true},
      {"an inventory type of 65 bytes", item(ItemCategory::Other, 14, OwnershipType::Owned, {}, std::string(65, 'A')),
       false},
      {"digits and underscores", item(ItemCategory::Other, 15, OwnershipType::Owned, {}, "TFT_2_X"), true},
  };
  std::vector<InventoryItem> all;
  for (const Case& c : cases) all.push_back(c.item);
  // None of these items carries a date, so the capture time has no effect on which ones are kept.
  const auto kept = build_snapshot_items(all, "2025-03-01T18:04:05Z");
  std::vector<std::string> expected;
  for (const Case& c : cases)
    if (c.kept) expected.push_back(c.what);
  std::vector<std::string> got;
  for (const SnapshotItem& s : kept) {
    for (const Case& c : cases)
      if (c.item.category == s.category && c.item.item_id == s.item_id && c.item.inventory_type == s.inventory_type)
        got.push_back(c.what);
    // Every kept item must be a League item, whatever its category.
    EXPECT_EQ(s.game, Game::Lol);
  }
  EXPECT_EQ(got, expected);
}

// Rented 5 is dropped and does not reserve the key. Owned 5 with its 2021 date is therefore the
// first kept ward skin, and the Loyalty copy after it is left out. The emote shares id 5 but has
// another category, so it counts separately.
TEST(SnapshotItems, TheFirstKeptItemOfACategoryAndIdWins) {
  const std::vector<InventoryItem> items = {
      item(ItemCategory::WardSkin, 5, OwnershipType::Rented, "2020-01-01T00:00:00Z"),  // left out: blocks nothing
      item(ItemCategory::WardSkin, 5, OwnershipType::Owned, "2021-01-01T00:00:00Z"),
      item(ItemCategory::WardSkin, 5, OwnershipType::Loyalty, "2022-01-01T00:00:00Z"),
      item(ItemCategory::Emote, 5, OwnershipType::Owned),  // another category: kept
  };
  const auto kept = build_snapshot_items(items, "2025-03-01T18:04:05Z");
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].ownership_type, OwnershipType::Owned);
  EXPECT_EQ(kept[0].purchase_date, "2021-01-01T00:00:00Z");
  EXPECT_EQ(kept[1].category, ItemCategory::Emote);
}

// A date survives only in the exact 20-byte form, with digits where digits belong. It must also be
// no earlier than 2009-01-01T00:00:00Z and no later than captured_at, compared as strings. Against
// "…18:04:05.25Z", the date "…18:04:05Z" matches through "05", and then 'Z' outranks '.', so it
// counts as later and is dropped. "…18:04:04Z" is lower at the last seconds digit and stays.
TEST(SnapshotItems, APurchaseDateSurvivesOnlyInItsExactForm) {
  struct Case {
    std::optional<std::string> date;
    std::string captured_at;
    bool survives;
  };
  const Case cases[] = {
      {"2015-06-01T10:00:00Z", "2025-03-01T18:04:05Z", true},
      {"2015-06-01T10:00:00.000Z", "2025-03-01T18:04:05Z", false},  // 24 bytes
      {"2008-12-31T23:59:59Z", "2025-03-01T18:04:05Z", false},      // before 2009
      {"2009-01-01T00:00:00Z", "2025-03-01T18:04:05Z", true},
      {"2025-03-01T18:04:06Z", "2025-03-01T18:04:05Z", false},  // after the snapshot
      {"2025-03-01T18:04:05Z", "2025-03-01T18:04:05Z", true},
      {"2025-03-01T18:04:05Z", "2025-03-01T18:04:05.25Z", false},  // "Z" sorts after "."
      {"2025-03-01T18:04:04Z", "2025-03-01T18:04:05.25Z", true},
      {"2015-13-45T99:99:99Z", "2025-03-01T18:04:05Z", true},  // only the shape is tested
      {"2015-06-01 10:00:00Z", "2025-03-01T18:04:05Z", false},
      {"2015-06-01T10:00:00+", "2025-03-01T18:04:05Z", false},
      {"2015-0a-01T10:00:00Z", "2025-03-01T18:04:05Z", false},
      {"20150601T100000.000Z", "2025-03-01T18:04:05Z", false},
      {std::nullopt, "2025-03-01T18:04:05Z", false},
  };
  for (const Case& c : cases) {
    const auto kept =
        build_snapshot_items({item(ItemCategory::SummonerIcon, 1, OwnershipType::Owned, c.date)}, c.captured_at);
    // The item itself is always kept; only its purchase date turns into nullopt.
    ASSERT_EQ(kept.size(), 1u) << c.date.value_or("none");
    EXPECT_EQ(kept[0].purchase_date, c.survives ? c.date : std::nullopt)
        << c.date.value_or("none") << " vs " << c.captured_at;
  }
  // check_digit_positions looks only at the characters meant to be digits: an 'x' in the day
  // fails, and the month 13 case above still passes.
  EXPECT_TRUE(check_digit_positions("2015-06-01T10:00:00Z"));
  EXPECT_FALSE(check_digit_positions("2015-06-0xT10:00:00Z"));
}

// Only the leading run of digits and dots counts: "+abc" and " beta" are cut off. That run must
// split into two or three non-empty parts. "V14.23" has an empty run, and "14.23." and "14..3"
// have an empty part.
TEST(GameVersion, TwoOrThreeNonEmptyPartsOfTheLeadingRun) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"14.23.635", "14.23.635"},
      {"14.23.635+abc", "14.23.635"},
      {"14.23", "14.23"},
      {"14.23.635.1234", std::nullopt},
      {"14", std::nullopt},
      {"14..3", std::nullopt},
      {"", std::nullopt},
      {"V14.23", std::nullopt},
      {".14.23", std::nullopt},
      {"14.23.", std::nullopt},
      {"13.24.550.1817", std::nullopt},
      {"1.2 beta", "1.2"},
  };
  for (const auto& [text, version] : cases) EXPECT_EQ(normalize_game_version(text), version) << text;
}

TEST(SnapshotEvidence, OneTo200000Bytes) {
  // 200000 bytes is the upper bound, inclusive; one more byte, and an empty string, give nullopt
  // just like an absent value.
  EXPECT_EQ(snapshot_evidence(std::string(200000, 'e')), std::string(200000, 'e'));
  EXPECT_EQ(snapshot_evidence(std::string(200001, 'e')), std::nullopt);
  EXPECT_EQ(snapshot_evidence(std::string()), std::nullopt);
  EXPECT_EQ(snapshot_evidence(std::nullopt), std::nullopt);
  // Bytes, not characters: 100000 two-byte characters are 200000 bytes.
  std::string umlauts;
  for (int i = 0; i < 100000; ++i) umlauts += "ü";
  EXPECT_TRUE(snapshot_evidence(umlauts));
  // The umlauts string is 200000 bytes, so one more "x" makes 200001 and goes over.
  EXPECT_FALSE(snapshot_evidence(umlauts + "x"));
}

// Members always come out in one fixed order. The optional account members and evidence are left
// out when absent, while an item's missing purchaseDate is written as null. capturedAt is copied
// as given, fraction included.
TEST(UploadSnapshotText, MembersInDeclaredOrderOptionalOnesLeftOut) {
  UploadSnapshot s;
  s.nonce = "n-1";
  s.captured_at = "2025-03-01T18:04:05.25Z";
  s.account = lcu::PlayerIdentity{"p-1", "Trovador", "BR1", "BR", std::nullopt, std::nullopt};
  s.game_version = "14.23";
  s.items = {SnapshotItem{Game::Lol, ItemCategory::ChampionSkin, "CHAMPION_SKIN", 1001, OwnershipType::Owned,
                          "2015-06-01T10:00:00Z"},
             SnapshotItem{Game::Lol, ItemCategory::WardSkin, "WARD_SKIN", 7, OwnershipType::F2p, std::nullopt}};
  EXPECT_EQ(serialize_upload_snapshot(s),
            R"({"schemaVersion":1,"nonce":"n-1","capturedAt":"2025-03-01T18:04:05.25Z",)"
            R"("client":{"name":"lol-trovanta-desktop","version":")" LT_APP_VERSION R"(","os":"windows"},)"
            R"("account":{"puuid":"p-1","gameName":"Trovador","tagLine":"BR1","region":"BR"},"gameVersion":"14.23",)"
            R"("items":[{"game":"LOL","category":"CHAMPION_SKIN","inventoryType":"CHAMPION_SKIN","itemId":1001,)"
            R"("ownershipType":"OWNED","purchaseDate":"2015-06-01T10:00:00Z"},{"game":"LOL","category":"WARD_SKIN",)"
            R"("inventoryType":"WARD_SKIN","itemId":7,"ownershipType":"F2P","purchaseDate":null}]})");
  s.account.summoner_level = 187;
  // A profile icon of 0 is still written: presence, not value, decides whether the member appears.
  s.account.profile_icon_id = 0;
  s.items.clear();
  // The embedded quote must come out escaped as \", and the evidence sits under
  // riotSignedInventory. With no items, "items":[] is still written.
  s.evidence = "sig\"ned";
  EXPECT_EQ(serialize_upload_snapshot(s),
            R"({"schemaVersion":1,"nonce":"n-1","capturedAt":"2025-03-01T18:04:05.25Z",)"
            R"("client":{"name":"lol-trovanta-desktop","version":")" LT_APP_VERSION R"(","os":"windows"},)"
            R"("account":{"puuid":"p-1","gameName":"Trovador","tagLine":"BR1","region":"BR","summonerLevel":187,)"
            R"("profileIconId":0},"gameVersion":"14.23","items":[],"evidence":{"riotSignedInventory":"sig\"ned"}})");
}

TEST(GzipStream, FixedHeaderLevelSixAndTheStandardTrailer) {
  // Covers empty text, a short JSON text and a 300000-byte text, which forces more than one
  // deflate block.
  for (const std::string& text : {std::string(), std::string("{\"a\":1}"), std::string(300000, 'x')}) {
    const auto gz = gzip_stream(text);
    ASSERT_TRUE(gz);
    // 18 bytes is the fixed 10-byte header plus the 8-byte trailer; even empty text needs both.
    ASSERT_GE(gz->size(), 18u);
    EXPECT_EQ(gz->substr(0, 10), std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10));
    // The deflate data is zlib's raw deflate of the text at level 6.
    z_stream z{};
    // Negative window bits ask zlib for raw deflate with no zlib header or checksum. The result
    // must match gzip_stream's middle bytes exactly.
    ASSERT_EQ(deflateInit2(&z, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound sizes the buffer so that a single Z_FINISH call fits the whole output and must
    // return Z_STREAM_END.
    std::string raw(deflateBound(&z, static_cast<uLong>(text.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(raw.data());
    z.avail_out = static_cast<uInt>(raw.size());
    ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    raw.resize(raw.size() - z.avail_out);
    deflateEnd(&z);
    // The deflate data lies between the 10 header bytes and the 8 trailer bytes.
    EXPECT_EQ(gz->substr(10, gz->size() - 18), raw);
    // CRC-32 and size, little-endian.
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size()));
    std::string trailer;
    for (int i = 0; i < 4; ++i) trailer += static_cast<char>((crc >> (8 * i)) & 0xff);
    // The size is stored modulo 2^32 with the low byte first: 300000 is 0x000493E0, so the bytes
    // are E0 93 04 00.
    for (int i = 0; i < 4; ++i) trailer += static_cast<char>((text.size() >> (8 * i)) & 0xff);
    EXPECT_EQ(gz->substr(gz->size() - 8), trailer);
    // A full round trip through the test support's gunzip must give back the text.
    EXPECT_EQ(testsupport::gunzip(*gz), text);
  }
}

}  // namespace
}  // namespace lt::backend
