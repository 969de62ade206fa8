// The account link against the fake website, the fake League client (the typical account) and
// an in-memory credential store: the start request and how its answer reads, the check and what
// it stores, and the unlink.
#include "backend/website/account_link.hpp"

#include <gtest/gtest.h>

#include "backend/website/access_token.hpp"
#include "backend/website/website_test_env.hpp"
#include "lcu/util/ui_language.hpp"
#include "testsupport/test_accounts.hpp"

namespace lt::backend {
namespace {

using nlohmann::json;
using testing::in_seconds;
using testing::WebsiteEnv;
using testsupport::WebsiteReply;

// The puuid the typical fake account reports; the start body and the pending link are both checked
// against it.
const char* kPuuid = "3a9e4c1b-2d7f-4e8a-9b0c-1d2e3f4a5b6c";  // the typical account's

// A well-formed start answer; each table case changes one member of it.
json start_answer() {
  return {{"iconId", 4021},
          {"iconName", {{"de", "Poro-König"}, {"en", "Poro King"}}},
          {"expiresAt", "2025-03-01T18:14:05Z"},
          {"riotId", "Trovador#BR1"},
          {"challengeId", "ch-1"},
          {"secret", "s3cret-1"}};
}

// Adds a fake League client with the typical account, which link_start needs; link_verify and
// unlink_account run on a bare WebsiteEnv.
struct LinkEnv : WebsiteEnv {
  testsupport::FakeLeagueClient league{testsupport::account_options("typical")};
  std::optional<lcu::LcuClient> lcu = testsupport::client_for_fake(league);
};

TEST(LinkStart, SendsTheIdentityAndKeepsTheChallengeWithItsSecret) {
  lcu::ScopedUiLanguage en(lcu::kUiEnglish);
  LinkEnv env;
  env.website.answer("POST", "/api/v1/link/start", testsupport::json_reply(200, start_answer()));
  auto challenge = link_start(*env.client, env.lcu);
  ASSERT_TRUE(challenge) << challenge.error();
  // The page's view of the challenge has no challengeId or secret; those stay only in
  // client.pending.
  EXPECT_EQ(to_json(*challenge),
            R"({"iconId":4021,"iconName":{"de":"Poro-König","en":"Poro King"},"expiresAt":"2025-03-01T18:14:05Z",)"
            R"("riotId":"Trovador#BR1"})");
  const auto requests = env.website.requests_to("/api/v1/link/start");
  ASSERT_EQ(requests.size(), 1u);
  // The expected body lists members in the key order the JSON object serializes them in, the
  // identity's values in place.
  EXPECT_EQ(requests[0].body, std::string(R"({"deviceName":"LoL Trovanta Desktop","gameName":"Trovador","puuid":")") +
                                  kPuuid + R"(","region":"BR","tagLine":"BR1"})");
  EXPECT_EQ(requests[0].header("authorization"), std::nullopt);
  ASSERT_TRUE(env.client->pending);
  EXPECT_EQ(env.client->pending->challenge_id, "ch-1");
  EXPECT_EQ(env.client->pending->secret, "s3cret-1");
  EXPECT_EQ(env.client->pending->puuid, kPuuid);
  // The kept challenge equals the one returned, so the page and the pending link agree.
  EXPECT_EQ(env.client->pending->challenge, *challenge);
}

TEST(LinkStart, HowTheStartAnswerReads) {
  struct Case {
    const char* what;
    std::function<void(json&)> change;
    std::string challenge;  // the answer's JSON, or "" for the "unknown" text
  };
  // The common tail of every accepted challenge, since no case changes expiresAt or riotId when it
  // succeeds.
  const std::string names = R"("expiresAt":"2025-03-01T18:14:05Z","riotId":"Trovador#BR1"})";
  // Each case either yields the challenge JSON shown or, with "", fails with the unknown text.
  const Case cases[] = {
      {"an icon id above 32 bits wraps", [](json& a) { a["iconId"] = 4294967296ull + 7; },
       R"({"iconId":7,"iconName":{"de":"Poro-König","en":"Poro King"},)" + names},
      {"a negative icon id", [](json& a) { a["iconId"] = -1; }, ""},
      {"a fractional icon id", [](json& a) { a["iconId"] = 1.5; }, ""},
      {"an icon id as text", [](json& a) { a["iconId"] = "4021"; }, ""},
      {"no icon id", [](json& a) { a.erase("iconId"); }, ""},
      {"no iconName", [](json& a) { a.erase("iconName"); },
       R"({"iconId":4021,"iconName":{"de":null,"en":null},)" + names},
      {"iconName a string", [](json& a) { a["iconName"] = "Poro"; },
       R"({"iconId":4021,"iconName":{"de":null,"en":null},)" + names},
      {"iconName null", [](json& a) { a["iconName"] = nullptr; },
       R"({"iconId":4021,"iconName":{"de":null,"en":null},)" + names},
      {"iconName with a number",
       [](json& a) {
         // A number for de makes the whole name absent, not just de.
         a["iconName"] = {{"de", 5}};
       },
       R"({"iconId":4021,"iconName":{"de":null,"en":null},)" + names},
      {"iconName with only de",
       [](json& a) {
         // The unknown member fr is ignored and the missing en counts as null, so de alone
         // survives.
         a["iconName"] = {{"de", "Poro"}, {"fr", 1}};
       },
       R"({"iconId":4021,"iconName":{"de":"Poro","en":null},)" + names},
      {"iconName as an array of two",
       [](json& a) {
         // An array of exactly two reads as de then en.
         a["iconName"] = json::array({"Poro DE", "Poro EN"});
       },
       R"({"iconId":4021,"iconName":{"de":"Poro DE","en":"Poro EN"},)" + names},
      {"iconName as an array of three",
       [](json& a) {
         // Three elements match neither accepted shape, so both names are absent.
         a["iconName"] = json::array({"a", "b", "c"});
       },
       R"({"iconId":4021,"iconName":{"de":null,"en":null},)" + names},
      {"no expiresAt", [](json& a) { a.erase("expiresAt"); }, ""},
      {"a number riotId", [](json& a) { a["riotId"] = 1; }, ""},
      {"no challengeId", [](json& a) { a.erase("challengeId"); }, ""},
      {"no secret", [](json& a) { a.erase("secret"); }, ""},
      {"not an object", [](json& a) { a = json::array({a}); }, ""},
  };
  lcu::ScopedUiLanguage en(lcu::kUiEnglish);
  for (const Case& c : cases) {
    LinkEnv env;
    json answer = start_answer();
    c.change(answer);
    env.website.answer("POST", "/api/v1/link/start", testsupport::json_reply(200, answer));
    auto got = link_start(*env.client, env.lcu);
    // A refused answer must also leave no pending link, since the checks run before the swap.
    if (c.challenge.empty()) {
      ASSERT_FALSE(got) << c.what;
      EXPECT_EQ(got.error(), "Website error 0 (unknown)") << c.what;
      EXPECT_FALSE(env.client->pending) << c.what;
    } else {
      ASSERT_TRUE(got) << c.what << ": " << got.error();
      EXPECT_EQ(to_json(*got), c.challenge) << c.what;
    }
  }
}

TEST(LinkStart, ASecretLongerThanAnyRealOneIsRefused) {
  struct Case {
    std::size_t length;
    bool taken;
  };
  // The boundary: exactly kMaxTokenBytes is taken, one byte more is refused, and so is a very
  // large secret.
  const Case cases[] = {{kMaxTokenBytes, true}, {kMaxTokenBytes + 1, false}, {std::size_t{3} * 1000 * 1000, false}};
  // German UI, so the refusal text is checked in German.
  lcu::ScopedUiLanguage de(lcu::kUiGerman);
  for (const Case& c : cases) {
    LinkEnv env;
    json answer = start_answer();
    answer["secret"] = std::string(c.length, 's');
    env.website.answer("POST", "/api/v1/link/start", testsupport::json_reply(200, answer));
    auto got = link_start(*env.client, env.lcu);
    // On refusal nothing becomes pending; on success the long secret is kept.
    EXPECT_EQ(env.client->pending.has_value(), c.taken) << c.length;
    ASSERT_EQ(got.has_value(), c.taken) << c.length;
    if (!c.taken) {
      EXPECT_EQ(got.error(), "Die Website hat zu große Zugangsdaten geschickt. Es wurde nichts gespeichert.")
          << c.length;
    }
  }
}

// Walks the failures in the order link_start meets them: no client, no summoner, no region, then
// the website.
TEST(LinkStart, FailsWithoutAClientAnIdentityOrTheWebsite) {
  lcu::ScopedUiLanguage de(lcu::kUiGerman);
  WebsiteEnv env;
  // env has no League client, so this fails before any request.
  EXPECT_EQ(link_start(*env.client, std::nullopt).error(), "Nicht mit dem League Client verbunden");
  LinkEnv with;
  // A 404 on the summoner endpoint fails while reading the identity.
  with.league.set_reply("/lol-summoner/v1/current-summoner", testsupport::reply::Answer{404, "{}"});
  EXPECT_EQ(link_start(*with.client, with.lcu).error(),
            "LCU antwortet mit HTTP 404 auf /lol-summoner/v1/current-summoner");
  // Restores the fake's default replies, so only the next failure is in effect.
  with.league.clear_replies();
  // The region endpoint failing gives its own text, still before the website is asked.
  with.league.set_reply("/riotclient/region-locale", testsupport::reply::Answer{404, "{}"});
  EXPECT_EQ(link_start(*with.client, with.lcu).error(), "Region im Client unbekannt");
  with.league.clear_replies();
  // A website error code reaches the page as its translated text.
  with.website.answer("POST", "/api/v1/link/start", testsupport::error_reply(503, "linking_unavailable"));
  EXPECT_EQ(link_start(*with.client, with.lcu).error(),
            "Die Verknüpfung ist auf der Website noch nicht freigeschaltet (Riot-API-Key fehlt). Export funktioniert "
            "trotzdem.");
  // Only the last attempt reached the website; the earlier failures sent nothing.
  EXPECT_EQ(with.website.requests_to("/api/v1/link/start").size(), 1u);
  EXPECT_FALSE(with.client->pending);
  // The first env's website was never contacted, since link_start gave up without a client.
  EXPECT_EQ(env.website.connection_count(), 0u);
}

// A second start replaces the first, and verify sends the newer id and secret.
TEST(LinkStart, ASecondStartReplacesTheFirstAndVerifySendsIt) {
  LinkEnv env;
  json second = start_answer();
  second["challengeId"] = "ch-2";
  second["secret"] = "s3cret-2";
  // The fake answers the first start with ch-1 and the second with ch-2.
  env.website.answer_in_turn("POST", "/api/v1/link/start",
                             {testsupport::json_reply(200, start_answer()), testsupport::json_reply(200, second)});
  env.website.answer("POST", "/api/v1/link/verify", testsupport::json_reply(200, {{"linked", false}}));
  ASSERT_TRUE(link_start(*env.client, env.lcu));
  ASSERT_TRUE(link_start(*env.client, env.lcu));
  ASSERT_TRUE(webview::run_blocking(link_verify(*env.client)));
  EXPECT_EQ(env.website.requests_to("/api/v1/link/verify").at(0).body, R"({"challengeId":"ch-2","secret":"s3cret-2"})");
}

// A linked answer with all four tokens; its iconId is ignored, since a linked LinkCheck carries no
// icon ids.
json tokens_answer() {
  return {{"linked", true},
          {"profilePath", "/u/trovador-br1"},
          {"accessToken", "access-9"},
          {"accessExpiresAt", "2025-03-01T19:00:00Z"},
          {"refreshToken", "refresh-9"},
          {"refreshExpiresAt", "2025-04-01T00:00:00Z"},
          {"iconId", 4021}};
}

// For each reply the test checks the result, the request body, whether the link stays pending and
// whether a record was stored.
TEST(LinkVerify, AnswersStoresOrKeepsThePendingLink) {
  struct Case {
    const char* what;
    std::optional<WebsiteReply> reply;
    std::string answer;  // the LinkCheck (BASE for the base address) or the error text
    bool ok;
    bool pending_left;
    bool stored;
  };
  // Variants of tokens_answer, each breaking or stretching one member.
  json no_path = tokens_answer();
  no_path.erase("profilePath");
  json three_tokens = tokens_answer();
  three_tokens.erase("refreshToken");
  json wide_icon = tokens_answer();
  // Not yet linked, with an icon id just above 32 bits: verify refuses it where start would wrap
  // it.
  wide_icon["linked"] = false;
  wide_icon["iconId"] = 4294967296ull;
  json text_path = tokens_answer();
  // A number where profilePath must be text fails the answer.
  text_path["profilePath"] = 5;
  json long_token = tokens_answer();
  // One byte over the limit: refused as too large, and the link stays pending.
  long_token["refreshToken"] = std::string(kMaxTokenBytes + 1, 'r');
  json longest_token = tokens_answer();
  // Exactly at the limit: accepted and stored.
  longest_token["accessToken"] = std::string(kMaxTokenBytes, 'a');
  json long_record = tokens_answer();  // every member within its limit, the record beyond the store's
  // The long path pushes the whole record past what the credential store keeps.
  long_record["profilePath"] = "/u/" + std::string(platform::kMaxCredentialPasswordBytes - 200, 'p');
  const std::string too_large = "The website sent credentials that are too large. Nothing was stored.";
  // Columns after the reply: the answer, whether it succeeds, whether the link stays pending, and
  // whether a record is stored.
  const Case cases[] = {
      {"not yet", testsupport::json_reply(200, {{"linked", false}, {"iconId", 12}, {"currentIconId", 7}}),
       R"({"linked":false,"iconId":12,"currentIconId":7,"profileUrl":null})", true, true, false},
      {"not yet, icon ids null", testsupport::json_reply(200, {{"linked", false}, {"iconId", nullptr}}),
       R"({"linked":false,"iconId":null,"currentIconId":null,"profileUrl":null})", true, true, false},
      {"linked", testsupport::json_reply(200, tokens_answer()),
       R"({"linked":true,"iconId":null,"currentIconId":null,"profileUrl":"BASE/u/trovador-br1"})", true, false, true},
      {"linked without a profile path", testsupport::json_reply(200, no_path),
       R"({"linked":true,"iconId":null,"currentIconId":null,"profileUrl":"BASE"})", true, false, true},
      {"linked without the tokens", testsupport::json_reply(200, {{"linked", true}}), "Website error 0 (unknown)",
       false, true, false},
      {"linked with three tokens", testsupport::json_reply(200, three_tokens), "Website error 0 (unknown)", false, true,
       false},
      {"an icon id above 32 bits", testsupport::json_reply(200, wide_icon), "Website error 0 (unknown)", false, true,
       false},
      {"a profile path that is not text", testsupport::json_reply(200, text_path), "Website error 0 (unknown)", false,
       true, false},
      {"no linked member", testsupport::json_reply(200, {{"iconId", 1}}), "Website error 0 (unknown)", false, true,
       false},
      {"challenge expired", testsupport::error_reply(410, "challenge_expired"),
       "The link request expired. Please start again.", false, false, false},
      {"challenge not found", testsupport::error_reply(404, "challenge_not_found"),
       "The link request expired. Please start again.", false, false, false},
      {"too many checks", testsupport::error_reply(429, "too_many_checks"),
       "Too many checks for this link request. Please start again.", false, true, false},
      {"no answer", testsupport::dropped_reply(), "The website cannot be reached. Check your internet connection.",
       false, true, false},
      {"a token as long as allowed", testsupport::json_reply(200, longest_token),
       R"({"linked":true,"iconId":null,"currentIconId":null,"profileUrl":"BASE/u/trovador-br1"})", true, false, true},
      {"a token longer than allowed", testsupport::json_reply(200, long_token), too_large, false, true, false},
      {"a record longer than the store keeps", testsupport::json_reply(200, long_record), too_large, false, true,
       false},
  };
  lcu::ScopedUiLanguage en(lcu::kUiEnglish);
  for (const Case& c : cases) {
    WebsiteEnv env;
    // Puts a pending link in place; the body check below shows it carries ch-1 and s3cret-1.
    env.pend(in_seconds(600));
    env.website.answer("POST", "/api/v1/link/verify", *c.reply);
    auto got = webview::run_blocking(link_verify(*env.client));
    std::string expected = c.answer;
    // The profile URL depends on the fake website's address, so BASE is filled in here.
    if (auto at = expected.find("BASE"); at != std::string::npos) expected.replace(at, 4, env.website.base_url());
    if (c.ok) {
      ASSERT_TRUE(got) << c.what << ": " << got.error();
      EXPECT_EQ(to_json(*got), expected) << c.what;
    } else {
      ASSERT_FALSE(got) << c.what;
      EXPECT_EQ(got.error(), expected) << c.what;
    }
    // Every case sends the request, failures included, with the pending link's id and secret.
    EXPECT_EQ(env.website.requests_to("/api/v1/link/verify").at(0).body,
              R"({"challengeId":"ch-1","secret":"s3cret-1"})")
        << c.what;
    // Only a stored link and the expired and not-found codes clear the pending link; every other
    // failure keeps it.
    EXPECT_EQ(env.client->pending.has_value(), c.pending_left) << c.what;
    EXPECT_EQ(env.stored_text().has_value(), c.stored) << c.what;
  }
}

// A new challenge started while a check of the older one is under way stays pending, whatever the
// check's outcome: the check clears only the challenge it sent.
TEST(LinkVerify, KeepsAChallengeStartedWhileItsRequestRuns) {
  // Each reply either ends the link or clears it on failure, yet the newer challenge must survive.
  struct Case {
    const char* what;
    WebsiteReply reply;
    bool ok;
    bool stored;
  };
  const Case cases[] = {
      {"linked", testsupport::json_reply(200, tokens_answer()), true, true},
      {"challenge expired", testsupport::error_reply(410, "challenge_expired"), false, false},
      {"challenge not found", testsupport::error_reply(404, "challenge_not_found"), false, false},
  };
  for (const Case& c : cases) {
    LinkEnv env;
    json second = start_answer();
    second["challengeId"] = "ch-2";
    second["secret"] = "s3cret-2";
    env.website.answer("POST", "/api/v1/link/start", testsupport::json_reply(200, second));
    // The pending ch-1 link is what link_verify copies and sends.
    env.pend(in_seconds(600));
    // The page starts a new link while the check is on its way: the website sees the start
    // before it answers the check.
    std::optional<lcu::Result<LinkChallenge, std::string>> started;
    // The handler runs link_start while link_verify waits for the reply, which works because the
    // mutex is not held during the request.
    env.website.answer_with("POST", "/api/v1/link/verify", [&](const testsupport::WebsiteRequest&) {
      started = link_start(*env.client, env.lcu);
      return c.reply;
    });
    auto got = webview::run_blocking(link_verify(*env.client));
    EXPECT_EQ(got.has_value(), c.ok) << c.what;
    // The start inside the handler must have succeeded for the check below to mean anything.
    ASSERT_TRUE(started && *started) << c.what;
    EXPECT_EQ(env.stored_text().has_value(), c.stored) << c.what;
    // pending is read under pending_mutex, as link_verify does.
    std::lock_guard lock(env.client->pending_mutex);
    ASSERT_TRUE(env.client->pending) << c.what;
    // Whatever the outcome, ch-2 replaced ch-1 and was not cleared by the older check.
    EXPECT_EQ(env.client->pending->challenge_id, "ch-2") << c.what;
    EXPECT_EQ(env.client->pending->secret, "s3cret-2") << c.what;
  }
}

// The stored record takes the riot id and puuid from the pending link and an empty path when none
// is sent.
TEST(LinkVerify, StoresTheTokensWithTheStartsRiotIdAndPuuid) {
  WebsiteEnv env;
  env.pend(in_seconds(600));
  json answer = tokens_answer();
  answer.erase("profilePath");
  env.website.answer("POST", "/api/v1/link/verify", testsupport::json_reply(200, answer));
  ASSERT_TRUE(webview::run_blocking(link_verify(*env.client)));
  // The puuid expected is lasting_record's, so the pending link from pend carries it.
  EXPECT_EQ(read_stored(env.stored_text().value_or("")),
            (Stored{"access-9", "2025-03-01T19:00:00Z", "refresh-9", "2025-04-01T00:00:00Z", "", "Trovador#BR1",
                    testing::lasting_record().puuid}));
}

TEST(LinkVerify, WithoutAPendingLinkNoRequestIsSent) {
  lcu::ScopedUiLanguage de(lcu::kUiGerman);
  WebsiteEnv env;
  // The check fails on the missing pending link before any connection is made.
  EXPECT_EQ(webview::run_blocking(link_verify(*env.client)).error(), "Keine laufende Verknüpfung.");
  EXPECT_EQ(env.website.connection_count(), 0u);
}

// A store that refuses to save leaves the link pending, so the check can be run again.
TEST(LinkVerify, AStoreThatRefusesTheRecordKeepsThePendingLink) {
  lcu::ScopedUiLanguage en(lcu::kUiEnglish);
  auto refusing = std::make_shared<testsupport::MemoryCredentialStore>();
  // A Platform error from the store reaches the page as the keychain text.
  refusing->fail_with({platform::CredentialError::Kind::Platform, "no Secret Service"});
  testsupport::FakeWebsite website;
  auto client = testing::website_client_for(website.base_url(), refusing);
  // Set without the mutex, since nothing else runs in this test.
  client->pending = PendingLink{"ch-1", "s", LinkChallenge{}, "p"};
  website.answer("POST", "/api/v1/link/verify", testsupport::json_reply(200, tokens_answer()));
  EXPECT_EQ(webview::run_blocking(link_verify(*client)).error(), "The system keychain is not available.");
  EXPECT_TRUE(client->pending);
}

// A store that fails to delete what it holds (a locked keychain).
class DeleteRefusingStore final : public platform::CredentialStore {
 public:
  // Reads and writes go to an in-memory store, so a record can be saved first.
  lcu::Result<std::string, platform::CredentialError> get(std::string_view s, std::string_view u) const override {
    return inner.get(s, u);
  }
  lcu::Result<void, platform::CredentialError> set(std::string_view s, std::string_view u,
                                                   std::string_view p) override {
    return inner.set(s, u, p);
  }
  // Deletion always fails, as with a locked keychain.
  lcu::Result<void, platform::CredentialError> remove(std::string_view, std::string_view) override {
    return lcu::fail(platform::CredentialError{platform::CredentialError::Kind::Platform, "locked"});
  }
  testsupport::MemoryCredentialStore inner;
};

// Three parts: nothing stored, a stored record with a pending link, and a store that cannot
// delete.
TEST(UnlinkAccount, RemovesTheRecordAndThePendingLink) {
  {
    WebsiteEnv env;  // nothing to remove: still a success
    EXPECT_TRUE(webview::run_blocking(unlink_account(*env.client)));
  }
  WebsiteEnv env;
  env.store_record(testing::lasting_record());
  env.pend(in_seconds(600));
  EXPECT_TRUE(webview::run_blocking(unlink_account(*env.client)));
  EXPECT_EQ(env.stored_text(), std::nullopt);
  EXPECT_FALSE(env.client->pending);
  EXPECT_EQ(env.website.connection_count(), 0u);  // the website is not told

  // A store that cannot delete: the tokens stay, so the unlink must not claim success.
  lcu::ScopedUiLanguage en(lcu::kUiEnglish);
  auto store = std::make_shared<DeleteRefusingStore>();
  auto client = testing::website_client_for(env.website.base_url(), store);
  // Saving works because set reaches the inner store.
  ASSERT_TRUE(save_stored_credentials(*client, testing::lasting_record()));
  // An empty pending link, to show unlink clears it even when the delete fails.
  client->pending = PendingLink{};
  // The delete failure is reported as the keychain text instead of a success.
  EXPECT_EQ(webview::run_blocking(unlink_account(*client)).error(), "The system keychain is not available.");
  // The pending link is cleared before the error is returned.
  EXPECT_FALSE(client->pending);
}

}  // namespace
}  // namespace lt::backend
