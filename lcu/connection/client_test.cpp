#include "lcu/connection/client.hpp"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <thread>

#include "lcu/connection/lcu_api.hpp"
#include "lcu/util/build_settings.hpp"
#include "lcu/util/ui_language.hpp"
#include "testsupport/fake_league_client.hpp"
#include "testsupport/test_pki.hpp"

namespace {

using lcu::LcuClient;
using lcu::LcuClientOptions;
using lcu::LcuError;
using testsupport::CertSpec;
using testsupport::FakeLeagueClient;
using testsupport::FakeLeagueClientOptions;
using testsupport::TestPki;
namespace reply = testsupport::reply;
using namespace std::chrono_literals;

class CurlEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { ASSERT_EQ(curl_global_init(CURL_GLOBAL_DEFAULT), CURLE_OK); }
  void TearDown() override { curl_global_cleanup(); }
};
[[maybe_unused]] auto* const kCurlEnvironment = ::testing::AddGlobalTestEnvironment(new CurlEnvironment);

const std::string kSummonerPath(lcu::api::kCurrentSummoner);

lcu::LcuCredentials credentials_for(std::uint16_t port, std::string password) {
  return lcu::LcuCredentials{port, std::move(password),
                             lcu::CredentialSource{lcu::CredentialSource::ProcessCommandLine{}}, 4242};
}

LcuClientOptions test_options() { return testsupport::test_client_options(); }

LcuClient client_for(const FakeLeagueClient& fake, LcuClientOptions options = test_options()) {
  auto client = lcu::build_lcu_client(credentials_for(fake.port(), fake.password()), options);
  if (!client) {
    ADD_FAILURE() << lcu::fmt_lcu_error(client.error());
    std::abort();
  }
  return *client;
}

std::string http_text(const LcuError& error) {
  const auto* http = error.get_if<LcuError::Http>();
  return http ? http->text : "<not Http: " + lcu::fmt_lcu_error(error) + ">";
}

// ---------------------------------------------------------------------------------------------
// Building

TEST(LcuClientBuild, TlsBackendIsOpenSsl) {
  const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
  ASSERT_NE(info->ssl_version, nullptr);
  EXPECT_TRUE(std::string_view(info->ssl_version).starts_with("OpenSSL/3")) << info->ssl_version;
}

TEST(LcuClientBuild, ShippedSettingsAndFieldsFromTheCredentials) {
  const LcuClientOptions shipped;
  EXPECT_EQ(shipped.root_pem, lcu::kEmbeddedRootPem);
  EXPECT_EQ(shipped.connect_timeout, 3s);
  EXPECT_EQ(shipped.total_timeout, 15s);
  EXPECT_EQ(shipped.max_body_bytes, 256u * 1024 * 1024);
  EXPECT_EQ(shipped.host, "127.0.0.1");
  EXPECT_EQ(lcu::kLcuUserAgent, "lol-trovanta/" LCU_APP_VERSION);

  auto credentials = credentials_for(2999, "pw");
  credentials.source = lcu::CredentialSource{lcu::CredentialSource::Lockfile{"C:\\lockfile"}};
  const auto client = lcu::build_lcu_client(credentials);
  ASSERT_TRUE(client) << lcu::fmt_lcu_error(client.error());
  EXPECT_EQ(client->base_url(), "https://127.0.0.1:2999");
  EXPECT_EQ(client->port(), 2999);
  EXPECT_EQ(client->password(), "pw");
  EXPECT_EQ(client->source(), credentials.source);
  EXPECT_EQ(client->pid(), 4242u);
  EXPECT_EQ(client->connect_timeout(), 3s);
  EXPECT_EQ(client->total_timeout(), 15s);
  EXPECT_EQ(client->max_body_bytes(), 256u * 1024 * 1024);
  EXPECT_EQ(client->last_peer_info(), std::nullopt);
}

TEST(LcuClientBuild, AnUnusableRootFailsWithTheTlsTexts) {
  const std::string key_pem = TestPki::shared().root.key_pem();
  struct Case {
    std::string pem;
    const char* prefix;
  };
  const Case cases[] = {
      {"", "CA-PEM nicht lesbar: "},
      {"not a certificate at all", "CA-PEM nicht lesbar: "},
      {key_pem, "CA-PEM nicht lesbar: "},
      // Well-formed PEM whose content is not a certificate.
      {"-----BEGIN CERTIFICATE-----\nAAECAwQF\n-----END CERTIFICATE-----\n", "CA-Zertifikat ungültig: "},
  };
  for (const Case& c : cases) {
    LcuClientOptions options;
    options.root_pem = c.pem;
    const auto client = lcu::build_lcu_client(credentials_for(1, "pw"), options);
    ASSERT_FALSE(client);
    const auto* tls = client.error().get_if<LcuError::Tls>();
    ASSERT_NE(tls, nullptr) << lcu::fmt_lcu_error(client.error());
    EXPECT_TRUE(tls->text.starts_with(c.prefix)) << tls->text;
    EXPECT_GT(tls->text.size(), std::string_view(c.prefix).size()) << "no reader text";
  }
}

