// upload_snapshot against the fake website, the fake League client serving the typical account
// and an in-memory credential store: the order of its steps, the gzip body as the website
// receives it, and the summary the page gets.
#include "backend/website/snapshot_upload.hpp"

#include <gtest/gtest.h>

#include <set>

#include "backend/website/website_test_env.hpp"
#include "lcu/collection/inventory_fetch.hpp"
#include "lcu/util/ui_language.hpp"
#include "lt_settings.hpp"
#include "testsupport/test_accounts.hpp"

namespace lt::backend {
namespace {

using nlohmann::json;
using testing::in_seconds;
using testsupport::WebsiteReply;

// Every test starts from a linked record for the typical account and from canned website answers:
// nonce "n-42" from the challenge, and a summary from the upload. The findings array mixes a rule
// object with a bare 3, which must not become a warning.
struct UploadEnv : testing::WebsiteEnv {
  UploadEnv() {
    Stored record = testing::lasting_record();  // the typical account's PUUID
    store_record(record);
    website.answer("POST", "/api/v1/upload/challenge", testsupport::json_reply(200, {{"nonce", "n-42"}}));
    website.answer("POST", "/api/v1/snapshots",
                   testsupport::json_reply(200, {{"snapshotId", "s-1"},
                                                 {"trustLevel", "verified"},
                                                 {"items", 512},
                                                 {"findings", json::array({{{"rule", "old_dates"}}, 3})}}));
  }
  testsupport::FakeLeagueClient league{testsupport::account_options("typical")};
  // Kept optional so a case can reset it to stand for a missing League client.
  std::optional<lcu::LcuClient> lcu = testsupport::client_for_fake(league);

  // run_blocking drives the coroutine to its end, so each test reads a finished result.
  lcu::Result<UploadResult, std::string> upload() { return webview::run_blocking(upload_snapshot(*client, lcu)); }
  // The League client requests after the first one that is not the identity's.
  std::vector<std::string> league_paths() const {
    // Collects the path of every request the fake recorded, in order. StepsInOrderWithTheirTexts
    // looks for the signed-inventory read among them.
    std::vector<std::string> out;
    for (const auto& r : league.requests()) out.push_back(r.path);
    return out;
  }
};

// Expectations are read from the fixture's own documents rather than written out, so they follow
// the fixture.
json typical_document(const std::string& target) {
  return testsupport::account_document(testsupport::account_folder("typical"), target);
}

TEST(UploadSnapshot, SendsTheGzipSnapshotAndAnswersTheSummary) {
  UploadEnv env;
  auto result = env.upload();
  ASSERT_TRUE(result) << result.error();
  // "old_dates" is the only warning because the bare 3 in findings is dropped. The URL uses the
  // stored profile path, since the canned answer names none.
  EXPECT_EQ(to_json(*result), R"({"snapshotId":"s-1","trustLevel":"verified","items":512,"warnings":["old_dates"],)"
                              R"("profileUrl":")" +
                                  env.website.base_url() + R"(/u/trovador-br1"})");

