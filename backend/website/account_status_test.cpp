// account_status against the fake website and an in-memory credential store: the offline
// answer from the record and the pending link, what the website adds online, and how a link the
// website has ended reads.
#include "backend/website/account_status.hpp"

#include <gtest/gtest.h>

#include "backend/website/website_test_env.hpp"

namespace lt::backend {
namespace {

using nlohmann::json;
using testing::in_seconds;
using testing::WebsiteEnv;
using testsupport::WebsiteReply;

// The answer written, with the fake's base address in place of "BASE".
std::string with_base(std::string text, const std::string& base) {
  // Each replacement restarts the search where the inserted address begins, so every "BASE" in an
  // answer is replaced; linked_online has two.
  for (std::size_t at = text.find("BASE"); at != std::string::npos; at = text.find("BASE", at))
    text.replace(at, 4, base);
  return text;
}

// One fresh environment per case, so records, pending links and fake replies never carry over from
// one case to the next.
TEST(AccountStatus, AnswersFromTheRecordThePendingLinkAndTheWebsite) {
  enum class Pending { None, Running, Expired };
  struct Case {
    const char* what;
    std::optional<Stored> record;
    Pending pending;
    bool online;
    // Served one per request in this order; an empty list registers no answer, and the me_requests
    // column shows whether the route was asked at all.
    std::vector<WebsiteReply> me;         // "/api/v1/me" in turn
    std::optional<WebsiteReply> refresh;  // "/api/v1/token/refresh"
    std::string answer;                   // with BASE for the base address; CHALLENGE for the pending one
    std::size_t me_requests;
    bool record_left;
    bool pending_left;
  };
  // lasting_record is the baseline, and every variant below changes a single field of it.
  const Stored record = testing::lasting_record();
  Stored empty_path = record;
  empty_path.profile_path = "";
  Stored soon_refresh_gone = record;
  // The access token expires in 30 s and the refresh token expired 5 s ago, so a refresh is due
  // but impossible; the "ends the link before any request" case expects the record gone and 0
  // requests to "/api/v1/me".
  soon_refresh_gone.access_expires_at = in_seconds(30);
  soon_refresh_gone.refresh_expires_at = in_seconds(-5);
  Stored valid_refresh_gone = record;
  // Only the refresh token has expired; the access token stays as lasting, so the request goes out
  // with it and the answer is the full online one.
  valid_refresh_gone.refresh_expires_at = in_seconds(-5);
  const std::string not_linked =
      R"({"linked":false,"riotId":null,"profileUrl":null,"lastUpload":null,"visibility":null,"pending":null,"website":"BASE"})";
  const std::string not_linked_pending =
      R"({"linked":false,"riotId":null,"profileUrl":null,"lastUpload":null,"visibility":null,"pending":CHALLENGE,"website":"BASE"})";
  const std::string linked_offline =
      R"({"linked":true,"riotId":"Trovador#BR1","profileUrl":"BASE/u/trovador-br1","lastUpload":null,"visibility":null,"pending":null,"website":"BASE"})";
  const std::string linked_online =
      R"({"linked":true,"riotId":"Trovador#BR2","profileUrl":"BASE/u/new","lastUpload":"2025-03-01T18:04:05Z","visibility":"public","pending":null,"website":"BASE"})";
  const WebsiteReply full = testsupport::json_reply(200, {{"riotId", "Trovador#BR2"},
                                                          {"profilePath", "/u/new"},
                                                          {"lastUpload", "2025-03-01T18:04:05Z"},
                                                          {"visibility", "public"}});
  // Columns in order: label, stored record, pending state, online, me replies, refresh reply,
  // expected JSON, me request count, record kept, pending kept. Trace of "401 and a refused
  // refresh": me answers 401, the refresh is refused with 401, the record is deleted, and the
  // offline re-read answers not linked while the running challenge is kept. That gives
  // not_linked_pending, 1 request, record_left false and pending_left true.
  const Case cases[] = {
      {"not linked, nothing pending, offline", std::nullopt, Pending::None, false, {}, {}, not_linked, 0, false, false},
      {"not linked, nothing pending, online",
       std::nullopt,
       Pending::None,
       true,
       {full},
       {},
       not_linked,
       0,
       false,
       false},
      {"not linked with a running challenge",
       std::nullopt,
       Pending::Running,
       true,
       {},
       {},
       not_linked_pending,
       0,
       false,
       true},
      {"an expired challenge is dropped for good",
       std::nullopt,
       Pending::Expired,
       false,
       {},
       {},
       not_linked,
       0,
       false,
       false},
      {"linked while a challenge is pending", record, Pending::Running, false, {}, {}, linked_offline, 0, true, true},
      {"linked with an empty profile path",
       empty_path,
       Pending::None,
       false,
       {},
       {},
       R"({"linked":true,"riotId":"Trovador#BR1","profileUrl":"BASE","lastUpload":null,"visibility":null,"pending":null,"website":"BASE"})",
       0,
       true,
       false},
      {"online: the website's values", record, Pending::None, true, {full}, {}, linked_online, 1, true, false},
      {"online: only string members count",
       record,
       Pending::None,
       true,
       {testsupport::json_reply(200, {{"riotId", "Trovador#BR2"}, {"lastUpload", 5}, {"visibility", nullptr}})},
       {},
       R"({"linked":true,"riotId":"Trovador#BR2","profileUrl":"BASE/u/trovador-br1","lastUpload":null,"visibility":null,"pending":null,"website":"BASE"})",
       1,
       true,
       false},
      {"online: an answer that is not an object",
       record,
       Pending::None,
       true,
       {testsupport::json_reply(200, json::array({"riotId"}))},
       {},
       linked_offline,
       1,
       true,
       false},
      {"online: the website unreachable",
       record,
       Pending::None,
       true,
       {testsupport::dropped_reply()},
       {},
       linked_offline,
       1,
       true,
       false},
      {"online: a server error",
       record,
       Pending::None,
       true,
       {testsupport::error_reply(500, "boom")},
       {},
       linked_offline,
       1,
       true,
       false},
      {"online: 401 and a refused refresh end the link",
       record,
       Pending::Running,
       true,
       {testsupport::error_reply(401, "expired")},
       testsupport::error_reply(401, "revoked"),
       not_linked_pending,
       1,
       false,
       true},
      {"online: an expired refresh token ends the link before any request",
       soon_refresh_gone,
       Pending::None,
       true,
       {full},
       {},
       not_linked,
       0,
       false,
       false},
      {"online: a valid access token does not look at the refresh token",
       valid_refresh_gone,
       Pending::None,
       true,
       {full},
       {},
       linked_online,
       1,
       true,
       false},
  };
  for (const Case& c : cases) {
    WebsiteEnv env;
    if (c.record) env.store_record(*c.record);
    // A running challenge expires 600 s from now and an expired one expired 1 s ago, so
    // current_challenge keeps the first and drops the second.
    if (c.pending != Pending::None) env.pend(c.pending == Pending::Running ? in_seconds(600) : in_seconds(-1));
    if (!c.me.empty()) env.website.answer_in_turn("GET", "/api/v1/me", c.me);
    if (c.refresh) env.website.answer("POST", "/api/v1/token/refresh", *c.refresh);
    std::string challenge;
    // Serialized before the call so the exact challenge text can be put in place of CHALLENGE; it
    // stays empty for cases without a running challenge.
    if (c.pending == Pending::Running) challenge = to_json(env.client->pending->challenge);

    const AccountLink link = webview::run_blocking(read_account_link(*env.client, c.online));
    std::string expected = with_base(c.answer, env.website.base_url());
    // CHALLENGE appears at most once in an answer, so a single replacement is enough.
    if (auto at = expected.find("CHALLENGE"); at != std::string::npos) expected.replace(at, 9, challenge);
    EXPECT_EQ(to_json(link), expected) << c.what;
    EXPECT_EQ(env.website.requests_to("/api/v1/me").size(), c.me_requests) << c.what;
    // Whether a stored text remains after the call shows whether the website ended the link.
    EXPECT_EQ(env.stored_text().has_value(), c.record_left) << c.what;
    EXPECT_EQ(env.client->pending.has_value(), c.pending_left) << c.what;
  }
}

// The credential store fails every operation, so no record can be read. Online or not, the device
// reads as not linked, and the fake website gets no connection at all.
TEST(AccountStatus, WithoutACredentialEntryTheDeviceIsNeverLinked) {
  auto refusing = std::make_shared<testsupport::MemoryCredentialStore>();
  refusing->fail_with({platform::CredentialError::Kind::Platform, "no Secret Service"});
  testsupport::FakeWebsite website;
  auto client = testing::website_client_for(website.base_url(), refusing);
  for (bool online : {false, true}) {
    const AccountLink link = webview::run_blocking(read_account_link(*client, online));
    EXPECT_FALSE(link.linked);
    EXPECT_EQ(link.website, website.base_url());
  }
  EXPECT_EQ(website.connection_count(), 0u);
}

}  // namespace
}  // namespace lt::backend
