// The stored credentials and the access-token rules against the fake website and an in-memory
// credential store (one test through the real Secret Service).
#include "backend/website/access_token.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <thread>

#include <unistd.h>

#include "backend/website/website_test_env.hpp"
#include "platform/linux/secret_service_store.hpp"

namespace lt::backend {
namespace {

using nlohmann::json;
using testing::WebsiteEnv;
using testsupport::WebsiteReply;

using testing::in_seconds;

// Each case traces the strict rule: with now at 18:00:00Z, "18:01:00Z" and 60 give left = 60e9 ns,
// which is not below 60 × 1e9, so false. Instants the reader refuses go to beyond_the_clock:
// "9999-…" becomes "2001-…", parses, and year 9999 ≥ 2200 reads as far ahead (false). "2400-02-29"
// is a leap year, so "2000-02-29" parses (false). "2300-02-29" is not, so "2001-02-29" fails and
// counts as expired (true). "1600-…" lies below the span and is expired too.
TEST(ExpiresWithin, IsStrictlyLessThanTheSecondsLeft) {
  // A fixed instant keeps every case independent of the real clock. The literal parses, so the
  // dereference holds.
  const lcu::SysTime now = *lcu::parse_rfc3339("2025-03-01T18:00:00Z");
  // One row per check: the instant text, the margin in seconds and the expected answer of
  // expires_within.
  struct Case {
    const char* instant;
    std::int64_t seconds;
    bool within;
  };
  // "1677-09-22" and "2262-04-10" parse inside the clock's span, and their distance from now is
  // computed in 128 bits. "2200-01-01" with eighteen zeros parses as an instant, because fraction
  // digits past the ninth are read over.
  const Case cases[] = {
      {"2025-03-01T18:01:01Z", 60, false},           // 61 s left: reused
      {"2025-03-01T18:00:59Z", 60, true},            // 59 s left: refreshed
      {"2025-03-01T18:01:00Z", 60, false},           // exactly 60 s is not within 60 s
      {"2025-03-01T18:00:59.999999999Z", 60, true},  // to the nanosecond
      {"2025-03-01T19:01:00+01:00", 60, false},      // an offset
      {"2025-03-01T18:00:00Z", 0, false},            // now is not in the past
      {"2025-03-01T17:59:59.5Z", 0, true},
      {"1677-09-22T00:00:00Z", 0, true},  // far apart instants do not overflow
      {"2262-04-10T00:00:00Z", 60, false},
      {"9999-12-31T23:59:59Z", 60, false},  // beyond the clock's span, still far ahead
      {"2400-02-29T00:00:00+01:00", 0, false},
      {"2300-02-29T00:00:00Z", 0, true},  // no such day
      {"1600-01-01T00:00:00Z", 0, true},
      {"2025-03-01 18:00:00", 0, true},  // does not parse: expired
      {"", 60, true},
      {"2025-03-01T18:00:00", 0, true},  // no offset
      // Fractions of any length are instants; past the ninth digit they are read over.
      {"2025-03-01T18:00:40.1234567890Z", 0, false},
      {"2025-03-01T18:01:00.0000000000Z", 60, false},
      {"2025-03-01T18:00:00.0000000009Z", 0, false},  // truncated to now, which is not past
      {"2025-03-01T17:59:59.9999999999Z", 0, true},
      {"2200-01-01T00:00:00.000000000000000000Z", 60, false},
      {"9999-12-31T23:59:59.9999999999Z", 60, false},
  };
  // The three-argument overload is used so that `now` stays fixed. The instant is streamed so that
  // a failing row names itself.
  for (const Case& c : cases) EXPECT_EQ(expires_within(c.instant, c.seconds, now), c.within) << c.instant;
}

// What a refresh answer holds.
json tokens(const std::string& suffix, std::int64_t access_seconds = 3600) {
  // Both tokens carry `suffix`, so a test can tell which refresh answer a record came from: "2"
  // yields access-2 and refresh-2, as the Refreshed checks expect. The refresh token lasts 30 days
  // (86400 × 30 seconds) from the real clock.
  return {{"accessToken", "access-" + suffix},
          {"accessExpiresAt", in_seconds(access_seconds)},
          {"refreshToken", "refresh-" + suffix},
          {"refreshExpiresAt", in_seconds(86400 * 30)}};
}

// A store whose writes fail while reads and deletes work (the keychain refuses a new item).
class WriteRefusingStore final : public platform::CredentialStore {
 public:
  // Reads go to `inner`, so a record seeded there is what load_stored_credentials sees.
  lcu::Result<std::string, platform::CredentialError> get(std::string_view s, std::string_view u) const override {
    return inner.get(s, u);
  }
  // Every write fails with Kind::Platform, which save_stored_credentials reports as "keyring".
  lcu::Result<void, platform::CredentialError> set(std::string_view, std::string_view, std::string_view) override {
    return lcu::fail(platform::CredentialError{platform::CredentialError::Kind::Platform, "locked"});
  }
  // Removal goes through to `inner`, so delete_stored_credentials really clears the seeded record.
  lcu::Result<void, platform::CredentialError> remove(std::string_view s, std::string_view u) override {
    return inner.remove(s, u);
  }
  // Tests seed this directly, going around the refusing `set`.
  testsupport::MemoryCredentialStore inner;
};

// Each case seeds a lasting record with its own two expiries and installs the refresh answer. It
// then checks the result, how many refresh requests were sent, and what the store holds
// afterwards.
TEST(GetAccessToken, ReusesRefreshesOrEndsTheLink) {
  // Unchanged means the stored text is byte for byte the seeded record. Deleted means nothing is
  // stored. Refreshed means the new tokens were stored with the other fields kept.
  enum class After { Unchanged, Refreshed, Deleted };
  struct Case {
    const char* what;
    std::string access_expires;
    std::string refresh_expires;
    bool force;
    std::optional<WebsiteReply> refresh;  // the refresh endpoint's answer, when asked
    std::string token_or_code;            // the token on success, else the error code
    std::uint16_t status;                 // the error's status
    std::size_t refresh_requests;
    After after;
  };
  // 30 s is below the 60 s margin, so a refresh is due. 3600 s is well beyond it. −10 s makes a
  // refresh expiry count as past, since refresh expiry is checked with a zero margin.
  const std::string soon = in_seconds(30);
  const std::string later = in_seconds(3600);
  const std::string past = in_seconds(-10);
  const WebsiteReply fresh = testsupport::json_reply(200, tokens("2"));
  // Without refreshExpiresAt the answer does not read as tokens, so the call fails with "unknown"
  // before anything is saved.
  json incomplete = tokens("2");
  incomplete.erase("refreshExpiresAt");
  // One byte over kMaxTokenBytes makes tokens_fit false, which gives "credentials_too_large" with
  // the store untouched.
  json long_token = tokens("2");
  long_token["accessToken"] = std::string(kMaxTokenBytes + 1, 'a');
  // Each token is exactly kMaxTokenBytes and passes, since tokens_fit refuses only longer ones.
  // Each expiry is 20 + (kMaxTokenBytes − 30) + 1 = kMaxTokenBytes − 9 bytes and still parses. The
  // record text as a whole then fails platform::check_password_size in save_stored_credentials.
  json long_record = tokens("2");  // each token within its limit, together beyond the store's
  for (const char* name : {"accessToken", "refreshToken"}) long_record[name] = std::string(kMaxTokenBytes, 't');
  long_record["refreshExpiresAt"] = "2200-01-01T00:00:00." + std::string(kMaxTokenBytes - 30, '0') + "Z";
  long_record["accessExpiresAt"] = long_record["refreshExpiresAt"];
  const WebsiteReply too_long = testsupport::json_reply(200, long_token);
  const Case cases[] = {
      {"a valid token is reused", later, later, false, fresh, "access-1", 0, 0, After::Unchanged},
      {"an expired refresh token is not looked at while the access token is valid", later, past, false, fresh,
       "access-1", 0, 0, After::Unchanged},
      {"a token about to expire is refreshed", soon, later, false, fresh, "access-2", 0, 1, After::Refreshed},
      {"force refreshes a valid token", later, later, true, fresh, "access-2", 0, 1, After::Refreshed},
      {"an unreadable access expiry always refreshes", "soon", later, false, fresh, "access-2", 0, 1, After::Refreshed},
      {"an access expiry with ten fraction digits is read, so the token is reused", "2200-01-01T00:00:00.0000000000Z",
       later, false, fresh, "access-1", 0, 0, After::Unchanged},
      {"a refresh expiry with ten fraction digits is read, so a due refresh keeps the link", soon,
       "2200-01-01T00:00:00.0000000000Z", false, fresh, "access-2", 0, 1, After::Refreshed},
      {"an expired refresh token ends the link without a request", soon, past, false, fresh, "relink", 0, 0,
       After::Deleted},
      {"an unreadable refresh expiry ends the link when a refresh is needed", soon, "never", false, fresh, "relink", 0,
       0, After::Deleted},
      {"force with an expired refresh token ends the link", later, past, true, fresh, "relink", 0, 0, After::Deleted},
      {"a refresh answered 401 ends the link", soon, later, false, testsupport::error_reply(401, "revoked"), "relink",
       0, 1, After::Deleted},
      {"a refresh answered 400 keeps the record", soon, later, false,
       testsupport::error_reply(400, "invalid_refresh_token"), "invalid_refresh_token", 400, 1, After::Unchanged},
      {"a refresh without an answer keeps the record", soon, later, false, testsupport::dropped_reply(), "network", 0,
       1, After::Unchanged},
      {"a refresh answer without refreshExpiresAt keeps the record", soon, later, false,
       testsupport::json_reply(200, incomplete), "unknown", 0, 1, After::Unchanged},
      {"a refresh answer that is not an object keeps the record", soon, later, false,
       testsupport::json_reply(200, json::array({1})), "unknown", 0, 1, After::Unchanged},
      {"a refreshed token longer than allowed keeps the record", soon, later, false, too_long, "credentials_too_large",
       0, 1, After::Unchanged},
      {"refreshed tokens too long together for the store keep the record", soon, later, false,
       testsupport::json_reply(200, long_record), "credentials_too_large", 0, 1, After::Unchanged},
  };
  // A new environment per case keeps the store, the installed answers and the request log from
  // leaking between cases.
  for (const Case& c : cases) {
    WebsiteEnv env;
    Stored record = testing::lasting_record();
    record.access_expires_at = c.access_expires;
    record.refresh_expires_at = c.refresh_expires;
    env.store_record(record);
    // The answer is installed even where no request is expected, so a zero count shows the code
    // chose not to ask.
    if (c.refresh) env.website.answer("POST", "/api/v1/token/refresh", *c.refresh);

    // run_blocking drives the task to completion on this thread.
    auto got = webview::run_blocking(get_access_token(*env.client, c.force));
    // token_or_code is a token for cases beginning "access-" and an error code for all others.
    if (!c.token_or_code.starts_with("access-")) {
      ASSERT_FALSE(got) << c.what;
      EXPECT_EQ(got.error().code, c.token_or_code) << c.what;
      // Errors made locally, such as "relink", "network" or "unknown", carry status 0. A website
      // error such as the 400 keeps the answer's status.
      EXPECT_EQ(got.error().status, c.status) << c.what;
    } else {
      ASSERT_TRUE(got) << c.what << ": " << got.error().code;
      EXPECT_EQ(got->token, c.token_or_code) << c.what;
      EXPECT_EQ(got->record.access_token, c.token_or_code) << c.what;
    }
    // The refresh body carries the seeded refresh token, "refresh-1". It is posted without a
    // bearer, because post_json receives std::nullopt for the token.
    const auto refreshes = env.website.requests_to("/api/v1/token/refresh");
    ASSERT_EQ(refreshes.size(), c.refresh_requests) << c.what;
    if (!refreshes.empty()) {
      EXPECT_EQ(refreshes[0].body, R"({"refreshToken":"refresh-1"})") << c.what;
      EXPECT_EQ(refreshes[0].header("authorization"), std::nullopt) << c.what;
    }
    switch (c.after) {
      case After::Unchanged:
        // Comparing with write_stored of the seeded record proves nothing was saved or deleted.
        EXPECT_EQ(env.stored_text(), write_stored(record)) << c.what;
        break;
      case After::Deleted:
        EXPECT_EQ(env.stored_text(), std::nullopt) << c.what;
        break;
      // The new expiries come from in_seconds on the real clock, so they are copied from the
      // stored record. Only the tokens are fixed here.
      case After::Refreshed: {
        Stored expected = record;
        expected.access_token = "access-2";
        expected.refresh_token = "refresh-2";
        // value_or("") turns a missing record into a failed read, which the next assertion
        // reports, instead of throwing.
        const auto now_stored = read_stored(env.stored_text().value_or(""));
        ASSERT_TRUE(now_stored) << c.what;
        expected.access_expires_at = now_stored->access_expires_at;
        expected.refresh_expires_at = now_stored->refresh_expires_at;
        EXPECT_EQ(*now_stored, expected) << c.what;  // profile path, Riot ID and PUUID kept
        EXPECT_EQ(got->record, expected) << c.what;
        break;
      }
    }
  }
}

// load_stored_credentials yields nothing for a missing record and for one that does not read.
// get_access_token then answers "not_linked" even when forced, opens no connection and leaves the
// text in the store as it was.
TEST(GetAccessToken, WithoutAUsableRecordTheDeviceIsNotLinked) {
  struct Case {
    const char* what;
    std::optional<std::string> text;
  };
  const std::string written = write_stored(testing::lasting_record());
  const Case cases[] = {
      {"nothing stored", std::nullopt},
      {"a record written by hand without its puuid", R"({"accessToken":"a","accessExpiresAt":"2999-01-01T00:00:00Z",)"
                                                     R"("refreshToken":"r","refreshExpiresAt":"2999-01-01T00:00:00Z",)"
                                                     R"("profilePath":"","riotId":"x"})"},
      {"not JSON", "access-1"},
  };
  for (const Case& c : cases) {
    WebsiteEnv env;
    if (c.text) {
      // Writing straight to the store, not through write_stored, lets a case hold any text at all.
      ASSERT_TRUE(env.store->set(testing::kTestIdentifier, kCredentialUser, *c.text));
    }
    // Forcing shows that "not_linked" is decided before any refresh decision.
    auto got = webview::run_blocking(get_access_token(*env.client, true));
    ASSERT_FALSE(got) << c.what;
    EXPECT_EQ(got.error(), new_website_error("not_linked")) << c.what;
    // An empty optional on both sides covers the "nothing stored" case.
    EXPECT_EQ(env.stored_text(), c.text) << c.what << ": an unreadable record is left alone";
    EXPECT_EQ(env.website.connection_count(), 0u) << c.what;
  }
  // A record with a member more reads.
  WebsiteEnv env;
  // The written text ends with its closing brace, which is replaced to add one member. This shows
  // read_stored accepts a member it does not know.
  ASSERT_TRUE(env.store->set(testing::kTestIdentifier, kCredentialUser,
                             written.substr(0, written.size() - 1) + R"(,"note":"hand-made"})"));
  EXPECT_TRUE(webview::run_blocking(get_access_token(*env.client, false)));
}

// Two stores: one that refuses from the start, so the client gets no entry, and one that refuses
// only writes.
TEST(StoredCredentials, AStoreThatRefusesLeavesNoLinkAndNoSave) {
  // No entry at all: loads find nothing, saves fail with "keyring", deletes do nothing.
  auto refusing = std::make_shared<testsupport::MemoryCredentialStore>();
  // With the store failing, website_client_for leaves `entry` empty, as asserted just below.
  refusing->fail_with({platform::CredentialError::Kind::Platform, "no Secret Service"});
  WebsiteEnv env;
  auto without_entry = testing::website_client_for(env.website.base_url(), refusing);
  ASSERT_FALSE(without_entry->entry.has_value());
  EXPECT_EQ(load_stored_credentials(*without_entry), std::nullopt);
  // With no entry, the save fails with "keyring" before anything reaches the store.
  EXPECT_EQ(save_stored_credentials(*without_entry, testing::lasting_record()).error(), new_website_error("keyring"));
  // With no entry, the delete returns at once. It is called only to show that it neither fails nor
  // throws.
  delete_stored_credentials(*without_entry);
  EXPECT_EQ(webview::run_blocking(get_access_token(*without_entry, false)).error(), new_website_error("not_linked"));

  // A store that refuses the write of refreshed tokens: "keyring", and the old record stays.
  auto store = std::make_shared<WriteRefusingStore>();
  auto client = testing::website_client_for(env.website.base_url(), store);
  Stored record = testing::lasting_record();
  // Ten seconds left is under the 60 s margin, so the next get_access_token refreshes.
  record.access_expires_at = in_seconds(10);
  ASSERT_TRUE(store->inner.set(testing::kTestIdentifier, kCredentialUser, write_stored(record)));
  env.website.answer("POST", "/api/v1/token/refresh", testsupport::json_reply(200, tokens("2")));
  // The refresh succeeds, but saving the new tokens fails. The new tokens are changed only in a
  // local copy, so none of them are kept.
  EXPECT_EQ(webview::run_blocking(get_access_token(*client, false)).error(), new_website_error("keyring"));
  EXPECT_EQ(load_stored_credentials(*client), record);
  // Deleting ignores every failure, a missing record included.
  delete_stored_credentials(*client);
  delete_stored_credentials(*client);
  EXPECT_EQ(load_stored_credentials(*client), std::nullopt);
}

// The request runs with the current token. Only a 401 leads to one forced refresh and one more
// run, and the refresh's own failure replaces the answer.
TEST(WithAccessToken, RepeatsOnceAfterA401WithAFreshToken) {
  struct Case {
    const char* what;
    std::vector<WebsiteReply> me;         // the answers of "/api/v1/me" in turn
    std::optional<WebsiteReply> refresh;  // the forced refresh's answer
    bool refresh_expired;                 // the stored refresh token has run out
    // The JSON expected on success. When it is empty, `error` is expected instead.
    std::optional<json> value;
    WebsiteError error;
    std::vector<std::string> bearers;  // the tokens "/api/v1/me" saw
    // Whether a record is still stored afterwards. A refused or expired refresh deletes it.
    bool record_kept;
  };
  // In "401 and an expired refresh token", the first call reuses the still-valid access-1 without
  // looking at the refresh expiry. Only the forced call sees that it has run out, deletes the
  // record and answers "relink" without a request.
  const Case cases[] = {
      {"success at once",
       {testsupport::json_reply(200, {{"riotId", "A#1"}})},
       std::nullopt,
       false,
       json{{"riotId", "A#1"}},
       {},
       {"Bearer access-1"},
       true},
      {"an error other than 401 is final",
       {testsupport::error_reply(500, "boom")},
       std::nullopt,
       false,
       std::nullopt,
       {"boom", {}, 500},
       {"Bearer access-1"},
       true},
      {"401, refresh, success",
       {testsupport::error_reply(401, "expired"), testsupport::json_reply(200, {{"riotId", "A#2"}})},
       testsupport::json_reply(200, tokens("2")),
       false,
       json{{"riotId", "A#2"}},
       {},
       {"Bearer access-1", "Bearer access-2"},
       true},
      {"401 twice: the second answer is final",
       {testsupport::error_reply(401, "expired"), testsupport::error_reply(401, "still_expired")},
       testsupport::json_reply(200, tokens("2")),
       false,
       std::nullopt,
       {"still_expired", {}, 401},
       {"Bearer access-1", "Bearer access-2"},
       true},
      {"401 and a refused refresh: relink",
       {testsupport::error_reply(401, "expired")},
       testsupport::error_reply(401, "revoked"),
       false,
       std::nullopt,
       new_website_error("relink"),
       {"Bearer access-1"},
       false},
      {"401 and an expired refresh token: relink without a refresh",
       {testsupport::error_reply(401, "expired")},
       std::nullopt,
       true,
       std::nullopt,
       new_website_error("relink"),
       {"Bearer access-1"},
       false},
      {"401 and a refresh without an answer: network",
       {testsupport::error_reply(401, "expired")},
       testsupport::dropped_reply(),
       false,
       std::nullopt,
       new_website_error("network"),
       {"Bearer access-1"},
       true},
  };
  for (const Case& c : cases) {
    WebsiteEnv env;
    Stored record = testing::lasting_record();
    // One second in the past is enough, since a refresh expiry is checked with a zero margin.
    if (c.refresh_expired) record.refresh_expires_at = in_seconds(-1);
    env.store_record(record);
    // The me answers are given in order, one per request, so the second run sees the second reply.
    env.website.answer_in_turn("GET", "/api/v1/me", c.me);
    if (c.refresh) env.website.answer("POST", "/api/v1/token/refresh", *c.refresh);

    auto got = webview::run_blocking(
        with_access_token(*env.client, [&](const std::string& token) { return fetch_me(*env.client, token); }));
    if (c.value) {
      ASSERT_TRUE(got) << c.what << ": " << got.error().code;
      EXPECT_EQ(*got, *c.value) << c.what;
    } else {
      ASSERT_FALSE(got) << c.what;
      EXPECT_EQ(got.error(), c.error) << c.what;
    }
    std::vector<std::string> bearers;
    for (const auto& r : env.website.requests_to("/api/v1/me"))
      bearers.push_back(r.header("authorization").value_or(""));
    EXPECT_EQ(bearers, c.bearers) << c.what;
    EXPECT_EQ(env.stored_text().has_value(), c.record_kept) << c.what;
    if (c.refresh_expired) {
      EXPECT_TRUE(env.website.requests_to("/api/v1/token/refresh").empty()) << c.what;
    }
  }
  // Not linked: no request at all.
  WebsiteEnv env;
  EXPECT_EQ(webview::run_blocking(
                with_access_token(*env.client, [&](const std::string& t) { return fetch_me(*env.client, t); }))
                .error(),
            new_website_error("not_linked"));
  EXPECT_EQ(env.website.connection_count(), 0u);
}

TEST(GetAccessToken, TwoCallersAtOnceCauseOneRefresh) {
  WebsiteEnv env;
  Stored record = testing::lasting_record();
  // With 30 s left both callers are under the margin, so each would refresh if it read the old
  // record.
  record.access_expires_at = in_seconds(30);
  env.store_record(record);
  // The refresh answer waits until a second refresh arrives or two seconds pass: without the
  // token lock, both callers find the old token and both refresh inside that window.
  std::mutex mutex;
  std::condition_variable arrived;
  int refreshes = 0;
  // The handler counts arrivals, wakes any waiter, and waits up to two seconds for a second
  // arrival. Answer n returns tokens n + 1, so the first refresh yields access-2 and any second
  // one access-3. With the lock in place only one arrives, and it waits out the full two seconds.
  env.website.answer_with("POST", "/api/v1/token/refresh", [&](const testsupport::WebsiteRequest&) {
    std::unique_lock lock(mutex);
    const int n = ++refreshes;
    arrived.notify_all();
    arrived.wait_for(lock, std::chrono::seconds(2), [&] { return refreshes > 1; });
    return testsupport::json_reply(200, tokens(std::to_string(n + 1)));
  });
  // Both start as failures, so a thread that never assigns shows up as a failed assertion.
  lcu::Result<AccessToken, WebsiteError> first = lcu::fail(WebsiteError{});
  lcu::Result<AccessToken, WebsiteError> second = lcu::fail(WebsiteError{});
  {
    // The jthreads join when the block ends, so both results are set before they are checked.
    std::jthread a([&] { first = webview::run_blocking(get_access_token(*env.client, false)); });
    std::jthread b([&] { second = webview::run_blocking(get_access_token(*env.client, false)); });
  }
  ASSERT_TRUE(first);
  ASSERT_TRUE(second);
  // One refresh only: the second caller waits on token_lock, then loads the record the first
  // saved. That record's access-2 has an hour left, so it is reused.
  EXPECT_EQ(env.website.requests_to("/api/v1/token/refresh").size(), 1u);
  EXPECT_EQ(first->token, "access-2");
  EXPECT_EQ(second->token, "access-2");
}

// This runs against the system credential store over the session bus and is skipped when there is
// none.
TEST(StoredCredentials, ALinkRecordThroughTheSecretService) {
  if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr)
    GTEST_SKIP() << "no D-Bus session: run under dbus-run-session with gnome-keyring (scripts/test does)";
  testsupport::FakeWebsite website;
  // A service of its own: other tests share the keyring.
  const std::string service = "dev.corvelle.loltrovanta.test-website-" + std::to_string(::getpid());
  HttpClientSettings settings = website_http_settings();
  // The client trusts the fake website's own certificate instead of the system roots.
  settings.root_pem_override = testsupport::FakeWebsite::root_pem();
  auto client = make_website_client(website.base_url(), settings, platform::make_system_credential_store(), service);
  ASSERT_TRUE(client);
  WebsiteClient& c = **client;
  ASSERT_TRUE(c.entry.has_value());
  // A new service starts with nothing stored.
  EXPECT_EQ(load_stored_credentials(c), std::nullopt);

