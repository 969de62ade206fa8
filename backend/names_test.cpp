// Localized names against a loopback fake of the community mirror serving the genuine game-data
// captures, and the name maps from small documents that show one rule each.
#include "backend/names.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "lcu/collection/cosmetics.hpp"
#include "lcu/json/reader.hpp"
#include "lt_settings.hpp"
#include "testsupport/fake_mirror.hpp"
#include "testsupport/test_pki.hpp"

namespace lt::backend {
namespace {

using nlohmann::json;
using testsupport::FakeMirror;
namespace reply = testsupport::reply;

// The 15 documents of one language, in the order they must be asked for.
std::vector<std::string> expected_paths(std::string_view locale) {
  // The client's order: the three name documents, then every GAME_DATA_FILES row in table order;
  // comparing with this list checks both the set of requests and their sequence.
  std::vector<std::string> paths;
  for (std::string_view file : {"skins.json", "summoner-icons.json", "champion-summary.json"}) {
    paths.push_back(FakeMirror::document_path(locale, file));
  }
  for (const auto& row : lcu::collection::GAME_DATA_FILES) paths.push_back(FakeMirror::document_path(locale, row.file));
  return paths;
}

// lower_bound gives the first key not less than the prefix; every key that starts with the prefix
// sorts at or just after it, so that one key decides. For example, "EMOTE:" finds "EMOTE:1501".
bool has_key_with_prefix(const std::map<std::string, std::string>& map, std::string_view prefix) {
  auto it = map.lower_bound(std::string(prefix));
  return it != map.end() && it->first.starts_with(prefix);
}

// Each test gets its own fake mirror serving the captured documents and its own client trusting
// the mirror's root, so the name cache always starts empty.
class NamesMirror : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::serve_game_data(mirror);
    auto made = make_names_client(mirror.origin(), FakeMirror::root_pem());
    // An ASSERT in SetUp ends the test before the body runs when the client cannot be built, so
    // client is never null inside a test body.
    ASSERT_TRUE(made) << made.error();
    client = std::move(*made);
  }

  FakeMirror mirror;
  std::shared_ptr<NamesClient> client;
};

TEST_F(NamesMirror, BothLanguagesFromTheGenuineDocuments) {
  auto de = webview::run_blocking(localized_names(*client, Language::De));
  ASSERT_TRUE(de) << de.error();
  // An exact list equality, so an extra, missing or reordered request fails the test.
  EXPECT_EQ(mirror.request_paths(), expected_paths("de_de"));
  for (const auto& request : mirror.requests()) {
    EXPECT_EQ(request.method, "GET");
    // The names client sends the program's user agent on every request, each of them a GET.
    EXPECT_EQ(request.header("User-Agent"), "lol-trovanta-desktop/" LT_APP_VERSION);
  }
  EXPECT_EQ(de->locale, "de_de");
  // Skins, chromas and the two tiers that the skin file itself lacks; every named one of each.
  EXPECT_EQ(de->skins.size(), 6731u);
  EXPECT_EQ(de->skins.at("1001"), "Annie Gótica");
  EXPECT_EQ(de->skins.at("1014"), "Annie Fera Lunar");
  EXPECT_EQ(de->skins.at("147002"), "Seraphine K/DA ALL OUT Rumo ao Estrelato");
  EXPECT_EQ(de->skins.at("147003"), "Seraphine K/DA ALL OUT Superstar");
  // The champion document's -1 entry is left out, so 165 real champions remain.
  EXPECT_EQ(de->champions.size(), 165u);  // without the placeholder -1
  EXPECT_EQ(de->champions.at("1"), "Annie");
  EXPECT_FALSE(de->champions.contains("-1"));
  EXPECT_EQ(de->icons.size(), 4599u);
  EXPECT_EQ(de->icons.at("1000"), "2016 LCL Hard Random");
  EXPECT_EQ(de->cosmetics.at("EMOTE:1501"), "Gatinho raivoso");
  EXPECT_EQ(de->cosmetics.at("WARD_SKIN:1"), "Sentinela Bat-Lanterna");
  // The German folder has no such document; the mirror answers 404 and the call still succeeds,
  // with only that category missing.
  EXPECT_FALSE(has_key_with_prefix(de->cosmetics, "TFT_COMPANION:"));  // not in that folder: 404, skipped

  // Clearing the log lets the English requests be compared alone; the client still holds the
  // German answer in its cache.
  mirror.clear_requests();
  auto en = webview::run_blocking(localized_names(*client, Language::En));
  ASSERT_TRUE(en) << en.error();
  EXPECT_EQ(mirror.request_paths(), expected_paths("default"));
  EXPECT_EQ(en->locale, "default");
  EXPECT_EQ(en->skins.size(), 3264u);
  EXPECT_EQ(en->skins.at("1001"), "哥特萝莉 安妮");
  EXPECT_EQ(en->champions.size(), 173u);
  EXPECT_EQ(en->cosmetics.at("TFT_COMPANION:13010"), "Beatmaker Ossia");
  // The default folder lacks the emote document, the reverse of the German case above.
  EXPECT_FALSE(has_key_with_prefix(en->cosmetics, "EMOTE:"));
}

