// The collection fetch against the loopback fake League client serving the typical account:
// the request order, the extras path, the inventory fallback and every failing request.
#include "lcu/collection/collection_fetch.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "lcu/collection/cosmetics.hpp"
#include "lcu/collection/inventory.hpp"
#include "lcu/connection/client.hpp"
#include "testsupport/fake_league_client.hpp"
#include "testsupport/test_accounts.hpp"

namespace lcu::collection {
namespace {

using model::ItemCategory;
using testsupport::FakeLeagueClient;
using namespace std::chrono_literals;
namespace reply = testsupport::reply;

// The exact champion-inventory path the fetch is expected to request for the typical account. Both
// the request-order list and the part cases compare against it, so a change in how the fetch
// builds this path shows up in both.
const std::string kAssets = "/lol-game-data/assets/v1/";
const std::string kChampionInventory = "/lol-champions/v1/inventories/2847561/champions";

// Builds the per-type fallback paths, one for each INVENTORY_TYPES entry and in table order. Tests
// compare the requests that follow the bulk request against this list element by element, so order
// matters as much as content.
std::vector<std::string> v2_targets() {
  std::vector<std::string> out;
  for (const auto type : INVENTORY_TYPES) out.push_back("/lol-inventory/v2/inventory/" + std::string(type));
  return out;
}

// Everything after the inventory, in request order.
std::vector<std::string> after_inventory(bool with_champion_inventory) {
  // skins.json always comes straight after the inventory. When with_champion_inventory is set, the
  // summoner and champion-inventory requests sit between it and the game version. Then come the
  // four fixed requests, every GAME_DATA_FILES file and every CATALOG_TYPES entry, each in table
  // order.
  std::vector<std::string> out = {kAssets + "skins.json"};
  if (with_champion_inventory) {
    out.push_back("/lol-summoner/v1/current-summoner");
    out.push_back(kChampionInventory);
  }
  out.insert(out.end(), {"/lol-patch/v1/game-version", "/riotclient/region-locale", kAssets + "summoner-icons.json",
                         kAssets + "champion-summary.json"});
  for (const auto& f : GAME_DATA_FILES) out.push_back(kAssets + std::string(f.file));
  for (const auto& c : CATALOG_TYPES) out.push_back("/lol-catalog/v1/items/" + std::string(c.type));
  return out;
}

// Serialises a whole collection so that two fetches can be compared with one string equality,
// covering every member at once.
std::string to_json(const Collection& c) {
  std::string out;
  write_collection(c, out);
  return out;
}

// Each test gets a fresh fake serving the typical account and a client pointed at it. server is
// declared before client, so it is constructed first and client_for_fake can use it.
class CollectionFetch : public ::testing::Test {
 protected:
  FakeLeagueClient server{testsupport::account_options("typical")};
  LcuClient client = testsupport::client_for_fake(server);

