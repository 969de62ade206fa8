/*
 * Checks the fake League client through a real local API client: fixture matching, precedence of
 * scripted replies, Basic authentication, index validation, and that stop ends slow answers and
 * idle kept-alive connections quickly. Each test builds its own fake on a free port, so tests
 * share no state.
 */
#include "testsupport/fake_league_client.hpp"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "lcu/connection/client.hpp"
#include "testsupport/temp_dir.hpp"

namespace {

using testsupport::FakeLeagueClient;
using testsupport::FakeLeagueClientOptions;
namespace reply = testsupport::reply;

// Runs curl_global_init once before any test and curl_global_cleanup after all of them, registered
// through the static initializer below.
class CurlEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { ASSERT_EQ(curl_global_init(CURL_GLOBAL_DEFAULT), CURLE_OK); }
  void TearDown() override { curl_global_cleanup(); }
};
[[maybe_unused]] auto* const kCurlEnvironment = ::testing::AddGlobalTestEnvironment(new CurlEnvironment);

// A client of `fake` that sends `password` instead of the fake's own.
lcu::LcuClient client_with_password(const FakeLeagueClient& fake, const std::string& password) {
  lcu::LcuCredentials credentials;
  credentials.port = fake.port();
  credentials.password = password;
  auto client = lcu::build_lcu_client(credentials, testsupport::test_client_options());
  if (!client) throw std::runtime_error(lcu::fmt_lcu_error(client.error()));
  return std::move(*client);
}

// Writes an index with an exact and a path-only entry for one path, a file in a subfolder, and an
// entry whose file is never written.
struct Fixture {
  lcu::TempDir dir{"fake-lcu"};
  Fixture() {
    dir.write_file("index.json", R"({
      "/lol-inventory/v1/inventory?inventoryTypes=%5B%22CHAMPION%22%5D": "exact.json",
      "/lol-inventory/v1/inventory": "any-query.json",
      "/lol-summoner/v1/current-summoner": "sub/summoner.json",
      "/missing": "not-there.json"
    })");
    dir.write_file("exact.json", "[\"exact\"]");
    dir.write_file("any-query.json", "[\"path only\"]");
    dir.write_file("sub/summoner.json", R"({"gameName":"Fixture"})");
  }
};

TEST(FakeLeagueClient, ServesFixturesByExactTargetThenByPath) {
  Fixture fixture;
  FakeLeagueClientOptions options;
  options.fixtures = fixture.dir.path();
  FakeLeagueClient fake(options);
  const auto client = testsupport::client_for_fake(fake);
  struct Case {
    const char* target;
    int status;
    const char* body;  // nullptr: not checked
  };
  // Queries other than the exact CHAMPION one fall back to the path-only entry, a longer path
  // matches nothing, and the entry without a written file answers 500; each still arrives as a
  // response, so ASSERT_TRUE fails only when no answer came.
  const Case cases[] = {
      {"/lol-inventory/v1/inventory?inventoryTypes=%5B%22CHAMPION%22%5D", 200, "[\"exact\"]"},
      {"/lol-inventory/v1/inventory?inventoryTypes=%5B%22EMOTE%22%5D", 200, "[\"path only\"]"},
      {"/lol-inventory/v1/inventory", 200, "[\"path only\"]"},
      {"/lol-summoner/v1/current-summoner", 200, R"({"gameName":"Fixture"})"},
      {"/lol-summoner/v1/current-summoner?x=1", 200, R"({"gameName":"Fixture"})"},
      {"/lol-inventory/v1/inventory/extra", 404, nullptr},
      {"/unknown", 404, nullptr},
      {"/missing", 500, nullptr},
  };
  std::vector<std::string> sent;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    const auto response = client.get(c.target);
    ASSERT_TRUE(response) << lcu::fmt_lcu_error(response.error());
    EXPECT_EQ(response->status, c.status);
    if (c.body) {
      EXPECT_EQ(response->body, c.body);
    }
    sent.push_back(c.target);
  }
  // Every request is recorded, in order, with its raw target.
  EXPECT_EQ(fake.request_targets(), sent);
}

