/*
 * Tests the player identity checks in three layers: check_player_identity against a table of
 * single changes to a known-good input, identity_problem_message per UI language, and
 * read_player_identity end to end against a fake League client. Each table case starts from
 * valid_input and applies one change through a lambda. It then compares either the reported
 * IdentityProblem or every field of the checked result. The fake-client tests also record which
 * paths were requested, so they pin down when the region-locale request is made and how its
 * failures surface as error text.
 */
#include "lcu/connection/player_identity.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "lcu/util/ui_language.hpp"
#include "testsupport/fake_league_client.hpp"

namespace lcu {
namespace {

// 78 characters of every allowed kind.
const std::string kPuuid = "aB3-_" + std::string(36, 'x') + "-" + std::string(30, '7') + "_Zz09-_";

// A known-good input with every field inside its range, so a table case fails or differs only
// through what it alters. The region is lower case, so even the base case checks that it comes
// back raised to "EUW1".
IdentityInput valid_input() {
  IdentityInput in;
  in.puuid = kPuuid;
  in.game_name = "Spieler";
  in.tag_line = "EUW";
  in.summoner_level = 30;
  in.profile_icon_id = 4000;
  in.region = "euw1";
  return in;
}

// The outcome a case expects. The defaults are what valid_input yields after checking (upper-cased
// region, level 30, icon 4000), so passes() means the base result unchanged and each passes_*
// helper overrides one field. When problem is set, the other fields are not compared.
struct Expect {
  std::optional<IdentityProblem> problem;  // set: the check must fail with it
  std::string region = "EUW1";
  std::optional<std::int64_t> level = 30;
  std::optional<std::int64_t> icon = 4000;
};

// One table row: a label for SCOPED_TRACE, a change applied to a fresh valid_input, and the
// expected outcome.
struct Case {
  const char* what;
  std::function<void(IdentityInput&, std::string& storage)> change;
  Expect expect;
};

// Aggregate initialization sets only problem; the other fields keep their defaults, which the loop
// ignores for failing cases.
Expect fails(IdentityProblem p) { return Expect{p}; }
Expect passes() { return Expect{}; }
Expect passes_region(std::string r) {
  Expect e;
  e.region = std::move(r);
  return e;
}
Expect passes_level(std::optional<std::int64_t> l) {
  Expect e;
  e.level = l;
  return e;
}
Expect passes_icon(std::optional<std::int64_t> i) {
  Expect e;
  e.icon = i;
  return e;
}

// `storage` keeps a text alive for the string_views of the input.
#define SET(field, text)                  \
  [](IdentityInput& in, std::string& s) { \
    s = text;                             \
    in.field = s;                         \
  }
// Numeric fields need no backing text, so the storage argument is ignored.
#define NUM(field, value) [](IdentityInput& in, std::string&) { in.field = value; }

TEST(PlayerIdentityChecks, Table) {
  const Case cases[] = {
      {"the base input", [](IdentityInput&, std::string&) {}, passes()},
      // puuid: 32..=100 bytes of ASCII letters, digits, '-' and '_'
      {"puuid of 31", SET(puuid, std::string(31, 'a')), fails(IdentityProblem::Puuid)},
      {"puuid of 32", SET(puuid, std::string(32, 'a')), passes()},
      {"puuid of 100", SET(puuid, std::string(100, '-')), passes()},
      {"puuid of 101", SET(puuid, std::string(101, 'a')), fails(IdentityProblem::Puuid)},
      {"puuid with a dot", SET(puuid, std::string(40, 'a') + "."), fails(IdentityProblem::Puuid)},
      {"puuid with a space", SET(puuid, std::string(40, 'a') + " "), fails(IdentityProblem::Puuid)},
      {"puuid with a non-ASCII letter", SET(puuid, std::string(40, 'a') + "\xC3\xA9"), fails(IdentityProblem::Puuid)},
      {"empty puuid", SET(puuid, ""), fails(IdentityProblem::Puuid)},
      // Riot ID: 3..=16 and 3..=5 code points
      {"game name of 3", SET(game_name, "abc"), passes()},
      {"game name of 2", SET(game_name, "ab"), fails(IdentityProblem::RiotId)},
      {"game name of 16 two-byte letters (32 bytes)",
       SET(game_name,
           "\xC3\x84\xC3\xB6\xC3\xBC\xC3\x9F\xC3\x84\xC3\xB6\xC3\xBC\xC3\x9F"
           "\xC3\x84\xC3\xB6\xC3\xBC\xC3\x9F\xC3\x84\xC3\xB6\xC3\xBC\xC3\x9F"),
       passes()},
      {"game name of 3 three-byte letters", SET(game_name, "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"), passes()},
      {"game name of 17", SET(game_name, std::string(17, 'n')), fails(IdentityProblem::RiotId)},
      {"empty game name", SET(game_name, ""), fails(IdentityProblem::RiotId)},
      {"game name not trimmed", SET(game_name, " ab "), passes()},
      {"tag line of 2", SET(tag_line, "EU"), fails(IdentityProblem::RiotId)},
      {"tag line of 5", SET(tag_line, "12345"), passes()},
      {"tag line of 6", SET(tag_line, "123456"), fails(IdentityProblem::RiotId)},
      {"empty tag line", SET(tag_line, ""), fails(IdentityProblem::RiotId)},
      // region: ASCII capitals of 2..=6 letters or digits
      {"lower-case region is raised", SET(region, "euw1"), passes_region("EUW1")},
      {"mixed-case region", SET(region, "eUn1"), passes_region("EUN1")},
      {"region of 2", SET(region, "na"), passes_region("NA")},
      {"region of 6", SET(region, "abcdef"), passes_region("ABCDEF")},
      {"region of 1", SET(region, "n"), fails(IdentityProblem::Region)},
      {"region of 7", SET(region, "abcdefg"), fails(IdentityProblem::Region)},
      {"region with a space", SET(region, "na 1"), fails(IdentityProblem::Region)},
      {"region with a non-ASCII letter", SET(region, "\xC3\xA4u"), fails(IdentityProblem::Region)},
      {"empty region (region-locale failed)", SET(region, ""), fails(IdentityProblem::Region)},
      // the first failing check decides
      {"bad puuid before bad Riot ID and region",
       [](IdentityInput& in, std::string&) {
         // String literals live for the whole program, so these assignments need no storage
         // string.
         in.puuid = "";
         in.game_name = "";
         in.region = "";
       },
       fails(IdentityProblem::Puuid)},
      {"bad Riot ID before bad region",
       [](IdentityInput& in, std::string&) {
         // A one-character tag line is below the minimum of 3, so Riot ID fails while the region
         // is also empty; RiotId must be the reported problem.
         in.tag_line = "x";
         in.region = "";
       },
       fails(IdentityProblem::RiotId)},
      // level and icon only ever drop out, never fail the read
      {"level 0", NUM(summoner_level, 0), passes_level(std::nullopt)},
      {"negative level", NUM(summoner_level, -1), passes_level(std::nullopt)},
      {"level 1", NUM(summoner_level, 1), passes_level(1)},
      {"level 5000", NUM(summoner_level, 5000), passes_level(5000)},
      {"level 5001", NUM(summoner_level, 5001), passes_level(std::nullopt)},
      {"icon 0", NUM(profile_icon_id, 0), passes_icon(0)},
      {"icon 1000000", NUM(profile_icon_id, 1000000), passes_icon(1000000)},
      {"icon 1000001", NUM(profile_icon_id, 1000001), passes_icon(std::nullopt)},
      {"negative icon", NUM(profile_icon_id, -1), passes_icon(std::nullopt)},
  };
  // Each case gets a fresh input and its own storage string. The string is declared before the
  // change runs so the views that SET stores stay valid through the check and the comparisons
  // below.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IdentityInput in = valid_input();
    std::string storage;
    c.change(in, storage);
    auto result = check_player_identity(in);
    // A failing case must report exactly the expected problem; no result fields exist to examine.
    if (c.expect.problem) {
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error(), *c.expect.problem);
      continue;
    }
    ASSERT_TRUE(result.has_value());
    // The puuid and Riot ID come back as given (the " ab " case shows no trimming); only the
    // region is normalized, and level and icon may drop to nullopt.
    EXPECT_EQ(result->puuid, in.puuid);
    EXPECT_EQ(result->game_name, in.game_name);
    EXPECT_EQ(result->tag_line, in.tag_line);
    EXPECT_EQ(result->region, c.expect.region);
    EXPECT_EQ(result->summoner_level, c.expect.level);
    EXPECT_EQ(result->profile_icon_id, c.expect.icon);
  }
}

