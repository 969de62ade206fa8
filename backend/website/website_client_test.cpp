// The website client against the fake website: how every request is built, how every answer is
// read, and which redirects are followed.
#include "backend/website/website_client.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend/website/website_answer.hpp"
#include "backend/website/website_test_env.hpp"
#include "lcu/json/reader.hpp"
#include "lt_settings.hpp"

namespace lt::backend {
namespace {

using nlohmann::json;
using testing::WebsiteEnv;
using testsupport::WebsiteReply;

// Builds a scripted reply from raw body text, so a test can send a body that is empty, not JSON or
// of another content type; the type defaults to application/json.
WebsiteReply raw(int status, std::string body, std::string type = "application/json") {
  WebsiteReply r;
  r.status = status;
  r.body = std::move(body);
  r.content_type = std::move(type);
  return r;
}

TEST(WebsiteClient, BaseAddressLosesEveryTrailingSlash) {
  const std::pair<const char*, const char*> cases[] = {
      {"https://web.example", "https://web.example"},
      {"https://web.example/", "https://web.example"},
      {"https://web.example///", "https://web.example"},
  };
  for (auto [given, stored] : cases) {
    auto client = make_website_client(given, website_http_settings(),
                                      std::make_shared<testsupport::MemoryCredentialStore>(), testing::kTestIdentifier);
    ASSERT_TRUE(client);
    EXPECT_EQ((*client)->base_url, stored) << given;
  }
  // So the status request of a base address given with a trailing "/" has exactly one "/".
  WebsiteEnv env;
  // A base address given with one trailing slash must still produce the target "/api/v1/me", not
  // "//api/v1/me"; the answer is ignored, since only the request log is checked.
  auto client = testing::website_client_for(env.website.base_url() + "/", env.store);
  (void)fetch_me(*client, "t");
  ASSERT_EQ(env.website.requests().size(), 1u);
  EXPECT_EQ(env.website.requests()[0].target, "/api/v1/me");
}

TEST(WebsiteClient, CredentialEntryIsTheDeviceEntryOrAbsentWhenTheStoreRefuses) {
  auto store = std::make_shared<testsupport::MemoryCredentialStore>();
  auto client = make_website_client("https://web.example", website_http_settings(), store, testing::kTestIdentifier);
  ASSERT_TRUE(client);
  ASSERT_TRUE((*client)->entry.has_value());
  // The service is the test identifier and the user the fixed kCredentialUser name.
  EXPECT_EQ((*client)->entry->service(), "dev.corvelle.loltrovanta");
  EXPECT_EQ((*client)->entry->user(), "velmora-device");
  // A new client starts with no pending link.
  EXPECT_FALSE((*client)->pending.has_value());

  // After fail_with the store refuses to make entries; building the client still succeeds, only
  // without an entry.
  store->fail_with({platform::CredentialError::Kind::Platform, "no keyring"});
  auto without = make_website_client("https://web.example", website_http_settings(), store, testing::kTestIdentifier);
  ASSERT_TRUE(without) << "a refused entry must not stop start-up";
  EXPECT_FALSE((*without)->entry.has_value());
}

TEST(WebsiteClient, ClearPendingLinkDropsAnyChallenge) {
  WebsiteEnv env;
  clear_pending_link(*env.client);  // nothing pending: no failure
  // The link is set directly, since only the clearing is under test here.
  env.client->pending = PendingLink{"c-1", "s3cret", LinkChallenge{}, "puuid-1"};
  clear_pending_link(*env.client);
  EXPECT_FALSE(env.client->pending.has_value());
}

TEST(WebsiteClient, PostJsonSendsSortedCompactJsonWithTheBearerToken) {
  WebsiteEnv env;
  env.website.answer("POST", "/api/v1/link/start", testsupport::json_reply(200, {{"ok", true}}));
  // Members added in another order still go out in byte order of their names.
  json body = json::object();
  body["tagLine"] = "BR1";
  body["puuid"] = "p";
  body["deviceName"] = "LoL Trovanta Desktop";
  body["gameName"] = "Trovador \"ü\"";
  body["region"] = "BR";
  // No bearer is given, so the request must carry no authorization header at all.
  auto answer = post_json(*env.client, kLinkStartPath, body, std::nullopt);
  ASSERT_TRUE(answer);
  EXPECT_EQ(*answer, (json{{"ok", true}}));
  // An empty object goes out as "{}"; this path has no scripted answer, so the call fails with
  // 404, yet the request still appears in the log with its bearer header.
  auto answer2 = post_json(*env.client, kUploadChallengePath, json::object(), "tok-en.1");
  ASSERT_FALSE(answer2);  // unscripted: 404

  const auto requests = env.website.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].target, "/api/v1/link/start");
  // The sorted order follows from nlohmann::json's default object type, which keeps members
  // ordered by key; the inner quotes are escaped and "ü" passes as raw UTF-8.
  EXPECT_EQ(
      requests[0].body,
      R"({"deviceName":"LoL Trovanta Desktop","gameName":"Trovador \"ü\"","puuid":"p","region":"BR","tagLine":"BR1"})");
  EXPECT_EQ(requests[0].header("content-type"), "application/json");
  EXPECT_EQ(requests[0].header("authorization"), std::nullopt);
  // Every request carries the user agent set by website_http_settings: the program name followed
  // by the version macro.
  EXPECT_EQ(requests[0].header("user-agent"), "lol-trovanta-desktop/" LT_APP_VERSION);
  EXPECT_EQ(requests[1].body, "{}");
  EXPECT_EQ(requests[1].header("authorization"), "Bearer tok-en.1");
}

