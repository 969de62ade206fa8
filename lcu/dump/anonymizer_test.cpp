// Pseudonyms of an anonymized dump: the known identifiers, the text and number pseudonyms, the
// walk over a body, the replacement inside texts and the user name cut out of a path.
#include "lcu/dump/anonymizer.hpp"

#include <gtest/gtest.h>

#include <numeric>
#include <regex>
#include <string>
#include <vector>

namespace lcu::dump {
namespace {

// Bytes 0 to 31, a fixed salt so the expected pseudonyms are the same on every run.
DumpSalt counting_salt() {
  DumpSalt salt;
  std::iota(salt.begin(), salt.end(), static_cast<unsigned char>(0));
  return salt;
}

Summoner player() {
  Summoner s;
  s.puuid = "3a9e4c1b-2d7f";
  s.summoner_id = 12345678;
  s.account_id = 98765;  // five digits: a number pseudonym, but never searched for in texts
  return s;
}

// The expected order is the summoner's three ids, then the session's puuid, accountId and
// summonerId. Duplicates stay, a null member reads "null", and other members are ignored.
TEST(CollectIdentifiers, SummonerThenSessionWithoutEmptyAndZero) {
  struct Case {
    std::string name;
    std::optional<Summoner> summoner;
    std::optional<nlohmann::json> session;
    std::vector<std::string> ids;
  };
  Summoner unknown;  // nothing read: empty puuid, ids 0
  const std::vector<Case> cases = {
      {"both",
       player(),
       nlohmann::json{{"puuid", "3a9e4c1b-2d7f"}, {"accountId", 98765}, {"summonerId", nullptr}, {"x", 1}},
       {"3a9e4c1b-2d7f", "12345678", "98765", "3a9e4c1b-2d7f", "98765", "null"}},
      {"session only, members in fixed order",
       std::nullopt,
       nlohmann::json{{"summonerId", "+42"}, {"puuid", ""}, {"accountId", 0}},
       {"+42"}},
      {"non-string members as compact JSON",
       std::nullopt,
       nlohmann::json{{"puuid", {{"a", 1}}}, {"accountId", 1.5}},
       {"{\"a\":1}", "1.5"}},
      {"a session that is not an object",
       player(),
       nlohmann::json::array({"3a9e4c1b-2d7f"}),
       {"3a9e4c1b-2d7f", "12345678", "98765"}},
      {"an unreadable summoner", unknown, std::nullopt, {}},
      {"nothing", std::nullopt, std::nullopt, {}},
  };
  // The case name is printed on failure so the failing row can be identified.
  for (const auto& c : cases) EXPECT_EQ(collect_identifiers(c.summoner, c.session), c.ids) << c.name;
}

TEST(CollectIdentifiers, NumbersAreWholeDecimalTextsAboveZero) {
  struct Case {
    std::string text;
    std::optional<std::uint64_t> number;
  };
  const std::vector<Case> cases = {
      {"12345", 12345u},
      {"+7", 7u},
      {"007", 7u},
      {"18446744073709551615", UINT64_MAX},
      {"18446744073709551616", std::nullopt},
      {"0", std::nullopt},
      {"+0", std::nullopt},
      {"+", std::nullopt},
      {"-5", std::nullopt},
      {"++1", std::nullopt},
      {"1a", std::nullopt},
      {" 1", std::nullopt},
      {"", std::nullopt},
      {"null", std::nullopt},
  };
  // The rows cover the overflow edge at UINT64_MAX, a single plus, leading zeros, and zero in any
  // spelling.
  for (const auto& c : cases) EXPECT_EQ(identifier_number(c.text), c.number) << c.text;

  // Only the two texts of 6 bytes or more are searched in texts; "null" is no number, while
  // "98765" and "+42" are numbers only.
  const Anonymizer a = make_anonymizer({"3a9e4c1b-2d7f", "12345678", "98765", "null", "+42"}, counting_salt());
  EXPECT_EQ(a.id_strings, (std::vector<std::string>{"3a9e4c1b-2d7f", "12345678"}));
  EXPECT_EQ(a.id_numbers, (std::vector<std::uint64_t>{12345678, 98765, 42}));
}

TEST(Pseudonyms, SaltedSha256StableWithinADumpAndNewInTheNext) {
  Anonymizer zero = make_anonymizer({}, DumpSalt{});
  // A fixed expected value pins the hash input order: salt first, then text.
  EXPECT_EQ(pseudonymize_string(zero, "abc"), "anon-365aa7d8f7f9");
  Anonymizer counting = make_anonymizer({}, counting_salt());
  EXPECT_EQ(pseudonymize_string(counting, "Trovador"), "anon-fdfbd00bfe84");
  // The second call comes from the memo, so the map holds one entry.
  EXPECT_EQ(pseudonymize_string(counting, "Trovador"), "anon-fdfbd00bfe84");
  EXPECT_EQ(counting.string_pseudonyms.size(), 1u);

  const DumpSalt first = compute_dump_salt();
  const DumpSalt second = compute_dump_salt();
  // Two fresh 32-byte random salts match with negligible probability.
  EXPECT_NE(first, second);
  Anonymizer a = make_anonymizer({}, first);
  Anonymizer b = make_anonymizer({}, second);
  const std::string pa = pseudonymize_string(a, "3a9e4c1b-2d7f");
  EXPECT_TRUE(std::regex_match(pa, std::regex("anon-[0-9a-f]{12}"))) << pa;
  EXPECT_NE(pa, pseudonymize_string(b, "3a9e4c1b-2d7f"));
}

TEST(AnonymizeValue, IdentifyingKeysKnownNumbersAndTexts) {
  // Identifiers come from player(): the puuid, "12345678" and "98765".
  Anonymizer a = make_anonymizer(collect_identifiers(player(), std::nullopt), counting_salt());
  auto p = [&a](const std::string& text) { return pseudonymize_string(a, text); };
  // Parsed, as bodies are: non-negative integers read as unsigned, the others as signed or double.
  nlohmann::json body = nlohmann::json::parse(R"({
      "accessToken": "<redacted-jwt>",
      "b_owner": 98765,
      "c_negative": -98765,
      "d_fraction": 98765.0,
      "e_text": "account 98765 of 3a9e4c1b-2d7f via /x/12345678/y",
      "gameName": "Someone Else",
      "idToken": "",
      "list": [{"summonerId": 555}, {"summonerId": 12345678}],
      "nested": {"puuid": ["a", ["b", 12]]},
      "profileIconId": 23,
      "summonerId": 12345678,
      "token": "<redacted-jwt>",
      "uuid": 0,
      "3a9e4c1b-2d7f": {"puuid": "3a9e4c1b-2d7f"},
      "98765": true,
      "flags": [true, null]})");
  // The walk goes in ascending key order. b_owner is the first known number met (900000001), then
  // 555 under summonerId (900000002), 12345678 in the list (900000003) and 12 under puuid
  // (900000004). The top-level summonerId 12345678 reuses 900000003, and "98765" inside e_text
  // stays because it is under 6 bytes.
  anonymize_value(a, body);
  // Numbers in the order first met: keys ascending ("3a9e..." < "98765" < "accessToken" < ...),
  // arrays by index, depth first.
  const nlohmann::json expected = {
      {"accessToken", p("<redacted-jwt>")},
      {"b_owner", 900000001},
      {"c_negative", -98765},
      {"d_fraction", 98765.0},
      {"e_text", "account 98765 of " + p("3a9e4c1b-2d7f") + " via /x/" + p("12345678") + "/y"},
      {"gameName", p("Someone Else")},
      {"idToken", ""},
      {"list", {{{"summonerId", 900000002}}, {{"summonerId", 900000003}}}},
      {"nested", {{"puuid", {p("a"), {p("b"), 900000004}}}}},
      {"profileIconId", 23},
      {"summonerId", 900000003},
      {"token", p("<redacted-jwt>")},
      {"uuid", 0},
      {p("3a9e4c1b-2d7f"), {{"puuid", p("3a9e4c1b-2d7f")}}},
      {p("98765"), true},
      {"flags", {true, nullptr}},
  };
  EXPECT_EQ(body, expected) << body.dump(1);
  // The text and the number forms of one id are not linked.
  EXPECT_EQ(a.number_pseudonyms.at(12345678), 900000003u);
}

// With no identifiers, only keys in IDENTIFYING_KEYS change values, and no key or text is touched.
TEST(AnonymizeValue, WithoutKnownIdentifiersOnlyIdentifyingKeysChange) {
  Anonymizer a = make_anonymizer(collect_identifiers(std::nullopt, std::nullopt), counting_salt());
  nlohmann::json body =
      nlohmann::json::parse(R"({"accountId": 98765, "other": 98765, "text": "3a9e4c1b-2d7f", "3a9e4c1b-2d7f": 1})");
  anonymize_value(a, body);
  EXPECT_EQ(body, (nlohmann::json{
                      {"accountId", 900000001}, {"other", 98765}, {"text", "3a9e4c1b-2d7f"}, {"3a9e4c1b-2d7f", 1}}));
}

TEST(ScrubIdentifiers, EveryOccurrenceInListOrderAlsoInsideEarlierPseudonyms) {
  const std::string first = "first-identifier";
  Anonymizer probe = make_anonymizer({}, counting_salt());
  const std::string first_pseudonym = pseudonymize_string(probe, first);
  // An identifier that happens to be part of the first one's pseudonym.
  const std::string second = first_pseudonym.substr(5, 6);
  // The same salt as probe, so the first identifier gets the same pseudonym here; "short" is 5
  // bytes and is never searched for.
  Anonymizer a = make_anonymizer({first, second, "short"}, counting_salt());
  const std::string second_pseudonym = pseudonymize_string(a, second);
  std::string expected_first = first_pseudonym;
  // The expected text is the first pseudonym with its six-character slice replaced by the second
  // identifier's pseudonym.
  expected_first.replace(5, 6, second_pseudonym);
  EXPECT_EQ(scrub_identifiers(a, first + "/" + first + "|short"), expected_first + "/" + expected_first + "|short");
  // Texts with no identifier, including the empty one, come back unchanged.
  EXPECT_EQ(scrub_identifiers(a, "nothing known"), "nothing known");
  EXPECT_EQ(scrub_identifiers(a, ""), "");
}

TEST(ScrubUserPath, TheUserNameAfterTheFirstMarkerFound) {
  struct Case {
    std::string path;
    std::string scrubbed;
  };
  const std::vector<Case> cases = {
      {R"(C:\Users\ana\AppData\Local\Riot Games\lockfile)", R"(C:\Users\<user>\AppData\Local\Riot Games\lockfile)"},
      {R"(C:\Users\ana)", R"(C:\Users\<user>)"},
      {R"(C:\Users\ana/mixed\x)", R"(C:\Users\<user>/mixed\x)"},
      {"/Users/ana/Library/lockfile", "/Users/<user>/Library/lockfile"},
      {"/home/ana/.wine/drive_c/lockfile", "/home/<user>/.wine/drive_c/lockfile"},
      {"/home/", "/home/<user>"},
      {R"(/home/bob/c\Users\ana\lockfile)", R"(/home/bob/c\Users\<user>\lockfile)"},  // "\Users\" is tried first
      {"/home/a/x/home/b/y", "/home/<user>/x/home/b/y"},                              // only the first place
      {R"(C:\users\ana\lockfile)", R"(C:\users\ana\lockfile)"},                       // case-sensitive
      {"/opt/league/lockfile", "/opt/league/lockfile"},
      {"", ""},
  };
  // Each row prints its path on failure.
  for (const auto& c : cases) EXPECT_EQ(scrub_user_path(c.path), c.scrubbed) << c.path;
}

}  // namespace
}  // namespace lcu::dump