TEST_F(NamesMirror, CachedLanguageAnswersWithoutRequests) {
  auto first = webview::run_blocking(localized_names(*client, Language::De));
  ASSERT_TRUE(first) << first.error();
  const auto requests = mirror.request_paths().size();
  // Even a mirror that now fails everything does not matter: the answer is the cached one.
  for (std::string_view file : {"skins.json", "summoner-icons.json"})
    mirror.set_reply("de_de", file, reply::Answer{500, ""});
  auto second = webview::run_blocking(localized_names(*client, Language::De));
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(*second, *first);
  // No new request at all, not even for skins.json.
  EXPECT_EQ(mirror.request_paths().size(), requests);
}

// A failing "skins.json" fails the call and caches nothing: the next call asks again.
TEST_F(NamesMirror, FailingSkinsDocumentFailsTheCallAndCachesNothing) {
  const std::string other_document = FakeMirror::document_path("de_de", "champion-summary.json");
  struct Case {
    const char* what;
    testsupport::Reply reply;
    // An empty expected text stands for transport and JSON failures, whose wording comes from the
    // libraries.
    std::string expected_error;  // empty: any text that is not an HTTP status text
  };
  const std::vector<Case> cases = {
      {"not found", reply::Answer{404, "{}"}, "HTTP 404 skins.json"},
      {"server error", reply::Answer{503, ""}, "HTTP 503 skins.json"},
      // A redirect to a document the mirror does serve: not followed.
      {"redirect", reply::Redirect{other_document, 302}, "HTTP 302 skins.json"},
      {"permanent redirect", reply::Redirect{other_document, 308}, "HTTP 308 skins.json"},
      {"malformed body", reply::Answer{200, "{\"1000\": {\"id\": 1000,"}, ""},
      {"trailing text", reply::Answer{200, "{} {}"}, ""},
      {"dropped connection", reply::Close{}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    mirror.clear_requests();
    // All cases share the fixture's client; since a failed call caches nothing, each case
    // downloads skins.json again.
    mirror.set_reply("de_de", "skins.json", c.reply);
    auto answer = webview::run_blocking(localized_names(*client, Language::De));
    ASSERT_FALSE(answer);
    if (c.expected_error.empty()) {
      EXPECT_FALSE(answer.error().empty());
      // A transport or parse failure must not be reported as an HTTP status text.
      EXPECT_FALSE(answer.error().starts_with("HTTP "));
    } else {
      EXPECT_EQ(answer.error(), c.expected_error);
    }
    // Nothing after the failed first document, and the redirect target never asked for.
    EXPECT_EQ(mirror.request_paths(), std::vector<std::string>{FakeMirror::document_path("de_de", "skins.json")});
  }
  mirror.clear_replies();
  mirror.clear_requests();
  // On the same client, a healthy mirror now gets all 15 requests, proving the failures above left
  // no cache entry.
  auto recovered = webview::run_blocking(localized_names(*client, Language::De));
  ASSERT_TRUE(recovered) << recovered.error();
  EXPECT_EQ(mirror.request_paths(), expected_paths("de_de"));
}

// Any other failing document leaves only its own part empty; that answer is cached as it is.
TEST_F(NamesMirror, FailingOtherDocumentEmptiesItsPartOnly) {
  struct Case {
    const char* file;
    testsupport::Reply reply;
    // Which maps are expected to be non-empty after the one failing document.
    bool icons, champions, emotes, wards;  // which parts stay filled
  };
  const std::vector<Case> cases = {
      {"summoner-icons.json", reply::Answer{500, ""}, false, true, true, true},
      {"summoner-icons.json", reply::Answer{200, "[{\"id\": 1, \"title\": \"A\"}, {\"title\": \"no id\"}]"}, false,
       true, true, true},
      {"champion-summary.json", reply::Redirect{"/elsewhere", 301}, true, false, true, true},
      {"champion-summary.json", reply::Answer{200, "not json"}, true, false, true, true},
      {"summoner-emotes.json", reply::Close{}, true, true, false, true},
      {"ward-skins.json", reply::Answer{404, ""}, true, true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // Each case needs its own mirror and client: a partial answer is cached, so reusing a client
    // would answer the next case from its cache.
    FakeMirror fresh;
    testsupport::serve_game_data(fresh);
    fresh.set_reply("de_de", c.file, c.reply);
    auto names_client = *make_names_client(fresh.origin(), FakeMirror::root_pem());
    auto answer = webview::run_blocking(localized_names(*names_client, Language::De));
    ASSERT_TRUE(answer) << answer.error();
    // A failing document does not stop the call; all 15 documents are still requested.
    EXPECT_EQ(fresh.request_paths(), expected_paths("de_de"));  // every document still asked for
    EXPECT_FALSE(answer->skins.empty());
    EXPECT_EQ(!answer->icons.empty(), c.icons);
    EXPECT_EQ(!answer->champions.empty(), c.champions);
    EXPECT_EQ(has_key_with_prefix(answer->cosmetics, "EMOTE:"), c.emotes);
    EXPECT_EQ(has_key_with_prefix(answer->cosmetics, "WARD_SKIN:"), c.wards);

    fresh.clear_replies();
    fresh.clear_requests();
    // The mirror now serves everything correctly, yet the answer equals the partial one and no
    // request is made, so the partial answer stays cached.
    auto again = webview::run_blocking(localized_names(*names_client, Language::De));
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *answer);
    EXPECT_TRUE(fresh.request_paths().empty());
  }
}

TEST_F(NamesMirror, CallsAreServedOneAtATime) {
  // German skins.json is held back 300 ms and then answered with "{}", which yields an empty but
  // valid skin map.
  mirror.set_reply("de_de", "skins.json", reply::Slow{std::chrono::milliseconds(300), 200, "{}"});
  lcu::Result<LocalizedNames, std::string> de = lcu::fail(std::string("not run"));
  // The German call runs on its own thread; the loop polls until its first request reaches the
  // mirror, so it is known to hold the cache lock.
  std::thread first([&] { de = webview::run_blocking(localized_names(*client, Language::De)); });
  while (mirror.request_paths().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  // The German call is inside its first download now.
  auto en = webview::run_blocking(localized_names(*client, Language::En));
  first.join();
  ASSERT_TRUE(de) << de.error();
  ASSERT_TRUE(en) << en.error();
  std::vector<std::string> expected = expected_paths("de_de");
  for (auto& path : expected_paths("default")) expected.push_back(path);
  // Every German request comes before any English one, so the English downloads did not start
  // while the German call held the lock.
  EXPECT_EQ(mirror.request_paths(), expected);
  // The German call succeeded with the "{}" skin document, leaving its skin map empty.
  EXPECT_TRUE(de->skins.empty());
  EXPECT_FALSE(en->skins.empty());
}

TEST(NamesClientTrust, OnlyTheGivenRootIsTrusted) {
  testsupport::CertSpec ca;
  ca.subject = {{"CN", "Shared Test Root"}};
  ca.is_ca = true;
  ca.key = testsupport::KeyKind::EcP256;
  ca.key_slot = 3;
  // One self-signed CA plus a server certificate it issued, for the cases where the mirror
  // presents a certificate of another root.
  const testsupport::TestCert shared_root = testsupport::make_self_signed(ca);
  testsupport::CertSpec leaf;
  leaf.key = testsupport::KeyKind::EcP256;
  const testsupport::TestCert shared_server = testsupport::issue(shared_root, leaf);
  struct Case {
    const char* what;
    std::optional<testsupport::TestCert> certificate;
    std::optional<std::string> trusted;
    bool answers;
  };
  // Without a certificate, the mirror uses its own test certificate; it connects only when the
  // trusted root matches the root that issued the server's certificate.
  const std::vector<Case> cases = {
      {"system roots only", std::nullopt, std::nullopt, false},
      {"another test root", std::nullopt, shared_root.cert_pem(), false},
      {"a certificate of a shared root", shared_server, shared_root.cert_pem(), true},
      {"the shared root's server, the mirror's root trusted", shared_server, FakeMirror::root_pem(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeMirror mirror{c.certificate};
    testsupport::serve_game_data(mirror);
    auto client = *make_names_client(mirror.origin(), c.trusted);
    auto answer = webview::run_blocking(localized_names(*client, Language::En));
    EXPECT_EQ(answer.has_value(), c.answers);
    if (!answer) {
      EXPECT_FALSE(answer.error().empty());
    }
    // A refused certificate ends the connection in the TLS handshake, before any HTTP request
    // reaches the mirror.
    EXPECT_EQ(mirror.request_paths().empty(), !c.answers);  // refused in the handshake
  }
}

TEST(NamesClientAddress, OriginWithTrailingSlashes) {
  // Both trailing slashes are dropped before the path is appended; no request is made, so the
  // system roots used here never matter.
  auto client = *make_names_client("https://mirror.example//");
  EXPECT_EQ(client->base_url(), "https://mirror.example/latest/plugins/rcp-be-lol-game-data/global");
  EXPECT_EQ(locale_segment(Language::De), "de_de");
  EXPECT_EQ(locale_segment(Language::En), "default");
}

// ---- the maps from small documents --------------------------------------------------------

json doc(std::string_view text) { return *lcu::json::parse_value(text); }

// Only the skin document is set; icons and champions stay absent, and there are no cosmetic
// documents.
NamesDocuments with_skins(std::string_view skins) {
  NamesDocuments documents;
  documents.skins = doc(skins);
  return documents;
}

TEST(NamesMaps, SkinsMap) {
  struct Case {
    const char* what;
    const char* skins_json;
    std::map<std::string, std::string> expected;
  };
  // Tier ids equal to the parent's id, as well as negative tier ids, are skipped, while a tier's
  // chromas are named like a skin's; the "8" member uses the positional [id, name] form.
  const std::vector<Case> cases = {
      {"unnamed skin still names its chromas",
       R"({"1000": {"id": 1000, "name": "", "chromas": [{"id": 1001, "name": "Ruby"}, {"id": 1002, "name": ""}]}})",
       {{"1001", "Ruby"}}},
      {"keys are the ids, not the member names",
       R"({"x": {"id": 7, "name": "Seven"}, "8": [8, "Eight"]})",
       {{"7", "Seven"}, {"8", "Eight"}}},
      {"tiers become skins, the parent's own id and non-positive ids do not",
       R"({"7": {"id": 7, "name": "P", "questSkinInfo": {"tiers": [{"id": 7, "name": "T7"}, {"id": -3, "name": "Neg"},
            {"id": 8, "name": "T8", "chromas": [{"id": 81, "name": "C81"}]}]}}})",
       {{"7", "P"}, {"8", "T8"}, {"81", "C81"}}},
      {"negative ids are written with a minus", R"({"-5": {"id": -5, "name": "Neg"}})", {{"-5", "Neg"}}},
      {"a list instead of an object", R"([{"id": 1, "name": "A"}])", {}},
      {"one unreadable skin empties the whole map",
       R"({"1": {"id": 1, "name": "A"}, "2": {"id": 2, "name": "B", "isBase": null}})",
       {}},
      {"a fractional id is unreadable", R"({"1": {"id": 1.0, "name": "A"}})", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const LocalizedNames names = build_localized_names(Language::En, with_skins(c.skins_json));
    EXPECT_EQ(names.skins, c.expected);
  }
}