TEST(WebsiteClient, FetchMeIsAGetWithTheBearerTokenAndNoBody) {
  WebsiteEnv env;
  env.website.answer("GET", "/api/v1/me", testsupport::json_reply(200, {{"riotId", "A#B"}}));
  auto me = fetch_me(*env.client, "access-1");
  ASSERT_TRUE(me);
  EXPECT_EQ(*me, (json{{"riotId", "A#B"}}));
  const auto r = env.website.requests().at(0);
  EXPECT_EQ(r.method, "GET");
  EXPECT_EQ(r.target, "/api/v1/me");
  EXPECT_EQ(r.header("authorization"), "Bearer access-1");
  EXPECT_EQ(r.header("content-type"), std::nullopt);
  // raw_body is checked rather than body, so it proves nothing at all was sent after the headers.
  EXPECT_EQ(r.raw_body, "");
}

// How answers read: the value of a 2xx answer, or the error with code, findings and status.
TEST(WebsiteClient, AnswersMapToAValueOrAnError) {
  struct Case {
    const char* what;
    WebsiteReply reply;
    std::optional<json> value;  // success
    WebsiteError error;         // otherwise
  };
  // 200 nested arrays go past the reader's depth limit, so a 2xx answer with this body reads as
  // null instead of failing.
  const std::string deep = std::string(200, '[') + std::string(200, ']');
  // Each case sends one reply; only 200..299 give a value, and an unreadable body (empty, HTML,
  // too deep, a byte order mark) gives null there. For errors the code comes from "error", then
  // "message", else "unknown"; an empty "error" string is still a string, so the code is "".
  const Case cases[] = {
      {"200 object", raw(200, R"({"a":1})"), json{{"a", 1}}, {}},
      {"200 lower bound", raw(200, "[1]"), json::array({1}), {}},
      {"299 upper bound", raw(299, "\"x\""), json("x"), {}},
      {"204 without body", raw(204, ""), json(nullptr), {}},
      {"200 not JSON", raw(200, "<html>hi</html>", "text/html"), json(nullptr), {}},
      {"200 too deep to read", raw(200, deep), json(nullptr), {}},
      {"200 with a byte order mark", raw(200, "\xEF\xBB\xBF{}"), json(nullptr), {}},
      {"300 is an error", raw(300, R"({"error":"many"})"), std::nullopt, {"many", {}, 300}},
      {"404 HTML", raw(404, "<h1>Not Found</h1>", "text/html"), std::nullopt, {"unknown", {}, 404}},
      {"500 empty", raw(500, ""), std::nullopt, {"unknown", {}, 500}},
      {"error wins over message",
       raw(429, R"({"error":"rate_limited","message":"other"})"),
       std::nullopt,
       {"rate_limited", {}, 429}},
      {"non-string error does not fall back",
       raw(429, R"({"error":42,"message":"rate_limited"})"),
       std::nullopt,
       {"unknown", {}, 429}},
      {"message alone", raw(429, R"({"message":"rate_limited"})"), std::nullopt, {"rate_limited", {}, 429}},
      {"non-string message", raw(400, R"({"message":null})"), std::nullopt, {"unknown", {}, 400}},
      {"empty error", raw(400, R"({"error":""})"), std::nullopt, {"", {}, 400}},
      {"array body", raw(400, R"(["error"])"), std::nullopt, {"unknown", {}, 400}},
      {"findings: rule strings only",
       raw(422, R"({"error":"plausibility_failed","findings":[{"rule":"a"},"b",{"rule":5},{"rule":"c","x":1}]})"),
       std::nullopt,
       {"plausibility_failed", {"a", "c"}, 422}},
      {"findings not an array", raw(422, R"({"error":"e","findings":{"rule":"a"}})"), std::nullopt, {"e", {}, 422}},
      {"findings without a code", raw(422, R"({"findings":[{"rule":"a"}]})"), std::nullopt, {"unknown", {"a"}, 422}},
  };
  for (const Case& c : cases) {
    // Each case gets its own environment, so scripted answers and request logs do not carry over
    // between cases.
    WebsiteEnv env;
    env.website.answer("GET", "/api/v1/me", c.reply);
    auto answer = fetch_me(*env.client, "t");
    if (c.value) {
      ASSERT_TRUE(answer) << c.what << ": " << answer.error().code;
      EXPECT_EQ(*answer, *c.value) << c.what;
    } else {
      ASSERT_FALSE(answer) << c.what;
      EXPECT_EQ(answer.error(), c.error) << c.what;
    }
  }
}