TEST(LcuClientBuild, AuthorizationEncodesTheWholePassword) {
  EXPECT_EQ(lcu::lcu_authorization_value("a:b"), "Basic cmlvdDphOmI=");
  EXPECT_EQ(lcu::lcu_authorization_value(""), "Basic cmlvdDo=");
}

// ---------------------------------------------------------------------------------------------
// Requests against the fake League client

class LcuClientTest : public ::testing::Test {
 protected:
  FakeLeagueClient fake_{};
  LcuClient client_ = client_for(fake_);
};

TEST_F(LcuClientTest, PathChecksRejectBeforeAnyRequestAndPassTheRestUnchanged) {
  struct Case {
    std::string path;
    bool valid;
    std::string on_the_wire = path;  // what the server receives
  };
  const Case cases[] = {
      {"", false},
      {"lol-summoner/v1/current-summoner", false},
      {"/", true},
      {"//evil.example/x", false},
      {"/a//b", true},
      {"/proxy?u=https://evil.example/", false},
      {"/lol-game-data/../secret", false},
      {"/a..b", false},
      {"/with space", false},
      {"/with%20space", true},
      {"/tab\there", false},
      {"/nbsp\u00a0x", false},
      {"/nel\u0085x", false},
      {"/ideo\u3000x", false},
      {"/ctl\x01x", false},
      {"/del\x7fx", false},
      {"/c1\u0090x", false},
      {std::string("/nul\0x", 6), false},
      {"/frag#x", false},
      {"/user@host", false},
      {"/bad\xff-utf8", false},
      {"/lol-inventory/v1/inventory?inventoryTypes=%5B%22CHAMPION%22%5D&a=b", true},
      // Bytes outside ASCII are percent-encoded, as in every URL.
      {"/unicode/été", true, "/unicode/%c3%a9t%c3%a9"},
      {"/odd/'quote'/back\\slash", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(lcu::is_valid_lcu_path(c.path), c.valid);
    fake_.clear_requests();
    const auto response = client_.get(c.path);
    if (c.valid) {
      ASSERT_TRUE(response) << lcu::fmt_lcu_error(response.error());
      EXPECT_EQ(response->status, 404);
      EXPECT_EQ(fake_.request_targets(), std::vector<std::string>{c.on_the_wire});
    } else {
      ASSERT_FALSE(response);
      EXPECT_EQ(response.error(), LcuError(LcuError::InvalidPath{c.path}));
      EXPECT_TRUE(fake_.requests().empty());
    }
  }
}

TEST(LcuClientHeaders, SendsBasicAuthAcceptAndUserAgentAndIgnoresProxies) {
  FakeLeagueClientOptions options;
  options.password = "pa:ss:wörd=";
  FakeLeagueClient fake(options);
  fake.set_reply(kSummonerPath, reply::Answer{200, "{}"});
  const LcuClient client = client_for(fake);

  // A proxy that does not exist: any use of it would fail the request.
  setenv("https_proxy", "http://127.0.0.1:9", 1);
  setenv("HTTPS_PROXY", "http://127.0.0.1:9", 1);
  setenv("ALL_PROXY", "http://127.0.0.1:9", 1);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const auto response = client.get(kSummonerPath);
  const auto refused = lcu::build_lcu_client(credentials_for(fake.port(), fake.password()))
                           ->get(kSummonerPath);  // the embedded root refuses the fake
  // Nothing at all is written to the process's output, so no header can leak there.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(refused);
  unsetenv("https_proxy");
  unsetenv("HTTPS_PROXY");
  unsetenv("ALL_PROXY");
  ASSERT_TRUE(response) << lcu::fmt_lcu_error(response.error());
  EXPECT_EQ(response->status, 200);

  const auto requests = fake.requests();
  ASSERT_EQ(requests.size(), 1u);  // the refused handshake sent no request
  const auto& r = requests[0];
  EXPECT_EQ(r.method, "GET");
  EXPECT_TRUE(r.authorized);
  EXPECT_EQ(r.header("Authorization"), lcu::lcu_authorization_value("pa:ss:wörd="));
  EXPECT_EQ(r.header("Authorization"), "Basic cmlvdDpwYTpzczp3w7ZyZD0=");  // base64 of "riot:pa:ss:wörd="
  EXPECT_EQ(r.header("Accept"), "application/json");
  EXPECT_EQ(r.header("User-Agent"), "lol-trovanta/" LCU_APP_VERSION);
}

TEST(LcuClientHeaders, AWrongPasswordGetsTheServers401) {
  FakeLeagueClient fake;
  auto client = lcu::build_lcu_client(credentials_for(fake.port(), "wrong"), test_options());
  ASSERT_TRUE(client);
  const auto response = client->get(kSummonerPath);
  ASSERT_TRUE(response);
  EXPECT_EQ(response->status, 401);
  ASSERT_EQ(fake.requests().size(), 1u);
  EXPECT_FALSE(fake.requests()[0].authorized);
}

TEST_F(LcuClientTest, StatusOutside2xxFailsGetJsonWithTheBodyCutTo500CodePoints) {
  std::string long_body;
  for (int i = 0; i < 600; ++i) long_body += "é";
  std::string cut;
  for (int i = 0; i < 500; ++i) cut += "é";
  struct Case {
    int status;
    std::string body;
    std::optional<std::string> kept_body;  // nullopt: decodes fine
  };
  const Case cases[] = {
      {200, "{}", std::nullopt},
      {299, "{}", std::nullopt},
      {404, "{\"message\":\"not found\"}", "{\"message\":\"not found\"}"},
      {503, long_body, cut},
      {500,
       "\xff\xfe"
       "abc",
       "\uFFFD\uFFFD"
       "abc"},
      {300, "{}", "{}"},
      {400, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    fake_.set_reply(kSummonerPath, reply::Answer{c.status, c.body});
    const auto raw = client_.get(kSummonerPath);
    ASSERT_TRUE(raw) << lcu::fmt_lcu_error(raw.error());
    EXPECT_EQ(raw->status, c.status);
    EXPECT_EQ(raw->body, c.body);

    const auto decoded = client_.get_json<nlohmann::json>(kSummonerPath);
    if (!c.kept_body) {
      EXPECT_TRUE(decoded) << lcu::fmt_lcu_error(decoded.error());
      continue;
    }
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error(),
              LcuError(LcuError::Status{static_cast<std::uint16_t>(c.status), kSummonerPath, *c.kept_body}));
  }
}

TEST_F(LcuClientTest, RedirectsAreReturnedNotFollowed) {
  fake_.set_reply("/moved", reply::Redirect{"/lol-summoner/v1/current-summoner", 302});
  fake_.set_reply(kSummonerPath, reply::Answer{200, "{}"});
  const auto response = client_.get("/moved");
  ASSERT_TRUE(response);
  EXPECT_EQ(response->status, 302);
  EXPECT_EQ(fake_.request_targets(), std::vector<std::string>{"/moved"});
  const auto decoded = client_.get_json<nlohmann::json>("/moved");
  ASSERT_FALSE(decoded);
  EXPECT_TRUE(decoded.error().is<LcuError::Status>());
}

std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST_F(LcuClientTest, JsonDocumentsMustBeWholeAndShallow) {
  struct Case {
    std::string body;
    bool ok;
  };
  const Case cases[] = {
      {" \n\t{\"b\":1,\"a\":2}\r\n ", true},
      {"{} 1", false},
      {"{}{}", false},
      {"", false},
      {"{\"puuid\": ", false},
      {"[1, 2,]", false},
      {nested(127), true},
      {nested(129), false},
      {nested(100000), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body.substr(0, 40));
    fake_.set_reply("/doc", reply::Answer{200, c.body});
    const auto value = client_.get_json<nlohmann::json>("/doc");
    EXPECT_EQ(value.has_value(), c.ok);
    if (!value) {
      EXPECT_TRUE(value.error().is<LcuError::Json>()) << lcu::fmt_lcu_error(value.error());
    }
  }
}

TEST_F(LcuClientTest, UntypedValuesSortMembersAndKeepTheLastRepeat) {
  fake_.set_reply("/doc", reply::Answer{200, R"({"z":1,"a":{"y":1,"b":2},"m":1,"m":2})"});
  const auto value = client_.get_json<nlohmann::json>("/doc");
  ASSERT_TRUE(value);
  EXPECT_EQ(value->dump(), R"({"a":{"b":2,"y":1},"m":2,"z":1})");
}

TEST_F(LcuClientTest, JsonStringsDecodeAsText) {
  fake_.set_reply("/lol-patch/v1/game-version", reply::Answer{200, "\"14.23.612.3456\""});
  const auto version = client_.get_json<std::string>("/lol-patch/v1/game-version");
  ASSERT_TRUE(version);
  EXPECT_EQ(*version, "14.23.612.3456");
  fake_.set_reply("/lol-patch/v1/game-version", reply::Answer{200, "14"});
  EXPECT_FALSE(client_.get_json<std::string>("/lol-patch/v1/game-version"));
}

TEST_F(LcuClientTest, SummonerIsReadStrictly) {
  struct Case {
    std::string body;
    std::optional<lcu::Summoner> expected;  // nullopt: Json error
  };
  lcu::Summoner full;
  full.puuid = "p-1";
  full.game_name = "Späher";
  full.tag_line = "EUW";
  full.display_name = "Spaeher";
  full.summoner_id = 18446744073709551615u;
  full.account_id = 7;
  full.summoner_level = -5;
  full.profile_icon_id = 9223372036854775807;
  const Case cases[] = {
      {"{}", lcu::Summoner{}},
      {R"({"puuid":"p-1","gameName":"Späher","tagLine":"EUW","displayName":"Spaeher",
           "summonerId":18446744073709551615,"accountId":7,"summonerLevel":-5,
           "profileIconId":9223372036854775807,"unknown":{"deep":[null]}})",
       full},
      {R"({"summonerId":-1})", std::nullopt},
      {R"({"accountId":-3})", std::nullopt},
      {R"({"displayName":null})", std::nullopt},
      {R"({"gameName":5})", std::nullopt},
      {R"({"summonerLevel":1.5})", std::nullopt},
      {R"({"summonerLevel":30.0})", std::nullopt},
      {R"({"profileIconId":9223372036854775808})", std::nullopt},
      {R"({"summonerLevel":"30"})", std::nullopt},
      {R"({"puuid":"a","puuid":"b"})", std::nullopt},
      {"null", std::nullopt},
      // A JSON object only: no positional form, not even an empty array.
      {R"(["p-1","Späher","EUW"])", std::nullopt},
      {"[]", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    fake_.set_reply(kSummonerPath, reply::Answer{200, c.body});
    const auto summoner = client_.get_json<lcu::Summoner>(kSummonerPath);
    if (c.expected) {
      ASSERT_TRUE(summoner) << lcu::fmt_lcu_error(summoner.error());
      EXPECT_EQ(*summoner, *c.expected);
    } else {
      ASSERT_FALSE(summoner);
      EXPECT_TRUE(summoner.error().is<LcuError::Json>()) << lcu::fmt_lcu_error(summoner.error());
    }
  }
  fake_.set_reply(kSummonerPath, reply::Answer{200, "5"});
  const auto wrong = client_.get_json<lcu::Summoner>(kSummonerPath);
  ASSERT_FALSE(wrong);
  const auto* json = wrong.error().get_if<LcuError::Json>();
  ASSERT_NE(json, nullptr);
  EXPECT_NE(json->text.find("struct Summoner"), std::string::npos) << json->text;
}