  const auto challenge = env.website.requests_to("/api/v1/upload/challenge");
  ASSERT_EQ(challenge.size(), 1u);
  // Exactly one challenge, with an empty JSON object as its body and the first access token.
  EXPECT_EQ(challenge[0].body, "{}");
  EXPECT_EQ(challenge[0].header("authorization"), "Bearer access-1");
  const auto uploads = env.website.requests_to("/api/v1/snapshots");
  ASSERT_EQ(uploads.size(), 1u);
  const testsupport::WebsiteRequest& up = uploads[0];
  EXPECT_EQ(up.header("authorization"), "Bearer access-1");
  EXPECT_EQ(up.header("content-type"), "application/json");
  EXPECT_EQ(up.header("content-encoding"), "gzip");
  // The fake inflates the raw body; body_decoded says it managed, so up.json() below reads the
  // snapshot as sent.
  EXPECT_EQ(up.raw_body.substr(0, 10), std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10));
  ASSERT_TRUE(up.body_decoded);

  // ordered_json keeps members in the order they arrived, so the key list checks the wire order.
  const nlohmann::ordered_json body = up.json();
  std::vector<std::string> keys;
  for (const auto& [key, value] : body.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"schemaVersion", "nonce", "capturedAt", "client", "account", "gameVersion",
                                            "items", "evidence"}));
  EXPECT_EQ(body["schemaVersion"], 1);
  EXPECT_EQ(body["nonce"], "n-42");
  EXPECT_EQ(body["client"].dump(),
            R"({"name":"lol-trovanta-desktop","version":")" LT_APP_VERSION R"(","os":"windows"})");
  EXPECT_EQ(body["account"].dump(),
            R"({"puuid":"3a9e4c1b-2d7f-4e8a-9b0c-1d2e3f4a5b6c","gameName":"Trovador","tagLine":"BR1","region":"BR",)"
            R"("summonerLevel":187,"profileIconId":23})");
  EXPECT_EQ(body["gameVersion"].get<std::string>(), typical_document("/lol-patch/v1/game-version").get<std::string>());
  EXPECT_EQ(body["evidence"].dump(),
            (json{{"riotSignedInventory", typical_document("/lol-inventory/v1/signedInventory/simple")}}.dump()));
  const std::string captured = body["capturedAt"];
  EXPECT_TRUE(lcu::parse_rfc3339(captured)) << captured;

  // The items: the account's League items as the website takes them, worked out from the
  // fixture's own entries.
  std::set<std::pair<std::string, std::int64_t>> expected;
  for (const json& e : typical_document(lcu::collection::inventory_bulk_path())) {
    const std::string type = e["inventoryType"];
    const std::string own = e["f2p"] ? "F2P" : e["rental"] ? "RENTED" : e["loyalty"] ? "LOYALTY" : e["ownershipType"];
    const bool tft = type == "COMPANION" || type.starts_with("TFT_");
    const bool free_ok = own == "F2P" && (type == "WARD_SKIN" || type == "EMOTE");
    if (tft || !(own == "OWNED" || own == "LOYALTY" || free_ok)) continue;
    expected.insert({type, e["itemId"].get<std::int64_t>()});
  }
  std::set<std::pair<std::string, std::int64_t>> sent;
  for (const auto& item : body["items"]) {
    std::vector<std::string> item_keys;
    for (const auto& [key, value] : item.items()) item_keys.push_back(key);
    ASSERT_EQ(item_keys, (std::vector<std::string>{"game", "category", "inventoryType", "itemId", "ownershipType",
                                                   "purchaseDate"}));
    EXPECT_EQ(item["game"], "LOL");
    EXPECT_NE(item["ownershipType"], "RENTED");
    // 20 bytes is the one date form build_snapshot_items lets through.
    EXPECT_TRUE(item["purchaseDate"].is_null() || item["purchaseDate"].get<std::string>().size() == 20) << item;
    // insert reports false for a pair already seen, so a duplicated item fails here.
    EXPECT_TRUE(sent.insert({item["inventoryType"], item["itemId"].get<std::int64_t>()}).second) << item;
  }
  EXPECT_EQ(sent, expected);
  // Guards against a fixture so small that an empty or near-empty upload would still match.
  EXPECT_GT(sent.size(), 400u);
}