TEST(WebsiteClient, NothingSentOrNoAnswerIsNetwork) {
  struct Case {
    const char* what;
    std::function<std::shared_ptr<WebsiteClient>(WebsiteEnv&)> client;
    std::string token;
    std::optional<WebsiteReply> reply;
    // Counts connections accepted by the test website: 0 means the request failed before any
    // connection was opened.
    std::size_t connections;  // what reached the fake
  };
  // An http base address, an address that does not parse, and a token holding CR, LF, NUL, ESC or
  // DEL must all fail with "network" before any connection is made; a dropped connection reaches
  // the website once and fails the same way.
  const Case cases[] = {
      {"http base address",
       [](WebsiteEnv& e) {
         return testing::website_client_for("http://127.0.0.1:" + std::to_string(e.website.port()), e.store);
       },
       "t", std::nullopt, 0},
      {"a base address that does not parse",
       [](WebsiteEnv& e) { return testing::website_client_for("https://", e.store); }, "t", std::nullopt, 0},
      {"CR LF in the token", [](WebsiteEnv& e) { return e.client; }, "t\r\nx-injected: 1", std::nullopt, 0},
      {"LF in the token", [](WebsiteEnv& e) { return e.client; }, "t\nx", std::nullopt, 0},
      {"NUL in the token", [](WebsiteEnv& e) { return e.client; }, std::string("t\0x", 3), std::nullopt, 0},
      {"another control byte in the token", [](WebsiteEnv& e) { return e.client; }, "t\x1bx", std::nullopt, 0},
      {"DEL in the token", [](WebsiteEnv& e) { return e.client; }, "t\x7fx", std::nullopt, 0},
      {"connection dropped", [](WebsiteEnv& e) { return e.client; }, "t", testsupport::dropped_reply(), 1},
  };
  for (const Case& c : cases) {
    WebsiteEnv env;
    if (c.reply) env.website.answer("GET", "/api/v1/me", *c.reply);
    auto answer = fetch_me(*c.client(env), c.token);
    ASSERT_FALSE(answer) << c.what;
    EXPECT_EQ(answer.error(), new_website_error("network")) << c.what;
    EXPECT_EQ(env.website.connection_count(), c.connections) << c.what;
  }
  // A tab is a valid header byte.
  WebsiteEnv env;
  env.website.answer("GET", "/api/v1/me", testsupport::json_reply(200, json::object()));
  EXPECT_TRUE(fetch_me(*env.client, "a\tb"));
}