TEST(NamesMaps, IconsMap) {
  struct Case {
    const char* what;
    const char* icons_json;
    std::map<std::string, std::string> expected;
  };
  const std::vector<Case> cases = {
      {"titled icons, an untitled one gives none",
       R"([{"id": 1, "title": "One"}, {"id": 2}, {"id": 3, "title": ""}, {"id": -4, "title": "Minus"}])",
       {{"1", "One"}, {"-4", "Minus"}}},
      {"positional form", R"([[5, "Five"], [6]])", {{"5", "Five"}}},
      {"an element without id empties the map", R"([{"id": 1, "title": "One"}, {"title": "Lost"}])", {}},
      {"a null id empties the map", R"([{"id": 1, "title": "One"}, {"id": null, "title": "Lost"}])", {}},
      {"an empty positional element empties the map", R"([{"id": 1, "title": "One"}, []])", {}},
      {"a positional element too long empties the map", R"([[1, "One", "extra"]])", {}},
      {"a fractional id empties the map", R"([{"id": 1.5, "title": "One"}])", {}},
      {"a null title empties the map", R"([{"id": 1, "title": null}])", {}},
      {"an object instead of a list", R"({"id": 1, "title": "One"})", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    NamesDocuments documents = with_skins(R"({"1": {"id": 1, "name": "S"}})");
    documents.icons = doc(c.icons_json);
    const LocalizedNames names = build_localized_names(Language::De, std::move(documents));
    EXPECT_EQ(names.icons, c.expected);
    EXPECT_EQ(names.skins.size(), 1u);  // the other maps do not suffer
    EXPECT_EQ(names.locale, "de_de");
  }
}

TEST(NamesMaps, ChampionsMap) {
  struct Case {
    const char* what;
    const char* champions_json;
    std::map<std::string, std::string> expected;
  };
  // Ids -1 and 0, an empty name and a missing name give no entry; alias is never used in place of
  // the name.
  const std::vector<Case> cases = {
      {"placeholder and unnamed champions give none",
       R"([{"id": -1, "name": "None"}, {"id": 0, "name": "Zero"}, {"id": 1, "name": "Annie", "alias": "Annie"},
           {"id": 2, "name": ""}, {"id": 266, "alias": "Aatrox"}])",
       {{"1", "Annie"}}},
      {"positional form, a later repeat wins", R"([[266, "A", "B"], [266, "Aatrox"]])", {{"266", "Aatrox"}}},
      {"a mistyped member empties the map", R"([{"id": 1, "name": "Annie"}, {"id": "2", "name": "Olaf"}])", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    NamesDocuments documents = with_skins("{}");
    documents.champions = doc(c.champions_json);
    EXPECT_EQ(build_localized_names(Language::En, std::move(documents)).champions, c.expected);
  }
}

TEST(NamesMaps, CosmeticsMapKeysByCategoryAndId) {
  // Cosmetic keys are the category's text, a colon and the id, so equal ids in different
  // categories (1501 here) do not collide.
  NamesDocuments documents = with_skins("{}");
  using lcu::model::ItemCategory;
  documents.cosmetic_docs.emplace_back(
      ItemCategory::Emote, doc(R"([{"id": 1501, "name": "Angry Cat"}, {"id": 0, "name": "Zero emote"}, {"id": 7}])"));
  documents.cosmetic_docs.emplace_back(ItemCategory::WardSkin, doc(R"([{"id": 1501, "name": "Ward"}])"));
  documents.cosmetic_docs.emplace_back(
      ItemCategory::Statstone, doc(R"({"packData": [{"itemId": -2, "name": "X"}, {"itemId": 9, "name": "Stone"}]})"));
  const std::map<std::string, std::string> expected = {
      {"EMOTE:1501", "Angry Cat"}, {"EMOTE:0", "Zero emote"}, {"WARD_SKIN:1501", "Ward"}, {"STATSTONE:9", "Stone"}};
  EXPECT_EQ(build_localized_names(Language::De, std::move(documents)).cosmetics, expected);
}

}  // namespace
}  // namespace lt::backend