  Stored record = testing::lasting_record();
  // A non-ASCII Riot ID checks that the record text round-trips through the store unchanged.
  record.riot_id = "Jörg#EUW";
  // Five seconds left forces the refresh below through the real store.
  record.access_expires_at = in_seconds(5);
  ASSERT_TRUE(save_stored_credentials(c, record));
  EXPECT_EQ(load_stored_credentials(c), record);
  // A refresh writes the new tokens through the same store.
  website.answer("POST", "/api/v1/token/refresh", testsupport::json_reply(200, tokens("2")));
  auto token = webview::run_blocking(get_access_token(c, false));
  ASSERT_TRUE(token) << token.error().code;
  EXPECT_EQ(token->token, "access-2");
  // The record returned by the call equals what the store now holds.
  EXPECT_EQ(load_stored_credentials(c), token->record);
  delete_stored_credentials(c);
  EXPECT_EQ(load_stored_credentials(c), std::nullopt);
  // Nothing is left, so this delete meets a missing record and still must not fail.
  delete_stored_credentials(c);  // nothing left: still no failure
}

// A token of any size from the website reaches the Secret Service only when it is small: a huge
// one would end the process inside libsecret (the session bus drops a message over 64 MiB).
TEST(StoredCredentials, HugeTokensFromTheWebsiteNeverReachTheSecretService) {
  if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr)
    GTEST_SKIP() << "no D-Bus session: run under dbus-run-session with gnome-keyring (scripts/test does)";
  testsupport::FakeWebsite website;
  const std::string service = "dev.corvelle.loltrovanta.test-huge-" + std::to_string(::getpid());
  HttpClientSettings settings = website_http_settings();
  settings.root_pem_override = testsupport::FakeWebsite::root_pem();
  auto client = make_website_client(website.base_url(), settings, platform::make_system_credential_store(), service);
  ASSERT_TRUE(client);
  WebsiteClient& c = **client;
  Stored record = testing::lasting_record();
  record.access_expires_at = in_seconds(5);
  // A seeded record that is due for refresh, so every case below asks the website.
  ASSERT_TRUE(save_stored_credentials(c, record));