TEST(WebsiteClient, ABodyCutShortAfterTheStatusReadsAsNull) {
  // The status and headers arrive, the body breaks off: the status counts, the body is null.
  for (int status : {200, 503}) {
    WebsiteEnv env;
    WebsiteReply cut = raw(status, R"({"error":"busy"})");
    // Announcing 100 bytes for a body of 16 makes the body break off after the status and headers
    // have arrived.
    cut.announced_length = 100;
    env.website.answer("POST", "/api/v1/upload/challenge", cut);
    auto answer = post_json(*env.client, kUploadChallengePath, json::object(), "t");
    if (status == 200) {
      ASSERT_TRUE(answer) << answer.error().code;
      EXPECT_EQ(*answer, json(nullptr));
    } else {
      ASSERT_FALSE(answer);
      // The 503 body carries "error":"busy", but since it is incomplete it is not read, so the
      // code stays "unknown".
      EXPECT_EQ(answer.error(), (WebsiteError{"unknown", {}, 503}));
    }
  }
}

TEST(WebsiteClient, RedirectsAreFollowedOnlyWithinTheWebsite) {
  WebsiteEnv env;
  const std::string base = env.website.base_url();
  // Same origin: a relative and an absolute address, 307 keeping the POST and its body.
  env.website.answer("POST", "/api/v1/link/verify", testsupport::redirect_reply(307, "/api/v2/link/verify"));
  env.website.answer("POST", "/api/v2/link/verify", testsupport::redirect_reply(308, base + "/api/v3/verify"));
  env.website.answer("POST", "/api/v3/verify", testsupport::json_reply(200, {{"linked", false}}));
  auto followed = post_json(*env.client, kLinkVerifyPath, json{{"secret", "s-1"}}, "tok");
  ASSERT_TRUE(followed) << followed.error().code;
  EXPECT_EQ(*followed, (json{{"linked", false}}));
  auto log = env.website.requests();
  ASSERT_EQ(log.size(), 3u);
  // Each hop repeats the POST with the same body and the same bearer header, since 307 and 308
  // keep the method and the body.
  for (const auto& r : log) {
    EXPECT_EQ(r.method, "POST") << r.path;
    EXPECT_EQ(r.body, R"({"secret":"s-1"})") << r.path;
    EXPECT_EQ(r.header("authorization"), "Bearer tok") << r.path;
  }

  // 302 and 303 after a POST: a GET without the body.
  for (int status : {301, 302, 303}) {
    WebsiteEnv e;
    e.website.answer("POST", "/api/v1/web-login", testsupport::redirect_reply(status, "/api/v1/me"));
    e.website.answer("GET", "/api/v1/me", testsupport::json_reply(200, {{"riotId", "x"}}));
    auto got = post_json(*e.client, kWebLoginPath, json::object(), "tok");
    ASSERT_TRUE(got) << status;
    const auto second = e.website.requests().at(1);
    EXPECT_EQ(second.method, "GET") << status;
    EXPECT_EQ(second.raw_body, "") << status;
    EXPECT_EQ(second.header("content-type"), std::nullopt) << status;
    // The authorization header is kept on the GET, since the target is still on the website's own
    // origin.
    EXPECT_EQ(second.header("authorization"), "Bearer tok") << status;
  }

  // Another origin is never contacted: another port, another scheme, another host.
  testsupport::FakeWebsite elsewhere;
  // The three targets differ from the website's origin in host and port, in scheme, and in host
  // name only.
  const std::string other_hosts[] = {elsewhere.base_url() + "/steal",
                                     "http://127.0.0.1:" + std::to_string(env.website.port()) + "/x",
                                     "https://localhost:" + std::to_string(env.website.port()) + "/x"};
  for (const std::string& target : other_hosts) {
    WebsiteEnv e;
    e.website.answer("POST", "/api/v1/token/refresh", testsupport::redirect_reply(307, target));
    // The refresh token must never reach another origin: the only logged request is the first one,
    // and the other server accepts no connection.
    auto refused = post_json(*e.client, kTokenRefreshPath, json{{"refreshToken", "r-secret"}}, std::nullopt);
    ASSERT_FALSE(refused) << target;
    EXPECT_EQ(refused.error(), new_website_error("network")) << target;
    EXPECT_EQ(e.website.requests().size(), 1u) << target;
  }
  EXPECT_EQ(elsewhere.connection_count(), 0u);

  // Ten hops are followed, the eleventh is not.
  for (int hops : {10, 11}) {
    WebsiteEnv e;
    for (int i = 0; i < hops; ++i)
      e.website.answer("GET", "/hop/" + std::to_string(i),
                       testsupport::redirect_reply(302, "/hop/" + std::to_string(i + 1)));
    e.website.answer("GET", "/hop/" + std::to_string(hops), testsupport::json_reply(200, {{"arrived", true}}));
    HttpRequest request;
    request.url = e.website.base_url() + "/hop/0";
    auto got = send_website_request(*e.client, request);
    EXPECT_EQ(static_cast<bool>(got), hops == 10) << hops;
  }

  // A redirect status without a Location is an answer like any other.
  WebsiteEnv bare;
  // A 302 without Location falls through to map_website_answer, so its body's "error" becomes the
  // code.
  bare.website.answer("GET", "/api/v1/me", raw(302, R"({"error":"moved"})"));
  auto moved = fetch_me(*bare.client, "t");
  ASSERT_FALSE(moved);
  EXPECT_EQ(moved.error(), (WebsiteError{"moved", {}, 302}));
}