TEST_F(LcuClientTest, RegionLocaleReadsTheRegion) {
  fake_.set_reply("/riotclient/region-locale",
                  reply::Answer{200, R"({"locale":"de_DE","region":"EUW","webRegion":"euw"})"});
  const auto region = client_.get_json<lcu::RegionLocale>("/riotclient/region-locale");
  ASSERT_TRUE(region);
  EXPECT_EQ(region->region, "EUW");
  fake_.set_reply("/riotclient/region-locale", reply::Answer{200, R"({"region":null})"});
  EXPECT_FALSE(client_.get_json<lcu::RegionLocale>("/riotclient/region-locale"));
}

TEST_F(LcuClientTest, BrokenTransfersFailWithHttpAndNeverShowTheCredentials) {
  const testsupport::Reply cases[] = {
      reply::Close{},
      reply::Truncated{"{\"a\":", 100},
  };
  for (const auto& broken : cases) {
    fake_.set_reply("/broken", broken);
    const auto response = client_.get("/broken");
    ASSERT_FALSE(response);
    EXPECT_TRUE(response.error().is<LcuError::Http>()) << lcu::fmt_lcu_error(response.error());
  }
  // The client keeps working after a failure.
  fake_.set_reply(kSummonerPath, reply::Answer{200, "{}"});
  EXPECT_TRUE(client_.get_json<lcu::Summoner>(kSummonerPath));
}