// Language 0 selects German; the nonzero values tried here, 1 and 2, both give the English text.
TEST(PlayerIdentityChecks, MessagesAreGermanOnlyForLanguageZero) {
  struct Row {
    IdentityProblem problem;
    const char* de;
    const char* en;
  };
  const Row rows[] = {
      {IdentityProblem::Puuid, "PUUID im Client fehlt oder hat ein unerwartetes Format",
       "PUUID from the client is missing or has an unexpected format"},
      {IdentityProblem::RiotId, "Riot-ID im Client fehlt oder hat ein unerwartetes Format",
       "Riot ID from the client is missing or has an unexpected format"},
      {IdentityProblem::Region, "Region im Client unbekannt", "Unknown region in the client"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(identity_problem_message(r.problem, 0), r.de);
    EXPECT_EQ(identity_problem_message(r.problem, 1), r.en);
    EXPECT_EQ(identity_problem_message(r.problem, 2), r.en);
  }
}

// The whole read against the fake League client: which answers lead to which result, and which
// requests are made.
TEST(ReadPlayerIdentity, AgainstTheFakeClient) {
  namespace reply = testsupport::reply;
  // A current-summoner reply with members the identity does not use (displayName, summonerId); the
  // success row expects them to be ignored.
  const std::string summoner = R"({"displayName":"Alt","gameName":"Spieler","profileIconId":4000,"puuid":")" + kPuuid +
                               R"(","summonerId":77,"summonerLevel":30,"tagLine":"EUW"})";
  const std::string summoner_path = "/lol-summoner/v1/current-summoner";
  const std::string region_path(kRegionLocalePath);
  // Its lower-case "euw1" is what the success row expects back as "EUW1".
  const reply::Answer region_ok{200, R"({"locale":"de_DE","region":"euw1","webLanguage":"de"})"};
  struct Row {
    const char* what;
    reply::Answer summoner;
    reply::Answer region;
    std::string english;  // the error text in English; empty: the read succeeds
    // Whether the region-locale path must follow the summoner path in the recorded requests. A
    // failed summoner read (HTTP error or JSON of the wrong shape) stops before the region
    // request. A Riot ID that fails the check still has the region fetched first.
    bool asks_region;
  };
  // Every region-locale failure (HTTP status, wrong member type, non-JSON, non-object) ends as the
  // same Region message. Summoner failures keep their own error text.
  const Row rows[] = {
      {"both answer", {200, summoner}, region_ok, "", true},
      {"region-locale 404", {200, summoner}, {404, "{}"}, "Unknown region in the client", true},
      {"region of the wrong kind", {200, summoner}, {200, R"({"region":5})"}, "Unknown region in the client", true},
      {"region-locale not JSON", {200, summoner}, {200, "<html>"}, "Unknown region in the client", true},
      {"region-locale an array, not an object",
       {200, summoner},
       {200, R"(["euw1"])"},
       "Unknown region in the client",
       true},
      {"summoner an array, not an object",
       {200, R"([")" + kPuuid + R"(","Spieler","EUW"])"},
       region_ok,
       "JSON error: invalid type: sequence, expected struct Summoner at line 1 column 1",
       false},
      {"nobody logged in",
       {404, R"({"message":"no summoner"})"},
       region_ok,
       "LCU answered HTTP 404 for /lol-summoner/v1/current-summoner",
       false},
      {"display name only",
       {200, R"({"displayName":"Alt","gameName":"","puuid":")" + kPuuid + R"(","tagLine":"EUW"})"},
       region_ok,
       "Riot ID from the client is missing or has an unexpected format",
       true},
  };
  testsupport::FakeLeagueClient fake;
  // A client aimed at the fake's port and password; it must build before any row can run.
  auto client =
      build_lcu_client(LcuCredentials{fake.port(), fake.password(), {CredentialSource::ProcessCommandLine{}}, 1},
                       testsupport::test_client_options());
  ASSERT_TRUE(client) << fmt_lcu_error(client.error());
  // Held for the whole loop so the check messages come out in English and can be compared with the
  // english column.
  ScopedUiLanguage english(1);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Requests are cleared per row, so the comparison at the end sees only this row's calls; both
    // replies are set anew for each row.
    fake.clear_requests();
    fake.set_reply(summoner_path, row.summoner);
    fake.set_reply(region_path, row.region);
    auto identity = read_player_identity(*client);
    if (row.english.empty()) {
      ASSERT_TRUE(identity) << fmt_lcu_error(identity.error());
      // The region "euw1" from region_ok comes back as "EUW1", and level 30 and icon 4000 lie
      // inside their ranges, so neither drops out.
      EXPECT_EQ(*identity, (PlayerIdentity{kPuuid, "Spieler", "EUW", "EUW1", 30, 4000}));
    } else {
      ASSERT_FALSE(identity);
      EXPECT_EQ(fmt_lcu_error(identity.error()), row.english);
    }
    std::vector<std::string> expected_requests = {summoner_path};
    if (row.asks_region) expected_requests.push_back(region_path);
    // Order matters here: the summoner path must come first, then the region path when it is
    // asked.
    EXPECT_EQ(fake.request_targets(), expected_requests);
  }
}

