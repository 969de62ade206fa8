// The dump's endpoint table, its quick filter, the placeholders, and the endpoint task against
// the loopback fake League client: any status is an answer, a transport failure an error, and
// never more than four requests at once.
#include "lcu/dump/endpoints.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "lcu/util/ui_language.hpp"
#include "testsupport/fake_league_client.hpp"

namespace lcu::dump {
namespace {

using namespace std::chrono_literals;
using testsupport::FakeLeagueClient;
namespace reply = testsupport::reply;

// The full table in its expected order: 25 fixed rows, 9 game-data files, 19 inventory types, the
// bulk row, 2 signed rows and 9 catalog types, which makes 65.
const std::vector<std::string> kAllIds = {"meta.game-version",
                                          "meta.region-locale",
                                          "meta.gameflow-phase",
                                          "account.login-session",
                                          "account.current-summoner",
                                          "account.chat-me",
                                          "account.ranked-stats",
                                          "account.honor",
                                          "account.regalia",
                                          "account.wallet",
                                          "progress.champion-mastery",
                                          "progress.mastery-score",
                                          "progress.challenges-summary",
                                          "progress.eternals",
                                          "collection.owned-champions-minimal",
                                          "collection.skins-minimal",
                                          "collection.ward-skins",
                                          "collection.tft-companions",
                                          "collection.tft-map-skins",
                                          "collection.tft-damage-skins",
                                          "loot.player-loot",
                                          "loot.player-loot-map",
                                          "collection.champions-full",
                                          "gamedata.skins",
                                          "gamedata.summoner-icons",
                                          "gamedata.summoner-emotes",
                                          "gamedata.ward-skins",
                                          "gamedata.companions",
                                          "gamedata.tftdamageskins",
                                          "gamedata.tftmapskins",
                                          "gamedata.champion-summary",
                                          "gamedata.nexusfinishers",
                                          "gamedata.skinborders",
                                          "gamedata.achievementtitles",
                                          "inventory.champion",
                                          "inventory.champion_skin",
                                          "inventory.ward_skin",
                                          "inventory.summoner_icon",
                                          "inventory.emote",
                                          "inventory.regalia_banner",
                                          "inventory.regalia_crest",
                                          "inventory.statstone",
                                          "inventory.skin_augment",
                                          "inventory.nexus_finisher",
                                          "inventory.skin_border",
                                          "inventory.achievement_title",
                                          "inventory.companion",
                                          "inventory.tft_map_skin",
                                          "inventory.tft_damage_skin",
                                          "inventory.tft_zoom_skin",
                                          "inventory.tft_playbook",
                                          "inventory.event_pass",
                                          "inventory.bundles",
                                          "inventory.v1-all",
                                          "inventory.signed",
                                          "inventory.signed-simple",
                                          "catalog.champion",
                                          "catalog.champion_skin",
                                          "catalog.ward_skin",
                                          "catalog.summoner_icon",
                                          "catalog.emote",
                                          "catalog.companion",
                                          "catalog.tft_map_skin",
                                          "catalog.tft_damage_skin",
                                          "catalog.bundles"};

// Exactly the rows built with heavy set: the two fixed ones and the two heavy catalog types.
const std::vector<std::string> kHeavy = {"collection.champions-full", "gamedata.skins", "catalog.champion_skin",
                                         "catalog.summoner_icon"};

std::vector<std::string> ids_of(const std::vector<DumpEndpoint>& rows) {
  std::vector<std::string> ids;
  for (const auto& row : rows) ids.push_back(row.id);
  return ids;
}

// emplace keeps the first row for an id; duplicate ids are caught instead by the full id
// comparison in the table test.
std::map<std::string, DumpEndpoint> by_id(const std::vector<DumpEndpoint>& rows) {
  std::map<std::string, DumpEndpoint> map;
  for (const auto& row : rows) map.emplace(row.id, row);
  return map;
}

TEST(DumpEndpoints, TheTableInOrderWithItsGroupsAndHeavyRows) {
  const auto rows = build_dump_endpoints(false);
  ASSERT_EQ(ids_of(rows), kAllIds);
  for (const auto& row : rows) {
    // The prefix runs up to the first dot, so "gamedata.skins" gives "gamedata". Game-data rows
    // belong to the Meta group, so that prefix is mapped to "meta".
    const std::string prefix = row.id.substr(0, row.id.find('.'));
    const std::string group = prefix == "gamedata" ? "meta" : prefix;
    // wire_code gives the lowercased enum name, the same text as the id prefix of every other
    // group.
    EXPECT_EQ(json::wire_code(row.group), group) << row.id;
    EXPECT_EQ(row.heavy, std::find(kHeavy.begin(), kHeavy.end(), row.id) != kHeavy.end()) << row.id;
    EXPECT_TRUE(row.path.starts_with("/")) << row.id;
  }
  const auto rows_by_id = by_id(rows);
  // Spot checks: both encoded queries, unresolved placeholders kept in the row, and one row from
  // each generated family.
  const std::map<std::string, std::string> paths = {
      {"account.wallet",
       "/lol-inventory/v1/wallet?currencyTypes=%5B%22RP%22%2C%22lol_blue_essence%22%2C%22lol_orange_essence%22%2C%22"
       "lol_mythic_essence%22%5D"},
      {"collection.skins-minimal", "/lol-champions/v1/inventories/{summonerId}/skins-minimal"},
      {"collection.champions-full", "/lol-champions/v1/inventories/{summonerId}/champions"},
      {"gamedata.achievementtitles", "/lol-game-data/assets/v1/achievementtitles.json"},
      {"inventory.champion_skin", "/lol-inventory/v2/inventory/CHAMPION_SKIN"},
      {"inventory.bundles", "/lol-inventory/v2/inventory/BUNDLES"},
      {"inventory.v1-all",
       "/lol-inventory/v1/inventory?inventoryTypes=%5B%22CHAMPION%22%2C%22CHAMPION_SKIN%22%2C%22WARD_SKIN%22%2C%22"
       "SUMMONER_ICON%22%2C%22EMOTE%22%2C%22REGALIA_BANNER%22%2C%22REGALIA_CREST%22%2C%22STATSTONE%22%2C%22"
       "SKIN_AUGMENT%22%2C%22NEXUS_FINISHER%22%2C%22SKIN_BORDER%22%2C%22ACHIEVEMENT_TITLE%22%2C%22COMPANION%22%2C%22"
       "TFT_MAP_SKIN%22%2C%22TFT_DAMAGE_SKIN%22%2C%22TFT_ZOOM_SKIN%22%2C%22TFT_PLAYBOOK%22%2C%22EVENT_PASS%22%2C%22"
       "BUNDLES%22%5D"},
      {"inventory.signed", "/lol-inventory/v1/signedInventory?inventoryTypes=%5B%22CHAMPION_SKIN%22%5D"},
      {"inventory.signed-simple", "/lol-inventory/v1/signedInventory/simple?inventoryTypes=%5B%22CHAMPION_SKIN%22%5D"},
      {"catalog.tft_damage_skin", "/lol-catalog/v1/items/TFT_DAMAGE_SKIN"},
      {"progress.eternals", "/lol-statstones/v2/player-summary-self"},
  };
  // at throws when the table has lost one of these ids, which fails the test.
  for (const auto& [id, path] : paths) EXPECT_EQ(rows_by_id.at(id).path, path) << id;
}

TEST(DumpEndpoints, QuickLeavesOutTheFourHeavyRowsKeepingTheOrder) {
  std::vector<std::string> expected;
  for (const auto& id : kAllIds) {
    if (std::find(kHeavy.begin(), kHeavy.end(), id) == kHeavy.end()) expected.push_back(id);
  }
  // Guards the lists themselves: 65 ids minus the 4 heavy ones must leave 61.
  ASSERT_EQ(expected.size(), 61u);
  EXPECT_EQ(ids_of(build_dump_endpoints(true)), expected);
}

TEST(DumpEndpoints, PlaceholdersNeedASummonerWithAnId) {
  Summoner with_id;
  with_id.summoner_id = 123;
  with_id.puuid = "p-1";
  Summoner zero_id;
  // zero_id sets only a puuid.
  zero_id.puuid = "p-2";
  struct Case {
    std::string path;
    std::optional<Summoner> summoner;
    std::optional<std::string> resolved;
  };
  // Covers these cases: placeholders repeated and mixed, a puuid-only path that still needs a
  // non-zero id, no summoner at all, a path without "{", and an unknown placeholder that is left
  // as it is.
  const std::vector<Case> cases = {
      {"/lol-champions/v1/inventories/{summonerId}/skins-minimal", with_id,
       "/lol-champions/v1/inventories/123/skins-minimal"},
      {"/a/{summonerId}/{puuid}/{summonerId}", with_id, "/a/123/p-1/123"},
      {"/a/{puuid}", with_id, "/a/p-1"},
      {"/a/{summonerId}", zero_id, std::nullopt},
      {"/a/{puuid}", zero_id, std::nullopt},
      {"/a/{summonerId}", std::nullopt, std::nullopt},
      {"/lol-patch/v1/game-version", std::nullopt, "/lol-patch/v1/game-version"},
      {"/a/{other}", with_id, "/a/{other}"},
  };
  for (const auto& c : cases) EXPECT_EQ(resolve_endpoint_path(c.path, c.summoner), c.resolved) << c.path;
}

TEST(DumpEndpoints, WithoutASummonerTheRowEndsWithTheTextOfTheMomentAndItsOwnPath) {
  const auto row = make_dump_endpoint(
      "collection.ward-skins", "/lol-collections/v1/inventories/{summonerId}/ward-skins", EndpointGroup::Collection);
  // The same row is failed under each language, showing the text is chosen when the result is
  // made.
  for (const auto& [language, text] : {std::pair{kUiGerman, "kein Summoner (nicht eingeloggt?)"},
                                       std::pair{kUiEnglish, "no summoner (not logged in?)"}}) {
    ScopedUiLanguage scoped(language);
    const EndpointResult result = fail_without_summoner(row);
    EXPECT_EQ(result.endpoint, row);
    // The resolved path is the row's own path with its placeholder still in it.
    EXPECT_EQ(result.resolved_path, row.path);
    ASSERT_FALSE(result.outcome);
    EXPECT_EQ(result.outcome.error(), LcuError(LcuError::Message{text}));
    // The formatted error is the bare text with nothing added.
    EXPECT_EQ(fmt_lcu_error(result.outcome.error()), text);
  }
}

// A real LcuClient talks to the loopback fake server, and the fixture has its own four permits.
class DumpFetch : public ::testing::Test {
 protected:
  FakeLeagueClient server;
  LcuClient client = testsupport::client_for_fake(server);
  FetchPermits permits{DUMP_FETCH_CONCURRENCY};