TEST(LcuClientTransport, NoServerFailsWithHttpWithoutCredentialsInTheText) {
  // A port that was free a moment ago: nothing listens there now.
  std::uint16_t port = 0;
  {
    FakeLeagueClient fake;
    port = fake.port();
  }
  const std::string password = "s3cret:token";
  auto client = lcu::build_lcu_client(credentials_for(port, password), test_options());
  ASSERT_TRUE(client);
  const auto response = client->get(kSummonerPath);
  ASSERT_FALSE(response);
  ASSERT_TRUE(response.error().is<LcuError::Http>());
  for (std::uint8_t language : {lcu::kUiGerman, lcu::kUiEnglish}) {
    const lcu::ScopedUiLanguage scoped(language);
    const std::string text = lcu::fmt_lcu_error(response.error());
    EXPECT_EQ(text.find(password), std::string::npos) << text;
    EXPECT_EQ(text.find(lcu::lcu_authorization_value(password).substr(6)), std::string::npos);
  }
}

TEST(LcuClientTransport, TheTotalTimeoutCoversTheWholeBodyEvenWhileBytesArrive) {
  FakeLeagueClient fake;
  // Neither answer can be complete in time, however fast the machine: a byte every 50 ms of a
  // body that takes ten minutes, and an answer held until the fake stops.
  fake.set_reply("/trickle", reply::Trickle{std::string(12000, 'x'), 1, 50ms});
  fake.set_reply("/slow", reply::Slow{1h, 200, "{}"});
  fake.set_reply("/fast", reply::Answer{200, "{}"});
  LcuClientOptions options = test_options();
  options.total_timeout = 2s;  // a fresh connection's "/fast" needs a small fraction of it
  const LcuClient client = client_for(fake, options);
  for (const char* path : {"/trickle", "/slow"}) {
    SCOPED_TRACE(path);
    const auto response = client.get(path);
    ASSERT_FALSE(response);
    EXPECT_TRUE(http_text(response.error()).starts_with("Timeout was reached")) << http_text(response.error());
  }
  EXPECT_TRUE(client.get("/fast"));
}