  // Clearing the recorded requests first means request_targets afterwards lists only this fetch. A
  // failure throws because gtest's ASSERT macros only work in functions returning void. Only the
  // collection part is kept; champion_items is dropped.
  Collection fetch_ok() {
    server.clear_requests();
    auto c = fetch_collection(client);
    if (!c) throw std::runtime_error("fetch failed");
    return std::move(c->collection);
  }
};

// Checks one type exactly but only the start and end of the full list, so types in the middle of
// INVENTORY_TYPES can change without touching this test.
TEST_F(CollectionFetch, BulkTypesQuery) {
  const std::string_view one[] = {"CHAMPION_SKIN"};
  EXPECT_EQ(build_inventory_types_query(one), "%5B%22CHAMPION_SKIN%22%5D");
  const std::string all = build_inventory_types_query(INVENTORY_TYPES);
  EXPECT_TRUE(all.starts_with("%5B%22CHAMPION%22%2C%22CHAMPION_SKIN%22%2C"));
  EXPECT_TRUE(all.ends_with("%22EVENT_PASS%22%2C%22BUNDLES%22%5D"));
}

// The typical account's inventory holds a skin its skin table lacks, so the expected order
// includes the summoner and champion-inventory requests. Skin 103085 must then carry its real name
// from the champion inventory and be flagged as an extra, owned and Transcendent.
TEST_F(CollectionFetch, RequestsInOrderWithChampionInventoryForUnexplainedSkins) {
  const Collection c = fetch_ok();
  std::vector<std::string> expected = {inventory_bulk_path()};
  const auto rest = after_inventory(true);
  expected.insert(expected.end(), rest.begin(), rest.end());
  EXPECT_EQ(server.request_targets(), expected);
  // The skin only the champion inventory knows got its name from there, an extra.
  const auto risen =
      std::find_if(c.skins.begin(), c.skins.end(), [](const OwnedSkin& s) { return s.skin_id == 103085; });
  ASSERT_NE(risen, c.skins.end());
  EXPECT_EQ(risen->name, "Risen Legend Ahri");
  EXPECT_TRUE(risen->extra);
  EXPECT_TRUE(risen->owned);
  EXPECT_EQ(risen->special, pricing::SpecialKind::Transcendent);
}

TEST_F(CollectionFetch, NoChampionInventoryWhenTheSkinTableExplainsEverything) {
  // Replaces the inventory with three owned skins that the skin table explains, so the expected
  // order leaves out the summoner and champion-inventory requests.
  server.set_reply(inventory_bulk_path(), reply::Answer{200, R"([
      {"inventoryType":"CHAMPION_SKIN","itemId":1001,"ownershipType":"OWNED"},
      {"inventoryType":"CHAMPION_SKIN","itemId":1000,"ownershipType":"OWNED"},
      {"inventoryType":"CHAMPION_SKIN","itemId":147002,"ownershipType":"OWNED"}])"});
  fetch_ok();
  std::vector<std::string> expected = {inventory_bulk_path()};
  const auto rest = after_inventory(false);
  expected.insert(expected.end(), rest.begin(), rest.end());
  EXPECT_EQ(server.request_targets(), expected);
}

TEST_F(CollectionFetch, FallsBackToOneRequestPerTypeWithTheSameResult) {
  // The baseline comes from the normal bulk answer; each unusable reply below must give
  // byte-identical JSON through the per-type path.
  const std::string baseline = to_json(fetch_ok());
  // A large answer (read in pieces) that is broken in its middle is as unusable as a small one.
  std::string large_broken = "[";
  // 8000 entries of roughly 270 bytes each make a body of about 2 MB. Entry 4000 is cut short, so
  // the damage lies well inside the body and not at its start.
  for (int i = 0; i < 8000; ++i) {
    large_broken += (i ? "," : "");
    large_broken += i == 4000 ? R"({"itemId": })"
                              : R"({"inventoryType":"CHAMPION","itemId":1,"ownershipType":"OWNED","uuid":")" +
                                    std::string(200, 'x') + "\"}";
  }
  large_broken += "]";
  // Five kinds of unusable bulk answer: an HTTP error, an empty array, an object instead of an
  // array, a body the reader refuses, and the large broken one.
  const testsupport::Reply unusable[] = {reply::Answer{404, "{}"}, reply::Answer{200, "[]"},
                                         reply::Answer{200, R"({"a":1,"b":{"c":[]}})"}, testsupport::malformed_body(),
                                         reply::Answer{200, large_broken}};
  for (const auto& r : unusable) {
    SCOPED_TRACE(r.index());
    // Drops the previous iteration's override so that only this iteration's reply is in force.
    server.clear_replies();
    server.set_reply(inventory_bulk_path(), r);
    const Collection c = fetch_ok();
    const auto targets = server.request_targets();
    const auto v2 = v2_targets();
    // Guards the iterator arithmetic on the next lines. Without it, a short request list would
    // slice past the end.
    ASSERT_GE(targets.size(), 1 + v2.size());
    EXPECT_EQ(targets.front(), inventory_bulk_path());
    EXPECT_EQ(std::vector<std::string>(targets.begin() + 1, targets.begin() + 1 + v2.size()), v2);
    EXPECT_EQ(to_json(c), baseline);
  }
}

// Beside the collection, the inventory's Champion items of every ownership, in inventory order,
// however the inventory was read: the collection's JSON form has no place for their dates.
TEST_F(CollectionFetch, HandsTheInventorysChampionItemsBesideTheCollection) {
  // The expected champion items are read straight from the account's stored inventory document,
  // independent of the fetch.
  auto inventory = model::normalize_inventory_text(
      testsupport::account_document_text(testsupport::account_folder("typical"), inventory_bulk_path()));
  ASSERT_TRUE(inventory);
  std::vector<model::InventoryItem> expected;
  std::copy_if(inventory->begin(), inventory->end(), std::back_inserter(expected),
               [](const model::InventoryItem& item) { return item.category == ItemCategory::Champion; });
  // These two checks make sure the account data really contains non-owned and dated Champion
  // items, so the equality below can't pass without exercising them.
  ASSERT_TRUE(std::any_of(expected.begin(), expected.end(), [](const model::InventoryItem& item) {
    return item.ownership_type != model::OwnershipType::Owned;
  }));
  ASSERT_TRUE(std::any_of(expected.begin(), expected.end(),
                          [](const model::InventoryItem& item) { return item.purchase_date.has_value(); }));
  // First the bulk request, then a 404 on it to force one request per type. Both must hand over
  // the same items.
  for (const bool per_type : {false, true}) {
    SCOPED_TRACE(per_type ? "one request per type" : "the bulk request");
    server.clear_replies();
    if (per_type) server.set_reply(inventory_bulk_path(), reply::Answer{404, "{}"});
    auto fetched = fetch_collection(client);
    ASSERT_TRUE(fetched);
    EXPECT_EQ(fetched->champion_items, expected);
  }
}

TEST_F(CollectionFetch, FallbackSkipsAFailingType) {
  // The baseline is fetched with the default replies, which go through the bulk path.
  const Collection baseline = fetch_ok();
  // A 500 on the bulk request forces the per-type fallback. The failing EMOTE type then leaves no
  // owned emote, while skins and champions stay as in the baseline.
  server.set_reply(inventory_bulk_path(), reply::Answer{500, ""});
  server.set_reply("/lol-inventory/v2/inventory/EMOTE", reply::Answer{500, "oops"});
  const Collection c = fetch_ok();
  auto emotes = [](const Collection& x) {
    return std::count_if(x.cosmetics.begin(), x.cosmetics.end(),
                         [](const Cosmetic& e) { return e.category == ItemCategory::Emote && e.owned; });
  };
  EXPECT_GT(emotes(baseline), 0);
  EXPECT_EQ(emotes(c), 0);
  EXPECT_EQ(c.skins, baseline.skins);
  EXPECT_EQ(c.champions, baseline.champions);
}

TEST_F(CollectionFetch, InventoryThatNeverAnswersFailsTheFetch) {
  // Each case scripts the inventory requests and says whether the fetch must fail. Only an
  // inventory with no usable answer fails. An empty list, whether from the bulk request or from a
  // single fallback, counts as an empty inventory and the fetch goes on.
  struct Case {
    const char* what;
    std::function<void(FakeLeagueClient&)> script;
    bool fails;
  };
  const Case cases[] = {
      {"every request 404",
       [](FakeLeagueClient& s) {
         s.set_reply("/lol-inventory/v1/inventory", reply::Answer{404, ""});
         for (const auto& t : v2_targets()) s.set_reply(t, reply::Answer{404, ""});
       },
       true},
      {"every connection dropped",
       [](FakeLeagueClient& s) {
         s.set_reply("/lol-inventory/v1/inventory", reply::Close{});
         for (const auto& t : v2_targets()) s.set_reply(t, reply::Close{});
       },
       true},
      {"bulk answers empty, fallbacks fail: an empty inventory",
       [](FakeLeagueClient& s) {
         s.set_reply("/lol-inventory/v1/inventory", reply::Answer{200, "[]"});
         for (const auto& t : v2_targets()) s.set_reply(t, reply::Answer{503, ""});
       },
       false},
      {"one fallback answers empty: an empty inventory",
       [](FakeLeagueClient& s) {
         s.set_reply("/lol-inventory/v1/inventory", reply::Answer{404, ""});
         for (const auto& t : v2_targets()) s.set_reply(t, reply::Answer{404, ""});
         s.set_reply("/lol-inventory/v2/inventory/BUNDLES", reply::Answer{200, "[]"});
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Both lists are cleared so that each case starts from the default replies and counts only its
    // own requests.
    server.clear_replies();
    server.clear_requests();
    c.script(server);
    auto result = fetch_collection(client);
    // Compares the presence of a result with the case's expected outcome. This ASSERT stops the
    // case before result is dereferenced below.
    ASSERT_EQ(!result, c.fails);
    if (c.fails) {
      // Nothing after the inventory is asked for.
      EXPECT_EQ(server.request_targets().size(), 20u);
    } else {
      // An empty inventory owns nothing, so there are no items and no RP value. The skin list
      // still comes from the catalog data.
      EXPECT_TRUE(result->collection.items.empty());
      EXPECT_EQ(result->collection.value.rp_total, 0u);
      EXPECT_FALSE(result->collection.skins.empty());  // the catalog part still lists every skin
    }
  }
}

// What a failing request empties, and nothing else.
struct PartCase {
  // The request path made to fail.
  std::string target;
  // True when the collection lacks what that request supplies. It must be false on the baseline
  // and true after the failure.
  std::function<bool(const Collection&)> emptied;
};

// True when no cosmetic of the category carries a price, which is what a missing catalog request
// leaves behind.
bool category_unpriced(const Collection& c, ItemCategory cat) {
  return std::none_of(c.cosmetics.begin(), c.cosmetics.end(),
                      [&](const Cosmetic& x) { return x.category == cat && x.price; });
}

// One case per request after the inventory. Without skins.json every remaining skin is an extra.
// Without the summoner or champion inventory, skin 103085 keeps the placeholder name "Skin
// 103085". Without summoner-icons.json every icon is owned with a placeholder title. Without the
// skin catalog, prices are only estimates or absent.
std::vector<PartCase> part_cases() {
  std::vector<PartCase> out = {
      {kAssets + "skins.json",
       [](const Collection& c) {
         return std::all_of(c.skins.begin(), c.skins.end(), [](const OwnedSkin& s) { return s.extra; });
       }},
      {"/lol-summoner/v1/current-summoner",
       [](const Collection& c) {
         return std::any_of(c.skins.begin(), c.skins.end(), [](const OwnedSkin& s) { return s.name == "Skin 103085"; });
       }},
      {kChampionInventory,
       [](const Collection& c) {
         return std::any_of(c.skins.begin(), c.skins.end(), [](const OwnedSkin& s) { return s.name == "Skin 103085"; });
       }},
      {"/lol-patch/v1/game-version", [](const Collection& c) { return !c.game_version; }},
      {"/riotclient/region-locale", [](const Collection& c) { return !c.client_locale; }},
      {kAssets + "summoner-icons.json",
       [](const Collection& c) {
         return std::all_of(c.icons.begin(), c.icons.end(), [](const OwnedIcon& i) {
           return i.owned && i.title == "Icon " + std::to_string(i.icon_id);
         });
       }},
      {kAssets + "champion-summary.json", [](const Collection& c) { return c.champions.empty(); }},
      {"/lol-catalog/v1/items/CHAMPION_SKIN",
       [](const Collection& c) {
         return std::all_of(c.skins.begin(), c.skins.end(), [](const OwnedSkin& s) {
           return !s.price || s.price->source == pricing::PriceSource::Estimate;
         });
       }},
      {"/lol-catalog/v1/items/SUMMONER_ICON",
       [](const Collection& c) {
         return std::none_of(c.icons.begin(), c.icons.end(), [](const OwnedIcon& i) { return i.price; });
       }},
  };
  // Without its game-data file, a category's cosmetics are only the owned ones, each named "#"
  // plus its id. For example, an item with id 12 would be named "#12".
  for (const auto& f : GAME_DATA_FILES) {
    const auto cat = f.category;
    // cat is captured by value because the predicate outlives this loop iteration.
    out.push_back({kAssets + std::string(f.file), [cat](const Collection& c) {
                     return std::all_of(c.cosmetics.begin(), c.cosmetics.end(), [&](const Cosmetic& x) {
                       return x.category != cat || (x.owned && x.name == "#" + std::to_string(x.item_id));
                     });
                   }});
  }
  for (const auto& row : CATALOG_TYPES) {
    // Skins and icons already have their own checks above; every other catalog reduces to "no
    // price in its category".
    if (row.category == ItemCategory::ChampionSkin || row.category == ItemCategory::SummonerIcon) continue;
    const auto cat = row.category;
    out.push_back({"/lol-catalog/v1/items/" + std::string(row.type),
                   [cat](const Collection& c) { return category_unpriced(c, cat); }});
  }
  return out;
}

void expect_only_part_emptied(const Collection& baseline, const Collection& c, const PartCase& p) {
  // If the baseline already lacked the part, the emptied check after the failure would prove
  // nothing.
  EXPECT_FALSE(p.emptied(baseline)) << "the baseline already lacks the part";
  EXPECT_TRUE(p.emptied(c));
  // The other parts are still there.
  EXPECT_EQ(c.items, baseline.items);
  // The game version, champions and icons are compared unless the failing request is the one that
  // supplies them. Icons come from two requests, so either one excuses the difference.
  if (p.target != "/lol-patch/v1/game-version") {
    EXPECT_EQ(c.game_version, baseline.game_version);
  }
  if (p.target != kAssets + "champion-summary.json") {
    EXPECT_EQ(c.champions, baseline.champions);
  }
  if (p.target != kAssets + "summoner-icons.json" && p.target != "/lol-catalog/v1/items/SUMMONER_ICON") {
    EXPECT_EQ(c.icons, baseline.icons);
  }
}

// One case per request of the fetch (a CTest case each, so that no single case runs for minutes
// under the sanitizers): its failure empties its part and nothing else.
class FailingRequest : public CollectionFetch, public ::testing::WithParamInterface<std::string> {};

// The parameter list for the suite, taken from part_cases in its order, so each request gets its
// own test.
std::vector<std::string> part_targets() {
  std::vector<std::string> out;
  for (const auto& p : part_cases()) out.push_back(p.target);
  return out;
}

TEST_P(FailingRequest, OnlyEmptiesItsPart) {
  const auto all = part_cases();
  // part_cases is rebuilt per test and the case is looked up by its target, because the parameter
  // is only the path string.
  const auto p = std::find_if(all.begin(), all.end(), [&](const PartCase& x) { return x.target == GetParam(); });
  ASSERT_NE(p, all.end());
  // The baseline is fetched before any override is set, so it reflects the account's normal
  // answers.
  const Collection baseline = fetch_ok();
  // A body the reader refuses is tried once per way of reading an answer: text reader, JSON
  // value, typed record, and the readers that run off the requesting thread.
  const std::set<std::string> malformed_too = {kAssets + "skins.json",       "/lol-summoner/v1/current-summoner",
                                               "/lol-patch/v1/game-version", kAssets + "summoner-icons.json",
                                               kAssets + "regalia.json",     "/lol-catalog/v1/items/EMOTE"};
  // Every target gets a 404. A body the reader refuses is added only for the targets listed in
  // malformed_too.
  std::vector<std::pair<const char*, testsupport::Reply>> failures = {{"404", reply::Answer{404, "{}"}}};
  if (malformed_too.count(p->target)) failures.push_back({"malformed body", testsupport::malformed_body()});
  for (const auto& [kind, r] : failures) {
    SCOPED_TRACE(p->target + " " + kind);
    server.clear_replies();
    server.set_reply(p->target, r);
    const Collection c = fetch_ok();
    expect_only_part_emptied(baseline, c, *p);
    // The failed request is not repeated.
    const auto targets = server.request_targets();
    // Exactly one request to the failed target means the fetch did not retry it.
    EXPECT_EQ(std::count(targets.begin(), targets.end(), p->target), 1);
  }
}

// The case's name: the request's path without its first '/', every other character but letters
// and digits made '_'.
std::string target_case_name(const ::testing::TestParamInfo<std::string>& info) {
  // Dropping the leading '/' and replacing everything else that isn't alphanumeric turns
  // "/lol-patch/v1/game-version" into "lol_patch_v1_game_version". The cast to unsigned char keeps
  // std::isalnum defined for bytes above 127.
  std::string name = info.param.substr(1);
  std::replace_if(
      name.begin(), name.end(), [](unsigned char ch) { return !std::isalnum(ch); }, '_');
  return name;
}

// Instantiates one FailingRequest test per request target, each named by target_case_name.
INSTANTIATE_TEST_SUITE_P(EachRequest, FailingRequest, ::testing::ValuesIn(part_targets()), target_case_name);

// A request whose answer never comes fails once the client's total time-out has passed, and the
// fetch goes on without that part. Every other answer of the account must come within the same
// time-out, so it is far beyond what any of them takes, even under the sanitizers on a loaded
// machine; only the held answer ever meets it.
TEST(CollectionFetchTimeout, ATimedOutRequestOnlyEmptiesItsPart) {
  FakeLeagueClient server{testsupport::account_options("typical")};
  // The baseline uses the default client options, so only the later client carries the 30-second
  // time-out.
  auto baseline = fetch_collection(testsupport::client_for_fake(server));
  ASSERT_TRUE(baseline);
  LcuClientOptions options = testsupport::test_client_options();
  options.total_timeout = 30s;
  const LcuClient client = testsupport::client_for_fake(server, options);
  // Held for an hour, which is far beyond the 30-second time-out, so only the time-out can end
  // this request.
  const reply::Slow never{1h, 200, "[]"};  // held until the fake stops
  const auto all = part_cases();
  // One game-data request and one catalog request are held in turn; each must leave every other
  // part as in the baseline.
  for (const std::string& target : std::vector<std::string>{kAssets + "skins.json", "/lol-catalog/v1/items/EMOTE"}) {
    SCOPED_TRACE(target);
    const auto p = std::find_if(all.begin(), all.end(), [&](const PartCase& x) { return x.target == target; });
    ASSERT_NE(p, all.end());
    server.clear_replies();
    server.set_reply(target, never);
    auto c = fetch_collection(client);
    ASSERT_TRUE(c);
    expect_only_part_emptied(baseline->collection, c->collection, *p);
  }
  // A timed-out bulk inventory falls back to the per-type requests.
  server.clear_replies();
  // Holding the bulk inventory must trigger the per-type fallback and yield the baseline's items.
  server.set_reply(inventory_bulk_path(), never);
  auto c = fetch_collection(client);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->collection.items, baseline->collection.items);
}

}  // namespace
}  // namespace lcu::collection