// Each case gets a fresh environment and one change, and English UI texts so the messages compare.
// The expected website request count shows how far the run got: 0 before the challenge, 1 after
// it, 2 once the upload was sent.
TEST(UploadSnapshot, StepsInOrderWithTheirTexts) {
  lcu::ScopedUiLanguage en(lcu::kUiEnglish);
  struct Case {
    const char* what;
    std::function<void(UploadEnv&)> arrange;
    std::string error;
    bool league_read_all;  // every League client read ran (the identity check comes after them)
    std::size_t website_requests;
  };
  const Case cases[] = {
      {"not linked, even without a client",
       [](UploadEnv& e) {
         (void)e.store->remove(testing::kTestIdentifier, kCredentialUser);
         e.lcu.reset();
       },
       "No account linked yet.", false, 0},
      {"no client", [](UploadEnv& e) { e.lcu.reset(); }, "Not connected to the League client", false, 0},
      {"no identity",
       [](UploadEnv& e) {
         e.league.set_reply("/lol-summoner/v1/current-summoner", testsupport::reply::Answer{404, ""});
       },
       "LCU answered HTTP 404 for /lol-summoner/v1/current-summoner", false, 0},
      {"no game version",
       [](UploadEnv& e) {
         e.league.set_reply("/lol-patch/v1/game-version", testsupport::reply::Answer{500, ""});
       },
       "LCU answered HTTP 500 for /lol-patch/v1/game-version", false, 0},
      {"a four-part game version",
       [](UploadEnv& e) {
         e.league.set_reply("/lol-patch/v1/game-version", testsupport::reply::Answer{200, R"("13.24.550.1817")"});
       },
       "Unexpected game version: 13.24.550.1817", false, 0},
      {"a game version with a letter first",
       [](UploadEnv& e) {
         e.league.set_reply("/lol-patch/v1/game-version", testsupport::reply::Answer{200, R"("V14.23")"});
       },
       "Unexpected game version: V14.23", false, 0},
      {"no inventory at all",
       [](UploadEnv& e) {
         // The bulk path and every per-type path fail, so no inventory can be read at all; the
         // upload stops with no website request.
         e.league.set_reply("/lol-inventory/v1/inventory", testsupport::reply::Answer{503, ""});
         for (auto type : lcu::collection::INVENTORY_TYPES)
           e.league.set_reply("/lol-inventory/v2/inventory/" + std::string(type), testsupport::reply::Answer{404, ""});
       },
       "Could not read the inventory from the League client", false, 0},
      {"another account in the client",
       [](UploadEnv& e) {
         // Only the stored PUUID differs. Every League read still runs, yet no website request is
         // made.
         Stored other = testing::lasting_record();
         other.puuid = "00000000-0000-0000-0000-000000000000";
         e.store_record(other);
       },
       "A different account than the linked one is logged in to the client.", true, 0},
      {"the challenge refused",
       [](UploadEnv& e) {
         // A 429 ends the run after its one request, with the rate-limit text.
         e.website.answer("POST", "/api/v1/upload/challenge", testsupport::error_reply(429, "rate_limited"));
       },
       "Too many attempts. Uploads are limited to 3 per 10 minutes and 20 per day.", true, 1},
      {"a challenge without a nonce",
       [](UploadEnv& e) {
         // The challenge succeeds, but its nonce is a number, not a string.
         e.website.answer("POST", "/api/v1/upload/challenge", testsupport::json_reply(200, {{"nonce", 5}}));
       },
       "Website error 0 (unknown)", true, 1},
      {"the upload answered 401 is not repeated",
       [](UploadEnv& e) { e.website.answer("POST", "/api/v1/snapshots", testsupport::error_reply(401, "expired")); },
       "Website error 401 (expired)", true, 2},
      {"the upload refused with findings",
       [](UploadEnv& e) {
         // The refusal text lists the rule names of the findings in order.
         e.website.answer(
             "POST", "/api/v1/snapshots",
             testsupport::json_reply(422, {{"error", "plausibility_failed"},
                                           {"findings", json::array({{{"rule", "a"}}, {{"rule", "b"}}})}}));
       },
       "The server rejected the snapshot (a, b).", true, 2},
      {"the upload without an answer",
       [](UploadEnv& e) { e.website.answer("POST", "/api/v1/snapshots", testsupport::dropped_reply()); },
       "The website cannot be reached. Check your internet connection.", true, 2},
  };
  for (const Case& c : cases) {
    UploadEnv env;
    c.arrange(env);
    auto result = env.upload();
    ASSERT_FALSE(result) << c.what;
    EXPECT_EQ(result.error(), c.error) << c.what;
    const auto paths = env.league_paths();
    const bool read_all =
        std::find(paths.begin(), paths.end(), "/lol-inventory/v1/signedInventory/simple") != paths.end();
    EXPECT_EQ(read_all, c.league_read_all) << c.what;
    EXPECT_EQ(env.website.requests().size(), c.website_requests) << c.what;
  }
}