TEST(LcuClientTransport, TheConnectTimeoutCoversAStalledTlsHandshake) {
  // A TCP listener that accepts (through its backlog) but never speaks TLS.
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(listener, 4), 0);
  socklen_t len = sizeof addr;
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len), 0);

  LcuClientOptions options = test_options();  // its total time-out is minutes
  options.connect_timeout = 300ms;
  auto client = lcu::build_lcu_client(credentials_for(ntohs(addr.sin_port), "pw"), options);
  ASSERT_TRUE(client);
  const auto started = std::chrono::steady_clock::now();
  const auto response = client->get(kSummonerPath);
  const auto waited = std::chrono::steady_clock::now() - started;
  ::close(listener);
  ASSERT_FALSE(response);
  EXPECT_TRUE(http_text(response.error()).starts_with("Timeout was reached")) << http_text(response.error());
  EXPECT_LT(waited, 10s) << "the connect timeout, not the total timeout, must end the wait";
}

TEST(LcuClientTransport, BodiesLargerThanTheLimitFailWithHttp) {
  FakeLeagueClient fake;
  LcuClientOptions options = test_options();
  options.max_body_bytes = 1024;
  const LcuClient client = client_for(fake, options);
  struct Case {
    testsupport::Reply reply;
    bool ok;
  };
  const Case cases[] = {
      {reply::Answer{200, std::string(1024, 'x')}, true},
      {reply::Answer{200, std::string(1025, 'x')}, false},  // announced length
      {reply::Trickle{std::string(1024, 'x'), 256, 1ms, true}, true},
      {reply::Trickle{std::string(1025, 'x'), 256, 1ms, true}, false},  // chunked: counted
      {reply::Answer{404, std::string(5000, 'x')}, false},              // whatever the status
  };
  for (const Case& c : cases) {
    fake.set_reply("/big", c.reply);
    const auto response = client.get("/big");
    EXPECT_EQ(response.has_value(), c.ok);
    if (!c.ok) {
      EXPECT_EQ(http_text(response.error()), "response body larger than 1024 bytes");
    }
  }
}

// What a body watcher was told.
struct RecordingWatcher final : lcu::BodyWatcher {
  std::vector<std::size_t> sizes;
  std::string so_far;
  const char* place = nullptr;
  bool stayed = true;  // every time in the same place
  std::size_t total = 0;
  int abandoned_calls = 0;
  void received(std::string_view bytes, std::size_t announced) noexcept override {
    if (place != nullptr && place != bytes.data()) stayed = false;
    place = bytes.data();
    sizes.push_back(bytes.size());
    so_far.assign(bytes);
    total = announced;
  }
  void abandoned() noexcept override { ++abandoned_calls; }
};

TEST_F(LcuClientTest, AWatcherIsToldOfA2xxBodyWithAnAnnouncedLengthWhileItArrives) {
  const std::string body(4096, 'x');
  struct Case {
    testsupport::Reply reply;
    bool told;
  };
  const Case cases[] = {
      {reply::Trickle{body, 512, 1ms, false}, true},
      {reply::Answer{200, body}, true},
      {reply::Trickle{body, 512, 1ms, true}, false},  // chunked: no length announced
      {reply::Answer{404, body}, false},
      {reply::Answer{500, body}, false},
  };
  for (const auto& c : cases) {
    fake_.set_reply("/watched", c.reply);
    RecordingWatcher watcher;
    const auto response = client_.get("/watched", watcher);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->body, body);
    EXPECT_EQ(watcher.abandoned_calls, 0);
    if (!c.told) {
      EXPECT_TRUE(watcher.sizes.empty());
      continue;
    }
    ASSERT_FALSE(watcher.sizes.empty());
    EXPECT_TRUE(std::is_sorted(watcher.sizes.begin(), watcher.sizes.end()));
    EXPECT_EQ(watcher.so_far, body);
    EXPECT_EQ(watcher.total, body.size());
    // The bytes told of are the very buffer the answer hands back.
    EXPECT_TRUE(watcher.stayed);
    EXPECT_EQ(watcher.place, response->body.data());
  }
  // Trickled in pieces, the body is told of more than once.
  fake_.set_reply("/watched", reply::Trickle{body, 512, 1ms, false});
  RecordingWatcher watcher;
  ASSERT_TRUE(client_.get("/watched", watcher));
  EXPECT_GT(watcher.sizes.size(), 1u);
}

TEST_F(LcuClientTest, AWatcherToldOfAFailedBodyIsToldItIsAbandoned) {
  fake_.set_reply("/broken", reply::Truncated{"[{\"a\":1},", 4096});
  RecordingWatcher watcher;
  const auto response = client_.get("/broken", watcher);
  ASSERT_FALSE(response);
  EXPECT_FALSE(watcher.sizes.empty());
  EXPECT_EQ(watcher.abandoned_calls, 1);
}

TEST(LcuClientTransport, ElapsedCoversTheWholeAnswer) {
  FakeLeagueClient fake;
  fake.set_reply("/slow", reply::Slow{250ms, 200, "{}"});
  const auto response = client_for(fake).get("/slow");
  ASSERT_TRUE(response);
  EXPECT_GE(response->elapsed, 250ms);
}