  struct Case {
    std::size_t token_bytes;
    const char* code;
  };
  // The first two sizes are read in full and then refused by tokens_fit. The last is stopped while
  // the answer arrives, before it is read.
  const Case cases[] = {
      {kMaxTokenBytes + 1, "credentials_too_large"},
      {std::size_t{3} * 1000 * 1000, "credentials_too_large"},
      {std::size_t{66} * 1000 * 1000, "answer_too_large"},  // cut off while it arrives
  };
  for (const Case& c2 : cases) {
    json answer = tokens("2");
    answer["accessToken"] = std::string(c2.token_bytes, 'a');
    website.answer("POST", "/api/v1/token/refresh", testsupport::json_reply(200, answer));
    auto token = webview::run_blocking(get_access_token(c, false));
    ASSERT_FALSE(token) << c2.token_bytes;
    EXPECT_EQ(token.error().code, c2.code) << c2.token_bytes;
    // Whatever the failure, the seeded record must still be stored unchanged.
    EXPECT_EQ(load_stored_credentials(c), record) << c2.token_bytes << ": the old record stays";
  }
  // The store and the link still work.
  website.answer("POST", "/api/v1/token/refresh", testsupport::json_reply(200, tokens("3")));
  auto token = webview::run_blocking(get_access_token(c, false));
  ASSERT_TRUE(token) << token.error().code;
  EXPECT_EQ(token->token, "access-3");
  EXPECT_EQ(load_stored_credentials(c), token->record);
  // Removes the entry this run created.
  delete_stored_credentials(c);
}

}  // namespace
}  // namespace lt::backend