TEST(WebsiteClient, AnAnswerLargerThanAnyTheWebsiteSendsIsRefusedWhileItArrives) {
  struct Case {
    const char* what;
    WebsiteReply reply;
    bool refused;
  };
  auto endless = [](int status) {
    WebsiteReply r = raw(status, "");
    r.endless = true;  // no client that buffers the whole answer before judging it ever finishes
    return r;
  };
  // The announced length alone, one byte past the limit, is enough to refuse the answer.
  WebsiteReply announced = raw(200, "{}");
  announced.announced_length = kMaxWebsiteAnswerBytes + 1;
  WebsiteReply endless_redirect = endless(307);
  endless_redirect.headers.emplace_back("Location", "/api/v1/me");
  // The JSON text adds two quote bytes, so this string dumps to exactly 4194304 bytes, and with
  // one more "x" to 4194305.
  const std::string longest_text(kMaxWebsiteAnswerBytes - 2, 'x');  // quoted: exactly the limit
  const Case cases[] = {
      {"a success without end", endless(200), true},
      {"an error without end", endless(503), true},
      {"a redirect without end", endless_redirect, true},
      {"a length past the limit announced", announced, true},
      {"one byte past the limit", raw(200, json(longest_text + "x").dump()), true},
      {"exactly the limit", raw(200, json(longest_text).dump()), false},
  };
  for (const Case& c : cases) {
    WebsiteEnv env;
    env.website.answer("POST", "/api/v1/web-login", c.reply);
    auto answer = post_json(*env.client, kWebLoginPath, json::object(), "t");
    if (c.refused) {
      ASSERT_FALSE(answer) << c.what;
      EXPECT_EQ(answer.error(), new_website_error("answer_too_large")) << c.what;
    } else {
      ASSERT_TRUE(answer) << c.what << ": " << answer.error().code;
      EXPECT_EQ(*answer, json(longest_text)) << c.what;
    }
  }
}