TEST(LcuClientConcurrency, CopiesShareOneVerifierAndRunInParallel) {
  FakeLeagueClient fake;
  for (int i = 0; i < 8; ++i) {
    fake.set_reply("/doc/" + std::to_string(i), reply::Answer{200, std::to_string(i)});
  }
  const LcuClient original = client_for(fake);
  std::atomic<int> good{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([copy = original, &good, t] {
      for (int i = 0; i < 20; ++i) {
        const int n = (t + i) % 8;
        const auto value = copy.get_json<nlohmann::json>("/doc/" + std::to_string(n));
        if (value && *value == n) ++good;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(good.load(), 160);
  const LcuClient copy = original;
  EXPECT_EQ(copy.verifier(), original.verifier());
  EXPECT_TRUE(copy.last_peer_info());
}

// Parallel requests that each open a new connection: every handshake after the first resumes
// the session the share object holds, while other handshakes replace that session with the
// tickets they receive. Run under ThreadSanitizer (scripts/tsan) this shows any OpenSSL object
// the parallel handshakes touch without an order between them.
TEST(LcuClientConcurrency, ParallelNewConnectionsResumeTheSharedSession) {
  FakeLeagueClientOptions server;
  server.keep_alive = false;  // every request opens a new connection
  FakeLeagueClient fake(server);
  fake.set_reply("/doc", reply::Answer{200, "1"});
  const LcuClient client = client_for(fake);
  constexpr int kThreads = 4;
  constexpr int kRequestsEach = 40;
  std::atomic<int> good{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kRequestsEach; ++i) {
        const auto response = client.get("/doc");
        if (response && response->status == 200 && response->body == "1") ++good;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(good.load(), kThreads * kRequestsEach);
  const auto requests = fake.requests();
  ASSERT_EQ(requests.size(), static_cast<std::size_t>(kThreads * kRequestsEach));
  EXPECT_TRUE(std::any_of(requests.begin(), requests.end(), [](const auto& r) { return r.tls_resumed; }));
}

// ---------------------------------------------------------------------------------------------
// TLS: the pinned root, the verifier's record, versions and signature schemes

TEST(LcuClientTls, TheEmbeddedRootRefusesTheFakeClientAsUnknownIssuer) {
  FakeLeagueClient fake;
  auto client = lcu::build_lcu_client(credentials_for(fake.port(), fake.password()));
  ASSERT_TRUE(client);
  const auto response = client->get(kSummonerPath);
  ASSERT_FALSE(response);
  EXPECT_TRUE(response.error().is<LcuError::Http>());
  EXPECT_TRUE(fake.requests().empty());
  const auto record = client->last_peer_info();
  ASSERT_TRUE(record);
  EXPECT_EQ(record->rejected, "invalid peer certificate: UnknownIssuer");
  const auto cert = fake.certificate();
  EXPECT_EQ(record->sha256_fingerprint, lcu::sha256_fingerprint(cert.der()));
  EXPECT_EQ(record->subject, "CN=127.0.0.1");
}

TEST(LcuClientTls, EveryServerCertificateIsJudgedByTheVerifier) {
  const TestPki& pki = TestPki::shared();
  const std::int64_t now = testsupport::unix_now();
  CertSpec expired;
  expired.not_before = now - 10 * 86400;
  expired.not_after = now - 86400;
  CertSpec future;
  future.not_before = now + 86400;
  future.not_after = now + 10 * 86400;
  CertSpec v1;
  v1.version = 1;
  struct Case {
    const char* what;
    testsupport::TestCert cert;
    std::optional<std::string> rejected;
    std::uint32_t version;
  };
  const Case cases[] = {
      {"v3 from the root", pki.server(), std::nullopt, 3},
      {"v1 from the root", pki.server(v1), std::nullopt, 1},
      {"another authority", testsupport::issue(pki.other_root, {}), "invalid peer certificate: UnknownIssuer", 3},
      {"root's name, other key", testsupport::issue(pki.impostor_root, {}), "invalid peer certificate: BadSignature",
       3},
      {"expired", pki.server(expired), "invalid peer certificate: Expired", 3},
      {"not yet valid", pki.server(future), "invalid peer certificate: NotValidYet", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeLeagueClientOptions options;
    options.certificate = c.cert;
    FakeLeagueClient fake(options);
    fake.set_reply(kSummonerPath, reply::Answer{200, "{}"});
    const LcuClient client = client_for(fake);
    const auto response = client.get(kSummonerPath);
    EXPECT_EQ(response.has_value(), !c.rejected);
    if (!response) {
      EXPECT_TRUE(response.error().is<LcuError::Http>());
    }
    const auto record = client.last_peer_info();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->rejected, c.rejected);
    EXPECT_EQ(record->version, c.version);
    EXPECT_EQ(record->sha256_fingerprint, lcu::sha256_fingerprint(c.cert.der()));
    EXPECT_EQ(fake.requests().size(), c.rejected ? 0u : 1u);
  }
}

TEST(LcuClientTls, OnlyLoopbackTargetsAreAccepted) {
  struct Case {
    const char* bind;
    const char* client_host;
    bool ok;
  };
  const Case cases[] = {
      {"127.0.0.2", "127.0.0.2", true},
      {"::1", "[::1]", true},
      {"127.0.0.1", "localhost", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.client_host);
    FakeLeagueClientOptions server_options;
    server_options.host = c.bind;
    std::optional<FakeLeagueClient> fake;
    try {
      fake.emplace(server_options);
    } catch (const std::runtime_error& e) {
      if (std::string_view(c.bind) != "::1") throw;
      std::cout << "IPv6 loopback unavailable here, case skipped: " << e.what() << "\n";
      continue;
    }
    fake->set_reply(kSummonerPath, reply::Answer{200, "{}"});
    LcuClientOptions options = test_options();
    options.host = c.client_host;
    const LcuClient client = client_for(*fake, options);
    const auto response = client.get(kSummonerPath);
    EXPECT_EQ(response.has_value(), c.ok);
    // A refused target is refused before the certificate is even read: nothing is recorded.
    EXPECT_EQ(client.last_peer_info().has_value(), c.ok);
  }
}

TEST(LcuClientTls, SpeaksTls12AndTls13Only) {
  struct Case {
    int min;
    int max;
    int negotiated;  // 0: refused
  };
  const Case cases[] = {
      {TLS1_2_VERSION, TLS1_3_VERSION, TLS1_3_VERSION},
      {TLS1_2_VERSION, TLS1_2_VERSION, TLS1_2_VERSION},
      {TLS1_3_VERSION, TLS1_3_VERSION, TLS1_3_VERSION},
      {TLS1_VERSION, TLS1_1_VERSION, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.max);
    FakeLeagueClientOptions options;
    options.min_tls_version = c.min;
    options.max_tls_version = c.max;
    FakeLeagueClient fake(options);
    const auto response = client_for(fake).get(kSummonerPath);
    EXPECT_EQ(response.has_value(), c.negotiated != 0);
    const auto requests = fake.requests();
    if (c.negotiated != 0) {
      ASSERT_EQ(requests.size(), 1u);
      EXPECT_EQ(requests[0].tls_version, c.negotiated);
    } else {
      EXPECT_TRUE(requests.empty());
    }
  }
}

TEST(LcuClientTls, OffersTheNineSignatureSchemesInOrder) {
  FakeLeagueClient fake;
  ASSERT_TRUE(client_for(fake).get(kSummonerPath));
  const auto requests = fake.requests();
  ASSERT_EQ(requests.size(), 1u);
  const std::vector<std::uint16_t> expected = {0x0503, 0x0403, 0x0807, 0x0806, 0x0805, 0x0804, 0x0601, 0x0501, 0x0401};
  EXPECT_EQ(requests[0].peer_signature_schemes, expected);
}

TEST(LcuClientTls, HandshakeSignaturesFollowTheSchemeList) {
  using testsupport::KeyKind;
  struct Case {
    const char* what;
    int tls;
    const char* server_schemes;
    KeyKind key;
    bool ok;
  };
  const Case cases[] = {
      {"pkcs1 under 1.3", TLS1_3_VERSION, "rsa_pkcs1_sha256", KeyKind::Rsa2048, false},
      {"pkcs1 under 1.2", TLS1_2_VERSION, "rsa_pkcs1_sha256", KeyKind::Rsa2048, true},
      {"pkcs1 sha512 under 1.2", TLS1_2_VERSION, "rsa_pkcs1_sha512", KeyKind::Rsa2048, true},
      {"pkcs1 sha1 under 1.2", TLS1_2_VERSION, "rsa_pkcs1_sha1", KeyKind::Rsa2048, false},
      {"pss under 1.3", TLS1_3_VERSION, "rsa_pss_rsae_sha256", KeyKind::Rsa2048, true},
      {"pss sha512 under 1.2", TLS1_2_VERSION, "rsa_pss_rsae_sha512", KeyKind::Rsa2048, true},
      {"ed25519", TLS1_3_VERSION, "", KeyKind::Ed25519, true},
      {"p-256", TLS1_3_VERSION, "", KeyKind::EcP256, true},
      {"p-384", TLS1_3_VERSION, "", KeyKind::EcP384, true},
      {"p-521 is not offered", TLS1_3_VERSION, "", KeyKind::EcP521, false},
      {"rsa-pss keys are not offered", TLS1_3_VERSION, "", KeyKind::RsaPss2048, false},
      {"ecdsa sha1 under 1.2", TLS1_2_VERSION, "ECDSA+SHA1", KeyKind::EcP256, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CertSpec spec;
    spec.key = c.key;
    FakeLeagueClientOptions options;
    options.certificate = TestPki::shared().server(spec);
    options.min_tls_version = c.tls;
    options.max_tls_version = c.tls;
    options.signature_schemes = c.server_schemes;
    FakeLeagueClient fake(options);
    const LcuClient client = client_for(fake);
    const auto response = client.get(kSummonerPath);
    EXPECT_EQ(response.has_value(), c.ok) << (response ? "" : lcu::fmt_lcu_error(response.error()));
  }
}

TEST(LcuClientTls, ResumedSessionsAreNotJudgedAgainButNewBuildsAndFullHandshakesAre) {
  const std::int64_t now = testsupport::unix_now();
  CertSpec spec;
  spec.not_before = now - 86400;
  spec.not_after = now + 86400;
  std::atomic<std::int64_t> clock{now};
  LcuClientOptions options = test_options();
  options.clock = [&] { return std::chrono::system_clock::time_point(std::chrono::seconds(clock.load())); };

  for (const bool resumption : {true, false}) {
    SCOPED_TRACE(resumption ? "server resumes sessions" : "server never resumes");
    clock = now;
    FakeLeagueClientOptions server;
    server.certificate = TestPki::shared().server(spec);
    server.keep_alive = false;  // every request opens a new connection
    server.session_resumption = resumption;
    FakeLeagueClient fake(server);
    const LcuClient client = client_for(fake, options);

    ASSERT_TRUE(client.get(kSummonerPath));
    ASSERT_TRUE(client.last_peer_info());
    EXPECT_EQ(client.last_peer_info()->rejected, std::nullopt);

    // From now on the certificate is expired in the verifier's eyes.
    clock = now + 2 * 86400;
    const auto second = client.get(kSummonerPath);
    const auto requests = fake.requests();
    if (resumption) {
      ASSERT_TRUE(second) << lcu::fmt_lcu_error(second.error());
      ASSERT_EQ(requests.size(), 2u);
      EXPECT_FALSE(requests[0].tls_resumed);
      EXPECT_TRUE(requests[1].tls_resumed);
      EXPECT_NE(requests[0].remote_port, requests[1].remote_port);
      EXPECT_EQ(client.last_peer_info()->rejected, std::nullopt);
    } else {
      ASSERT_FALSE(second);
      EXPECT_EQ(requests.size(), 1u);
      EXPECT_EQ(client.last_peer_info()->rejected, "invalid peer certificate: Expired");
    }

    // A new build never resumes an older build's session: its own verifier judges.
    const LcuClient rebuilt = client_for(fake, options);
    EXPECT_FALSE(rebuilt.get(kSummonerPath));
    ASSERT_TRUE(rebuilt.last_peer_info());
    EXPECT_EQ(rebuilt.last_peer_info()->rejected, "invalid peer certificate: Expired");
  }
}

TEST(LcuClientTls, ConsecutiveRequestsReuseOneConnection) {
  FakeLeagueClient fake;
  const LcuClient client = client_for(fake);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(client.get(kSummonerPath));
  const auto requests = fake.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[1].remote_port, requests[0].remote_port);
  EXPECT_EQ(requests[2].remote_port, requests[0].remote_port);
}

// A kept-alive connection can die just as a request goes out on it (the server closed it while
// idle). A GET that lost its connection that way, before any byte of an answer arrived, goes out
// once more on a fresh connection; this is libcurl's handling of reused connections and the client
// keeps it, as GET changes nothing. A request on a fresh connection, or one whose answer had
// begun, is never sent again, and no failure is ever tried a third time.
TEST(LcuClientTransport, AGetLostWithAKeptAliveConnectionIsSentOnceMoreOnAFreshOne) {
  struct Case {
    const char* what;
    bool reused;  // an earlier request left the connection open
    testsupport::Reply reply;
    std::size_t sent;
  };
  const Case cases[] = {
      {"dropped on a reused connection", true, reply::Close{}, 2},
      {"dropped on a fresh connection", false, reply::Close{}, 1},
      {"answer cut short on a reused connection", true, reply::Truncated{"{\"a\":", 100}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeLeagueClient fake;
    fake.set_reply("/lost", c.reply);
    const LcuClient client = client_for(fake);
    int earlier_port = 0;
    if (c.reused) {
      ASSERT_TRUE(client.get(kSummonerPath));
      earlier_port = fake.requests().at(0).remote_port;
      fake.clear_requests();
    }
    const auto response = client.get("/lost");
    ASSERT_FALSE(response);
    EXPECT_TRUE(response.error().is<LcuError::Http>()) << lcu::fmt_lcu_error(response.error());
    const auto requests = fake.requests();
    ASSERT_EQ(requests.size(), c.sent);
    if (c.reused) {
      EXPECT_EQ(requests[0].remote_port, earlier_port);
    }
    if (c.sent == 2) {
      EXPECT_NE(requests[1].remote_port, requests[0].remote_port);
    }
  }
}

// The server closes an idle kept-alive connection: the next request finds it closed, goes out on
// a new connection, and reaches the server once.
TEST(LcuClientTransport, AConnectionTheServerClosedWhileIdleIsReplaced) {
  FakeLeagueClientOptions options;
  options.idle_timeout = 1s;
  FakeLeagueClient fake(options);
  const LcuClient client = client_for(fake);
  ASSERT_TRUE(client.get(kSummonerPath));
  for (int i = 0; i < 6000 && fake.open_connections() != 0; ++i) std::this_thread::sleep_for(10ms);
  ASSERT_EQ(fake.open_connections(), 0u) << "the fake never closed the idle connection";
  ASSERT_TRUE(client.get(kSummonerPath));
  const auto requests = fake.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_NE(requests[1].remote_port, requests[0].remote_port);
}

}  // namespace