// The check messages follow the UI language in force when the read runs. A summoner member of the
// wrong JSON type is reported as the reader's JSON error, not mapped to an IdentityProblem.
TEST(ReadPlayerIdentity, ChecksFailInTheLanguageOfTheMomentAndTheSummonerErrorIsKept) {
  testsupport::FakeLeagueClient fake;
  // A puuid of only 5 bytes parses but fails the 32-byte minimum, and the puuid check comes first.
  fake.set_reply("/lol-summoner/v1/current-summoner", testsupport::reply::Answer{200, R"({"puuid":"short"})"});
  auto client =
      build_lcu_client(LcuCredentials{fake.port(), fake.password(), {CredentialSource::ProcessCommandLine{}}, 1},
                       testsupport::test_client_options());
  ASSERT_TRUE(client);
  {
    // German is set only inside this block; the expected error is the German Puuid text wrapped as
    // LcuError::Message.
    ScopedUiLanguage german(0);
    auto identity = read_player_identity(*client);
    ASSERT_FALSE(identity);
    EXPECT_EQ(identity.error(), LcuError{LcuError::Message{"PUUID im Client fehlt oder hat ein unerwartetes Format"}});
  }
  // A member of the wrong kind fails the summoner read itself, with the reader's own error.
  fake.set_reply("/lol-summoner/v1/current-summoner", testsupport::reply::Answer{200, R"({"puuid":null})"});
  // Runs after the German block has ended. Only the Json error kind is checked, not its text, so
  // the language does not matter here.
  auto identity = read_player_identity(*client);
  ASSERT_FALSE(identity);
  EXPECT_TRUE(identity.error().is<LcuError::Json>()) << fmt_lcu_error(identity.error());
}

}  // namespace
}  // namespace lcu