TEST(WebsiteClient, OneTimeOutCoversTheWholeRequestWithItsRedirects) {
  // Each hop waits less than the time-out, all together more: the request fails, however fast
  // or slow the machine, since the waits alone outlast it.
  constexpr auto kTimeOut = std::chrono::milliseconds(2000);
  constexpr auto kHopWait = std::chrono::milliseconds(1000);
  // With a 2000 ms time-out the three waits of 1000 ms, 3000 ms in all, outlast it although each
  // hop alone fits; with 60000 ms the same chain arrives.
  for (auto time_out : {kTimeOut, std::chrono::milliseconds(60000)}) {
    WebsiteEnv env;
    HttpClientSettings settings = website_http_settings();
    // Lets the client accept the test website's certificate, which the default roots would not.
    settings.root_pem_override = testsupport::FakeWebsite::root_pem();
    settings.total_timeout = time_out;
    auto client = make_website_client(env.website.base_url(), settings, env.store, testing::kTestIdentifier);
    ASSERT_TRUE(client);
    // Hop 0 sends /api/v1/me on to /api/v1/me/1 and hop 1 sends that on to /api/v1/me/2, where the
    // last reply waits once more.
    for (int hop = 0; hop < 2; ++hop) {
      WebsiteReply slow = testsupport::redirect_reply(307, "/api/v1/me/" + std::to_string(hop + 1));
      slow.delay = kHopWait;
      env.website.answer("GET", hop == 0 ? "/api/v1/me" : "/api/v1/me/" + std::to_string(hop), slow);
    }
    WebsiteReply last = testsupport::json_reply(200, {{"riotId", "Trovador#BR1"}});
    last.delay = kHopWait;
    env.website.answer("GET", "/api/v1/me/2", last);

    auto answer = fetch_me(**client, "t");
    if (time_out == kTimeOut) {
      ASSERT_FALSE(answer) << "three hops of " << kHopWait.count() << " ms within " << time_out.count() << " ms";
      EXPECT_EQ(answer.error(), new_website_error("network"));
    } else {
      ASSERT_TRUE(answer) << answer.error().code;
      EXPECT_EQ(*answer, (json{{"riotId", "Trovador#BR1"}}));
    }
  }
}

// 1xx answers are interim on the wire (the client waits for the final one), so the bounds of
// the success range are checked on the mapping itself.
TEST(WebsiteAnswer, OnlyStatuses200To299Succeed) {
  // Every status outside 200..299 fails, including 0 and the 1xx range, and the error still takes
  // its code "e" from the body.
  for (std::uint16_t status : {100, 199, 300, 301, 399, 400, 599, 0}) {
    auto mapped = map_website_answer(status, R"({"error":"e"})");
    ASSERT_FALSE(mapped) << status;
    EXPECT_EQ(mapped.error(), (WebsiteError{"e", {}, status})) << status;
  }
  for (std::uint16_t status : {200, 201, 204, 299}) EXPECT_EQ(map_website_answer(status, "[2]"), json::array({2}));
  // An absent body on a success status gives null, not an error.
  EXPECT_EQ(map_website_answer(200, std::nullopt), json(nullptr));
}

TEST(WebsiteAnswer, FindingRuleTakesOnlyAStringRuleOfAnObject) {
  // Only a string "rule" of an object counts, and an empty string is kept as "".
  const std::pair<json, std::optional<std::string>> cases[] = {
      {json{{"rule", "a"}}, "a"},           {json{{"rule", 5}}, std::nullopt}, {json("rule"), std::nullopt},
      {json{{"rules", "a"}}, std::nullopt}, {json(nullptr), std::nullopt},     {json{{"rule", ""}}, ""},
  };
  for (const auto& [element, rule] : cases) EXPECT_EQ(finding_rule(element), rule) << element.dump();
}

}  // namespace
}  // namespace lt::backend