  EndpointResult fetch(const std::string& path) {
    // The path is used both as the row path and as the resolved path.
    return fetch_dump_endpoint(client, permits, make_dump_endpoint("meta.x", path, EndpointGroup::Meta), path);
  }

  // Every permit is free again: all four can be taken at once.
  bool all_permits_free() {
    // Takes permits without blocking until four are held or none is left, then gives back exactly
    // those taken. A leaked permit leaves only three to take, so the check fails and the count
    // stays unchanged.
    int taken = 0;
    while (taken < DUMP_FETCH_CONCURRENCY && permits.try_acquire()) ++taken;
    permits.release(taken);
    return taken == DUMP_FETCH_CONCURRENCY;
  }
};

TEST_F(DumpFetch, AnyStatusIsAnAnswerAndAFailedTransportAnErrorBothReturnThePermit) {
  // One path answers with a server error and the other closes the connection without answering.
  server.set_reply("/error", reply::Answer{500, R"({"message":"boom"})"});
  server.set_reply("/dropped", reply::Close{});
  const auto error = fetch("/error");
  // A 500 is still an answer: fetch_dump_endpoint does not judge the status.
  ASSERT_TRUE(error.outcome);
  EXPECT_EQ(error.outcome->status, 500);
  EXPECT_EQ(error.outcome->body, R"({"message":"boom"})");
  EXPECT_EQ(error.resolved_path, "/error");
  EXPECT_TRUE(all_permits_free());

  const auto dropped = fetch("/dropped");
  ASSERT_FALSE(dropped.outcome);
  // A closed connection is a transport error, reported as an Http error.
  EXPECT_TRUE(dropped.outcome.error().is<LcuError::Http>()) << dropped.outcome.error();
  EXPECT_TRUE(all_permits_free());

  // The client refuses a path holding "..", and the permit must come back on that path too.
  const auto refused = fetch("/a/../b");
  ASSERT_FALSE(refused.outcome);
  EXPECT_TRUE(refused.outcome.error().is<LcuError::InvalidPath>());
  EXPECT_TRUE(all_permits_free());
}

TEST_F(DumpFetch, TheWaitForAPermitIsNotPartOfTheElapsedTime) {
  server.set_reply("/x", reply::Answer{200, "1"});
  // With all four permits taken, the fetch below must wait.
  for (int i = 0; i < DUMP_FETCH_CONCURRENCY; ++i) permits.acquire();
  std::optional<EndpointResult> result;
  // The task blocks in the Permit constructor until the release below.
  std::thread task([&] { result = fetch("/x"); });
  // The 300 ms makes the wait long enough that counting it would push elapsed past the bound
  // checked below.
  std::this_thread::sleep_for(300ms);
  // The request cannot start before this point, whenever the task began to wait.
  const auto released = std::chrono::steady_clock::now();
  permits.release(DUMP_FETCH_CONCURRENCY);
  task.join();
  const auto ended = std::chrono::steady_clock::now();
  ASSERT_TRUE(result && result->outcome);
  // elapsed includes only time after the permits came back, so it fits within the span from the
  // release to the join.
  EXPECT_LE(result->outcome->elapsed, ended - released);
}

TEST_F(DumpFetch, TenTasksNeverHaveMoreThanFourRequestsInFlight) {
  server.set_reply("/x", reply::Answer{200, "[]"});
  auto run_ten = [this] {
    std::vector<std::thread> tasks;
    // Ten tasks share the fixture's four permits, so at least six must wait.
    for (int i = 0; i < 10; ++i) tasks.emplace_back([this] { EXPECT_TRUE(fetch("/x").outcome); });
    for (auto& t : tasks) t.join();
  };
  // Requests are held until a fifth one arrives, which must never happen; the wait gives up
  // after three seconds.
  server.hold_until_in_flight(5, 3s);
  run_ten();
  // max_in_flight is the highest number of requests the fake saw at one time.
  EXPECT_LE(server.max_in_flight(), 4u);
  // Held until four are in flight together: the tasks do run side by side.
  server.reset_max_in_flight();
  // Requests are held until four are in flight, so four tasks must really run side by side.
  server.hold_until_in_flight(4, 60s);
  run_ten();
  // Equality shows the limit is reached and not only kept: fewer parallel requests would stay
  // below four.
  EXPECT_EQ(server.max_in_flight(), 4u);
}

}  // namespace
}  // namespace lcu::dump