TEST(FakeLeagueClient, ScriptedRepliesWinOverDocumentsExactBeforePath) {
  Fixture fixture;
  FakeLeagueClientOptions options;
  options.fixtures = fixture.dir.path();
  FakeLeagueClient fake(options);
  const auto client = testsupport::client_for_fake(fake);
  // Both replies and a document cover this path: ?a=1 meets the exact reply (418), ?b=2 the path
  // reply (503), and after clear_replies ?b=2 reaches the path-only fixture document (200).
  fake.set_reply("/lol-inventory/v1/inventory", reply::Answer{503, "path"});
  fake.set_reply("/lol-inventory/v1/inventory?a=1", reply::Answer{418, "exact"});
  EXPECT_EQ(client.get("/lol-inventory/v1/inventory?a=1")->status, 418);
  EXPECT_EQ(client.get("/lol-inventory/v1/inventory?b=2")->status, 503);
  fake.clear_replies();
  EXPECT_EQ(client.get("/lol-inventory/v1/inventory?b=2")->status, 200);
}

TEST(FakeLeagueClient, AnswersWithoutTheRightBasicAuthenticationAre401) {
  FakeLeagueClient fake;
  fake.set_reply("/x", reply::Answer{200, "{}"});
  // The empty password, a wrong one and the right one with a trailing space all get 401; the final
  // right-password request makes four recorded requests, the refused ones included.
  for (const std::string password : {"", "wrong", "fake-remoting-token "}) {
    const auto response = client_with_password(fake, password).get("/x");
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 401) << '"' << password << '"';
  }
  EXPECT_EQ(testsupport::client_for_fake(fake).get("/x")->status, 200);
  const auto requests = fake.requests();
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_FALSE(requests[0].authorized);
  EXPECT_TRUE(requests[3].authorized);
}

TEST(FakeLeagueClient, RefusesAnIndexThatIsNotAMapOfFilesInsideTheFolder) {
  // In order: not an object, a value that is not a name, a climbing name, an absolute name, and
  // text that does not parse.
  const char* bad_indexes[] = {
      "[]", "{\"/a\": 5}", "{\"/a\": \"../outside.json\"}", "{\"/a\": \"/etc/passwd\"}", "{not json",
  };
  for (const char* index : bad_indexes) {
    lcu::TempDir dir("fake-lcu");
    dir.write_file("index.json", index);
    FakeLeagueClientOptions options;
    options.fixtures = dir.path();
    EXPECT_THROW(FakeLeagueClient{options}, std::runtime_error) << index;
  }
  lcu::TempDir empty("fake-lcu");
  FakeLeagueClientOptions options;
  options.fixtures = empty.path();
  // A fixtures folder without index.json also throws, unlike an empty fixtures path.
  EXPECT_THROW(FakeLeagueClient{options}, std::runtime_error) << "no index.json";
}

TEST(FakeLeagueClient, StopEndsSlowAnswersPromptly) {
  auto fake = std::make_unique<FakeLeagueClient>();
  fake->set_reply("/slow", reply::Slow{std::chrono::minutes(5), 200, "{}"});
  const auto client = testsupport::client_for_fake(*fake);
  std::thread request([&] { (void)client.get("/slow"); });
  while (fake->requests().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const auto started = std::chrono::steady_clock::now();
  fake->stop();
  request.join();
  // Thirty seconds is far below the five-minute reply, so passing shows stop cut the answer short.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
}

// Idle kept-alive connections stay open for the whole test (see idle_timeout), yet neither hold
// up new connections nor stop().
TEST(FakeLeagueClient, IdleKeptAliveConnectionsHoldUpNeitherNewOnesNorStop) {
  auto fake = std::make_unique<FakeLeagueClient>();
  fake->set_reply("/x", reply::Answer{200, "{}"});
  std::vector<lcu::LcuClient> clients;
  // Each client's one request leaves a kept-alive connection open, so 24 idle connections exist
  // when stop runs.
  for (int i = 0; i < 24; ++i) {
    clients.push_back(testsupport::client_for_fake(*fake));
    ASSERT_TRUE(clients.back().get("/x"));
  }
  EXPECT_EQ(fake->open_connections(), clients.size());
  const auto started = std::chrono::steady_clock::now();
  fake->stop();
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
  EXPECT_EQ(fake->open_connections(), 0u);
}

}  // namespace