// A 401 on the first challenge leads to a refresh, sent without an authorization header, and then
// a second challenge with access-2. The upload then uses access-2 as well, along with the second
// challenge's nonce.
TEST(UploadSnapshot, TheChallengeIsRepeatedOnceAfterA401WithAFreshToken) {
  UploadEnv env;
  env.website.answer_in_turn(
      "POST", "/api/v1/upload/challenge",
      {testsupport::error_reply(401, "expired"), testsupport::json_reply(200, {{"nonce", "n-2"}})});
  env.website.answer("POST", "/api/v1/token/refresh",
                     testsupport::json_reply(200, {{"accessToken", "access-2"},
                                                   {"accessExpiresAt", in_seconds(3600)},
                                                   {"refreshToken", "refresh-2"},
                                                   {"refreshExpiresAt", in_seconds(86400)}}));
  // The answer names no profile path: the stored one is used.
  env.website.answer("POST", "/api/v1/snapshots", testsupport::json_reply(200, json::object()));
  auto result = env.upload();
  ASSERT_TRUE(result) << result.error();
  // An empty answer object gives empty strings, zero items, no warnings, and the stored profile
  // path.
  EXPECT_EQ(to_json(*result), R"({"snapshotId":"","trustLevel":"","items":0,"warnings":[],"profileUrl":")" +
                                  env.website.base_url() + R"(/u/trovador-br1"})");
  std::vector<std::string> order;
  // "-" marks a request that carried no authorization header.
  for (const auto& r : env.website.requests()) order.push_back(r.path + " " + r.header("authorization").value_or("-"));
  EXPECT_EQ(order, (std::vector<std::string>{"/api/v1/upload/challenge Bearer access-1", "/api/v1/token/refresh -",
                                             "/api/v1/upload/challenge Bearer access-2",
                                             "/api/v1/snapshots Bearer access-2"}));
  EXPECT_EQ(env.website.requests_to("/api/v1/snapshots")[0].json()["nonce"], "n-2");
}

TEST(UploadSnapshot, EvidenceOnlyWithOneTo200000Bytes) {
  struct Case {
    const char* what;
    testsupport::Reply reply;
    bool sent;
  };
  const Case cases[] = {
      {"200000 bytes", testsupport::reply::Answer{200, json(std::string(200000, 'e')).dump()}, true},
      {"200001 bytes", testsupport::reply::Answer{200, json(std::string(200001, 'e')).dump()}, false},
      {"empty", testsupport::reply::Answer{200, R"("")"}, false},
      {"not a string", testsupport::reply::Answer{200, R"({"jwt":"x"})"}, false},
      {"a failed read", testsupport::reply::Answer{404, ""}, false},
  };
  for (const Case& c : cases) {
    UploadEnv env;
    env.league.set_reply("/lol-inventory/v1/signedInventory/simple", c.reply);
    ASSERT_TRUE(env.upload()) << c.what;
    const auto body = env.website.requests_to("/api/v1/snapshots").at(0).json();
    EXPECT_EQ(body.contains("evidence"), c.sent) << c.what;
  }
}

TEST(UploadResult, FromTheWebsitesAnswer) {
  // -3 and 2.5 count 0, and 2^32+1 keeps its low 32 bits as 1. A non-string snapshotId gives "", a
  // findings object that is not an array gives no warnings, and an answer that is an array gives
  // all defaults.
  const std::pair<json, std::string> cases[] = {
      {json::object(), R"({"snapshotId":"","trustLevel":"","items":0,"warnings":[],"profileUrl":"B/stored"})"},
      {{{"items", -3}}, R"({"snapshotId":"","trustLevel":"","items":0,"warnings":[],"profileUrl":"B/stored"})"},
      {{{"items", 2.5}}, R"({"snapshotId":"","trustLevel":"","items":0,"warnings":[],"profileUrl":"B/stored"})"},
      {{{"items", 4294967297ull}},
       R"({"snapshotId":"","trustLevel":"","items":1,"warnings":[],"profileUrl":"B/stored"})"},
      {{{"snapshotId", 5}, {"trustLevel", "high"}, {"profilePath", "/u/x"}, {"findings", {{"rule", "a"}}}},
       R"({"snapshotId":"","trustLevel":"high","items":0,"warnings":[],"profileUrl":"B/u/x"})"},
      {json::array(), R"({"snapshotId":"","trustLevel":"","items":0,"warnings":[],"profileUrl":"B/stored"})"},
  };
  for (const auto& [answer, expected] : cases)
    EXPECT_EQ(to_json(upload_result_from(answer, "B", "/stored")), expected) << answer.dump();
}

}  // namespace
}  // namespace lt::backend
