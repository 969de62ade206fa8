// Whole dumps of the typical account through the loopback fake League client: progress, the
// entries in id order, the bytes of chosen files, the manifest, the merged inventory, a player
// who is not logged in, the bound on requests in flight, the folder, failed writes, and scans
// of every file for secrets, tokens and the player's identifiers.
#include "lcu/dump/raw_dump.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <mutex>
#include <regex>
#include <set>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "lcu/collection/category_summary.hpp"
#include "lcu/collection/inventory.hpp"
#include "lcu/collection/inventory_fetch.hpp"
#include "lcu/dump/anonymizer.hpp"
#include "lcu/dump/endpoints.hpp"
#include "lcu/dump/secret_redaction.hpp"
#include "lcu/util/ui_language.hpp"
#include "testsupport/fake_league_client.hpp"
#include "testsupport/file_size_limit.hpp"
#include "testsupport/temp_dir.hpp"
#include "testsupport/test_accounts.hpp"

namespace lcu::dump {
namespace {

using namespace std::chrono_literals;
using testsupport::FakeLeagueClient;
namespace reply = testsupport::reply;
namespace fs = std::filesystem;

const fs::path kTypical = testsupport::account_folder("typical");
const std::string kPuuid = "3a9e4c1b-2d7f-4e8a-9b0c-1d2e3f4a5b6c";
const std::string kRedactedJwtText(kRedactedJwt);

std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The fixture's answer for a target, as served.
std::string fixture(const std::string& target) { return testsupport::account_document_text(kTypical, target); }

// Every token-shaped run of a text (three base64url parts, the first starting "eyJ").
std::vector<std::string> tokens_in(const std::string& text) {
  std::vector<std::string> found;
  if (text.find("eyJ") == std::string::npos) return found;
  static const std::regex token("eyJ[A-Za-z0-9_=-]*\\.[A-Za-z0-9_=-]+\\.[A-Za-z0-9_=-]+");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), token); it != std::sregex_iterator(); ++it) {
    found.push_back(it->str());
  }
  return found;
}

std::vector<std::string> table_ids(bool quick) {
  std::vector<std::string> ids;
  for (const auto& row : build_dump_endpoints(quick)) ids.push_back(row.id);
  return ids;
}

class RawDumpTypical : public ::testing::Test {
 protected:
  RawDumpTypical() {
    server.emplace(testsupport::account_options("typical"));
    client.emplace(testsupport::client_for_fake(*server));
  }

  RawDump run(bool anonymize, bool quick) {
    const DumpOptions options{home / "dumps" / "20240501-120000", anonymize, quick, "0.5.2"};
    auto dump = raw_dump(*client, options,
                         [this](std::uint32_t done, std::uint32_t total) { progress.emplace_back(done, total); });
    if (!dump) throw std::runtime_error("dump failed: " + fmt_lcu_error(dump.error()));
    return std::move(*dump);
  }

  static std::map<std::string, std::string> files_of(const RawDump& dump) {
    std::map<std::string, std::string> files;
    for (const auto& name : entry_names(dump.dir)) files.emplace(name, read_bytes(dump.dir / name));
    return files;
  }

  static const DumpEntry& entry(const RawDump& dump, const std::string& id) {
    for (const auto& e : dump.manifest.entries) {
      if (e.id == id) return e;
    }
    throw std::runtime_error("no entry " + id);
  }

  std::vector<std::pair<std::uint32_t, std::uint32_t>> counted(std::uint32_t total) const {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> expected;
    for (std::uint32_t i = 1; i <= total; ++i) expected.emplace_back(i, total);
    return expected;
  }

  // Every token the fixture's answers hold.
  static std::set<std::string> fixture_tokens() {
    std::set<std::string> tokens;
    for (const auto& name : entry_names(kTypical)) {
      for (auto& t : tokens_in(read_bytes(kTypical / name))) tokens.insert(std::move(t));
    }
    return tokens;
  }

  TempDir home{"lt-raw-dump"};
  std::optional<FakeLeagueClient> server;
  std::optional<LcuClient> client;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> progress;
  ScopedUiLanguage english{kUiEnglish};
};

TEST_F(RawDumpTypical, FullDumpFilesManifestAndProgress) {
  // The two identity reads go first, one after the other; every later request is held until a
  // fifth is in flight, which must never happen (the hold gives up after three seconds).
  server->hold_until_in_flight(5, 3s, 2);
  const RawDump dump = run(false, false);
  EXPECT_LE(server->max_in_flight(), 4u);
  EXPECT_EQ(progress, counted(65));
  EXPECT_EQ(dump.dir, home / "dumps" / "20240501-120000");

  // Entries in ascending byte order of id, whatever order the answers came in.
  std::vector<std::string> ids;
  for (const auto& e : dump.manifest.entries) ids.push_back(e.id);
  std::vector<std::string> sorted = table_ids(false);
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(ids, sorted);
  auto before = [&ids](const std::string& a, const std::string& b) {
    return std::find(ids.begin(), ids.end(), a) < std::find(ids.begin(), ids.end(), b);
  };
  EXPECT_TRUE(before("inventory.signed", "inventory.signed-simple"));
  EXPECT_TRUE(before("gamedata.skinborders", "gamedata.skins"));

  // The odd answers of the fixture.
  const DumpEntry& honor = entry(dump, "account.honor");
  EXPECT_EQ(honor.status, 204);
  EXPECT_TRUE(honor.ok);
  EXPECT_EQ(honor.bytes, 0u);
  EXPECT_EQ(honor.shape, "null");
  const DumpEntry& eternals = entry(dump, "progress.eternals");
  EXPECT_EQ(eternals.status, 404);
  EXPECT_FALSE(eternals.ok);
  EXPECT_EQ(eternals.error, "HTTP 404");
  EXPECT_EQ(eternals.shape, "object{errorCode, httpStatus, implementationDetails, message}");
  const DumpEntry& bundles = entry(dump, "catalog.bundles");
  EXPECT_EQ(bundles.shape, "text");
  EXPECT_EQ(bundles.file, "catalog.bundles.txt");
  EXPECT_TRUE(bundles.ok);
  EXPECT_EQ(entry(dump, "collection.skins-minimal").path, "/lol-champions/v1/inventories/2847561/skins-minimal");
  for (const auto& e : dump.manifest.entries) {
    EXPECT_EQ(e.ok, e.id != "progress.eternals") << e.id;
    EXPECT_TRUE(e.status.has_value()) << e.id << ": " << e.error.value_or("");
  }

  // The bytes of a few files.
  const auto files = files_of(dump);
  EXPECT_EQ(files.size(), 67u);
  EXPECT_EQ(files.at("meta.game-version.json"), "\"13.24.550\"");
  EXPECT_EQ(files.at("meta.region-locale.json"), nlohmann::json::parse(fixture("/riotclient/region-locale")).dump(2));
  EXPECT_EQ(files.at("account.current-summoner.json"),
            nlohmann::json::parse(fixture("/lol-summoner/v1/current-summoner")).dump(2));
  EXPECT_EQ(files.at("account.honor.json"), "null");
  EXPECT_EQ(files.at("inventory.signed-simple.json"), "\"" + kRedactedJwtText + "\"");
  nlohmann::json eternals_body = nlohmann::json::parse(fixture("/lol-statstones/v2/player-summary-self"));
  const std::string access_token = eternals_body["implementationDetails"]["accessToken"];
  eternals_body["implementationDetails"] = {{"accessToken", kRedactedJwtText},
                                            {"authorization", "Bearer " + kRedactedJwtText}};
  EXPECT_EQ(files.at("progress.eternals.json"), eternals_body.dump(2));
  std::string html = fixture("/lol-catalog/v1/items/BUNDLES");
  ASSERT_NE(html.find(access_token), std::string::npos);
  html.replace(html.find(access_token), access_token.size(), kRedactedJwtText);
  EXPECT_EQ(files.at("catalog.bundles.txt"), html);

  // Findings in entry order, then walk order; only whole string values count.
  std::vector<std::pair<std::string, std::string>> found;
  for (const auto& f : dump.manifest.jwt) found.emplace_back(f.endpoint, f.json_path);
  EXPECT_EQ(found, (std::vector<std::pair<std::string, std::string>>{
                       {"account.login-session", "$.idToken"},
                       {"account.login-session", "$.userAuthToken"},
                       {"inventory.signed", "$.entitlementsToken"},
                       {"inventory.signed", "$.signedInventoryJwt"},
                       {"inventory.signed-simple", "$"},
                       {"progress.eternals", "$.implementationDetails.accessToken"}}));
  const JwtFinding& id_token = dump.manifest.jwt[0];
  EXPECT_EQ(id_token.header, (nlohmann::json{{"alg", "RS256"}, {"kid", "s1"}, {"typ", "JWT"}}));
  EXPECT_EQ(id_token.claims.at("typ"), "id");
  EXPECT_EQ(id_token.claims.at("exp"), 1733014800);
  EXPECT_EQ(id_token.claims.at("sub"), (nlohmann::json{{"type", "string"}}));
  EXPECT_EQ(id_token.claims.at("acct").at("type"), "object");
  EXPECT_EQ(id_token.signature_bytes, 256u);

  // The manifest: last file, sorted at every level, what the run returned.
  const std::string manifest_text = files.at("manifest.json");
  const nlohmann::json manifest = nlohmann::json::parse(manifest_text);
  EXPECT_EQ(manifest_text, manifest.dump(2));
  EXPECT_EQ(manifest.at("gameVersion"), "13.24.550");
  EXPECT_EQ(manifest.at("region"), nlohmann::json::parse(fixture("/riotclient/region-locale")));
  EXPECT_EQ(manifest.at("credentialSource"), (nlohmann::json{{"kind", "processCommandLine"}}));
  EXPECT_EQ(manifest.at("entries").size(), 65u);
  EXPECT_EQ(manifest.at("jwt").size(), 6u);
  ASSERT_TRUE(dump.manifest.tls_peer);
  EXPECT_EQ(dump.manifest.tls_peer, client->last_peer_info());
  EXPECT_EQ(manifest.at("tlsPeer").at("subject"), dump.manifest.tls_peer->subject);

  // The merged inventory: the bulk and the per-type answers hold the same items once each.
  std::map<std::pair<std::string, std::int64_t>, model::InventoryItem> merged;
  for (auto& item : model::normalize_inventory(
           nlohmann::json::parse(fixture("/lol-inventory/v1/inventory?inventoryTypes=" +
                                         collection::build_inventory_types_query(collection::INVENTORY_TYPES))))) {
    merged.insert_or_assign(std::make_pair(item.inventory_type, item.item_id), item);
  }
  std::vector<model::InventoryItem> items;
  nlohmann::json rows = nlohmann::json::array();
  for (const auto& [key, item] : merged) {
    items.push_back(item);
    rows.push_back(
        {{"category", model::item_category_code(item.category)},
         {"game", model::game_code(item.game)},
         {"inventoryType", item.inventory_type},
         {"itemId", item.item_id},
         {"ownershipType", model::ownership_code(item.ownership_type)},
         {"purchaseDate", item.purchase_date ? nlohmann::json(*item.purchase_date) : nlohmann::json(nullptr)}});
  }
  EXPECT_GT(items.size(), 300u);
  EXPECT_EQ(files.at("normalized.inventory.json"), rows.dump(2));
  EXPECT_EQ(dump.manifest.inventory_summary, collection::build_category_summary(items));

  // A plain dump holds no token either.
  for (const auto& [name, bytes] : files) EXPECT_EQ(tokens_in(bytes), std::vector<std::string>{}) << name;
}

TEST_F(RawDumpTypical, AnonymizedDumpHoldsNoSecretTokenOrIdentifier) {
  const RawDump dump = run(true, false);
  const auto files = files_of(dump);
  ASSERT_EQ(files.size(), 67u);
  const std::set<std::string> tokens = fixture_tokens();
  ASSERT_GE(tokens.size(), 4u);
  const std::vector<std::string> secrets = {server->password(), lcu_authorization_value(server->password()), kPuuid,
                                            "2847561", "2003847561"};
  for (const auto& [name, bytes] : files) {
    for (const auto& secret : secrets) EXPECT_EQ(bytes.find(secret), std::string::npos) << name << " holds " << secret;
    for (const auto& token : tokens) EXPECT_EQ(bytes.find(token), std::string::npos) << name << " holds a token";
    EXPECT_EQ(tokens_in(bytes), std::vector<std::string>{}) << name;
  }

  // One pseudonym per identifier across values, texts, paths and keys.
  const nlohmann::json summoner = nlohmann::json::parse(files.at("account.current-summoner.json"));
  const std::string puuid = summoner.at("puuid");
  EXPECT_TRUE(puuid.starts_with("anon-")) << puuid;
  const nlohmann::json chat = nlohmann::json::parse(files.at("account.chat-me.json"));
  EXPECT_EQ(chat.at("puuid"), puuid);
  EXPECT_EQ(chat.at("id"), puuid + "@br1.pvp.net");
  EXPECT_TRUE(nlohmann::json::parse(files.at("progress.challenges-summary.json")).at("playerScores").contains(puuid));
  EXPECT_NE(files.at("catalog.bundles.txt").find(puuid), std::string::npos);
  const std::uint64_t summoner_id = summoner.at("summonerId");
  EXPECT_GE(summoner_id, PSEUDONYM_NUMBER_BASE);
  EXPECT_EQ(nlohmann::json::parse(files.at("account.login-session.json")).at("summonerId"), summoner_id);
  EXPECT_TRUE(entry(dump, "collection.skins-minimal").path.starts_with("/lol-champions/v1/inventories/anon-"));
  EXPECT_TRUE(dump.manifest.anonymized);
}

TEST_F(RawDumpTypical, WithoutALoggedInPlayerThePlaceholderRowsEndAtOnce) {
  server->set_reply("/lol-summoner/v1/current-summoner", reply::Answer{404, R"({"message":"not logged in"})"});
  server->set_reply("/lol-login/v1/session", reply::Answer{404, R"({"message":"not logged in"})"});
  ScopedUiLanguage german(kUiGerman);
  const RawDump dump = run(true, true);
  EXPECT_EQ(progress, counted(61));
  ASSERT_EQ(dump.manifest.entries.size(), 61u);
  for (const char* id : {"collection.skins-minimal", "collection.ward-skins"}) {
    const DumpEntry& e = entry(dump, id);
    EXPECT_EQ(e.status, std::nullopt) << id;
    EXPECT_FALSE(e.ok);
    EXPECT_EQ(e.elapsed_ms, 0u);
    EXPECT_EQ(e.bytes, 0u);
    EXPECT_EQ(e.shape, std::nullopt);
    EXPECT_EQ(e.file, std::nullopt);
    EXPECT_EQ(e.error, "kein Summoner (nicht eingeloggt?)");
    EXPECT_TRUE(e.path.find("{summonerId}") != std::string::npos) << e.path;
  }
  for (const auto& target : server->request_targets()) {
    EXPECT_FALSE(target.starts_with("/lol-champions/v1/inventories/")) << target;
    EXPECT_FALSE(target.starts_with("/lol-collections/v1/inventories/")) << target;
  }
  EXPECT_EQ(entry(dump, "account.current-summoner").error, "HTTP 404");
}

TEST_F(RawDumpTypical, TheEndpointWhoseIdSortsLaterWinsTheMergedInventory) {
  const nlohmann::json wards = nlohmann::json::parse(fixture("/lol-inventory/v2/inventory/WARD_SKIN"));
  const nlohmann::json skins = nlohmann::json::parse(fixture("/lol-inventory/v2/inventory/CHAMPION_SKIN"));
  ASSERT_FALSE(wards.empty());
  ASSERT_FALSE(skins.empty());
  nlohmann::json ward = wards[0];
  nlohmann::json skin = skins[0];
  ASSERT_EQ(ward.at("ownershipType"), "OWNED");
  ASSERT_EQ(skin.at("ownershipType"), "OWNED");
  ward["ownershipType"] = "LOYALTY";
  skin["ownershipType"] = "LOYALTY";
  // "inventory.ward_skin" sorts after "inventory.v1-all", "inventory.champion_skin" before it.
  server->set_reply("/lol-inventory/v2/inventory/WARD_SKIN", reply::Answer{200, nlohmann::json::array({ward}).dump()});
  server->set_reply("/lol-inventory/v2/inventory/CHAMPION_SKIN",
                    reply::Answer{200, nlohmann::json::array({skin}).dump()});
  const RawDump dump = run(false, true);
  const nlohmann::json rows = nlohmann::json::parse(read_bytes(dump.dir / "normalized.inventory.json"));
  auto ownership_of = [&rows](const char* type, const nlohmann::json& id) {
    for (const auto& row : rows) {
      if (row.at("inventoryType") == type && row.at("itemId") == id) return row.at("ownershipType").get<std::string>();
    }
    return std::string("missing");
  };
  EXPECT_EQ(ownership_of("WARD_SKIN", ward.at("itemId")), "LOYALTY");
  EXPECT_EQ(ownership_of("CHAMPION_SKIN", skin.at("itemId")), "OWNED");
}

TEST_F(RawDumpTypical, AFileThatCannotBeWrittenStopsTheDumpWithoutAManifest) {
  auto limit = std::make_optional<ScopedFileSizeLimit>(64 * 1024);
  auto dump = raw_dump(*client, DumpOptions{home / "dumps" / "x", false, true, "0.5.2"},
                       [this](std::uint32_t done, std::uint32_t total) { progress.emplace_back(done, total); });
  limit.reset();
  ASSERT_FALSE(dump);
  EXPECT_EQ(fmt_lcu_error(dump.error()), "I/O error: File too large (os error 27)");
  const auto names = entry_names(home / "dumps" / "x");
  EXPECT_FALSE(names.empty());
  EXPECT_EQ(std::count(names.begin(), names.end(), "manifest.json"), 0);
  for (const auto& name : names) EXPECT_FALSE(name.starts_with(".")) << "a temporary file stayed: " << name;
  EXPECT_EQ(progress, counted(61));
}

TEST_F(RawDumpTypical, AFolderThatCannotBeMadeFailsBeforeAnyRequest) {
  home.write_file("dumps", "a file where the folder belongs");
  auto dump = raw_dump(*client, DumpOptions{home / "dumps" / "more" / "x", false, true, "0.5.2"},
                       [this](std::uint32_t done, std::uint32_t total) { progress.emplace_back(done, total); });
  ASSERT_FALSE(dump);
  EXPECT_EQ(fmt_lcu_error(dump.error()), "I/O error: Not a directory (os error 20)");
  EXPECT_TRUE(progress.empty());
  EXPECT_TRUE(server->requests().empty());
}

TEST_F(RawDumpTypical, NoDumpHoldsTheClientsPasswordNorItsBasicValue) {
  const std::string password = server->password();
  ASSERT_EQ(password, "fake-remoting-token");
  const std::string basic_base64 = "cmlvdDpmYWtlLXJlbW90aW5nLXRva2Vu";  // "riot:fake-remoting-token"
  const std::string password_base64 = "ZmFrZS1yZW1vdGluZy10b2tlbg==";
  ASSERT_EQ(lcu_authorization_value(password), "Basic " + basic_base64);
  // Answers that echo the request's authorization or the password: in values, in a key, in a
  // text body, and in what the manifest takes over (region and game version).
  server->set_reply("/lol-chat/v1/me",
                    reply::EchoAuthorization{200, nlohmann::json{{"request", {{"Authorization", "{authorization}"}}},
                                                                 {"launch", "--remoting-auth-token=" + password},
                                                                 {password, "as a key"},
                                                                 {"stored", password_base64}}
                                                      .dump()});
  server->set_reply("/lol-catalog/v1/items/BUNDLES",
                    reply::EchoAuthorization{500, "<p>{authorization} for riot:" + password + "</p>", "text/html"});
  server->set_reply("/riotclient/region-locale",
                    reply::EchoAuthorization{200, R"({"region":"BR","seen":"{authorization}"})"});
  server->set_reply("/lol-patch/v1/game-version", reply::Answer{200, "\"13.24.550 " + password + "\""});
  const std::string r(kRedactedPassword);

  for (const bool anonymize : {false, true}) {
    SCOPED_TRACE(anonymize ? "anonymized" : "plain");
    const RawDump dump = run(anonymize, true);
    const auto files = files_of(dump);
    for (const auto& [name, bytes] : files) {
      for (const auto& secret : {password, basic_base64, password_base64}) {
        EXPECT_EQ(bytes.find(secret), std::string::npos) << name << " holds " << secret;
      }
    }
    EXPECT_EQ(files.at("account.chat-me.json"), (nlohmann::json{{"request", {{"Authorization", "Basic " + r}}},
                                                                {"launch", "--remoting-auth-token=" + r},
                                                                {r, "as a key"},
                                                                {"stored", r}})
                                                    .dump(2));
    EXPECT_EQ(files.at("catalog.bundles.txt"), "<p>Basic " + r + " for riot:" + r + "</p>");
    EXPECT_EQ(dump.manifest.region, (nlohmann::json{{"region", "BR"}, {"seen", "Basic " + r}}));
    EXPECT_EQ(dump.manifest.game_version, "13.24.550 " + r);
  }
}

TEST_F(RawDumpTypical, WhileTheFirstAnswerIsAwaitedOnlyAFewMoreEndpointsAreAsked) {
  // "account.chat-me" sorts first, so its entry is written first: until its answer comes, the
  // dump holds the answers after it and asks for only a few more.
  server->hold_path("/lol-chat/v1/me");
  constexpr std::size_t kIdentityReads = 2;
  std::size_t asked = 0;
  auto dump = raw_dump(*client, DumpOptions{home / "dumps" / "held", false, true, "0.5.2"},
                       [&](std::uint32_t done, std::uint32_t total) {
                         progress.emplace_back(done, total);
                         if (done != kDumpResultWindow - 1) return;
                         // One request more than the bound must never come (the wait gives up
                         // after a second).
                         server->wait_for_requests(kIdentityReads + kDumpResultWindow + 1, 1s);
                         asked = server->requests().size();
                         server->release_held();
                       });
  ASSERT_TRUE(dump) << fmt_lcu_error(dump.error());
  EXPECT_LE(asked, kIdentityReads + kDumpResultWindow);
  EXPECT_EQ(progress, counted(61));
  EXPECT_EQ(dump->manifest.entries.front().id, "account.chat-me");
  EXPECT_EQ(read_bytes(dump->dir / "account.chat-me.json"), nlohmann::json::parse(fixture("/lol-chat/v1/me")).dump(2));
}

// The tasks in the process: the threads that run now.
long running_threads() {
  long count = 0;
  for ([[maybe_unused]] const auto& task : fs::directory_iterator("/proc/self/task")) ++count;
  return count;
}

TEST_F(RawDumpTypical, DumpsAtOnceNeedNoThreadOfTheirOwnPerEndpoint) {
  // The first dump starts what the process keeps from then on (its request threads).
  run(false, true);
  // The fake League client runs in this process, a thread for each open connection: those are
  // not counted.
  const auto others = [this] { return running_threads() - static_cast<long>(server->open_connections()); };
  const long before = others();
  constexpr int kDumps = 3;
  // No more requests in flight across all dumps than the request threads and the dumps' own
  // identity reads allow; every request is held until one more would be in flight, which never
  // happens (the hold gives up after three seconds).
  server->hold_until_in_flight(kDumpRequestThreads + kDumps + 1, 3s);
  server->reset_max_in_flight();
  std::mutex mutex;
  long most = before;
  std::vector<std::vector<std::pair<std::uint32_t, std::uint32_t>>> progress_of(kDumps);
  std::vector<std::thread> dumps;
  for (int i = 0; i < kDumps; ++i) {
    dumps.emplace_back([&, i] {
      auto dump =
          raw_dump(*client, DumpOptions{home / "dumps" / ("at-once-" + std::to_string(i)), false, true, "0.5.2"},
                   [&, i](std::uint32_t done, std::uint32_t total) {
                     progress_of[i].emplace_back(done, total);
                     const long now = others();
                     std::lock_guard lock(mutex);
                     most = std::max(most, now);
                   });
      EXPECT_TRUE(dump) << fmt_lcu_error(dump.error());
    });
  }
  for (auto& dump : dumps) dump.join();
  // Beside the threads that run the dumps, none but a few of the fake's: a connection that was
  // accepted but whose handshake has not begun yet has a thread the fake does not count among
  // its connections.
  EXPECT_LE(most - before, kDumps + static_cast<long>(kDumpRequestThreads));
  EXPECT_LE(server->max_in_flight(), kDumpRequestThreads + kDumps);
  for (const auto& p : progress_of) EXPECT_EQ(p, counted(61));
}

TEST_F(RawDumpTypical, DumpsAtOnceHoldNoMoreTogetherThanOneWouldAlone) {
  // Every dump's first entry ("account.chat-me") waits for its answer, and any answer held
  // fills what all dumps together may hold: beyond the three heads only the few requests all
  // dumps share may be asked, not a window of each dump's own.
  const ScopedDumpMemoryLimits limits({1, 3, kDumpMemoryLimits.large_body_bytes});
  server->set_reply("/lol-honor-v2/v1/profile", reply::Answer{200, "{}"});  // held like every other answer
  server->hold_path("/lol-chat/v1/me");
  constexpr int kDumps = 3;
  std::vector<std::vector<std::pair<std::uint32_t, std::uint32_t>>> progress_of(kDumps);
  std::vector<std::thread> dumps;
  for (int i = 0; i < kDumps; ++i) {
    dumps.emplace_back([&, i] {
      auto dump =
          raw_dump(*client, DumpOptions{home / "dumps" / ("held-" + std::to_string(i)), false, true, "0.5.2"},
                   [&, i](std::uint32_t done, std::uint32_t total) { progress_of[i].emplace_back(done, total); });
      EXPECT_TRUE(dump) << fmt_lcu_error(dump.error());
    });
  }
  // Two identity reads and the head of each dump, and the shared requests beyond the heads: one
  // request more must never come (the wait gives up after two seconds).
  constexpr std::size_t kBound = kDumps * 3 + 3;
  EXPECT_FALSE(server->wait_for_requests(kBound + 1, 2s));
  const std::size_t asked = server->requests().size();
  server->release_held();
  for (auto& dump : dumps) dump.join();
  EXPECT_LE(asked, kBound) << testing::PrintToString(server->request_targets());
  for (const auto& p : progress_of) EXPECT_EQ(p, counted(61));
}

TEST(DumpFolderName, AlwaysANewFolderNumberedWhenTheNameIsTaken) {
  TempDir home("lt-dump-name");
  const fs::path wanted = home / "data" / "dumps" / "20240501-120000";
  EXPECT_EQ(create_dump_folder(wanted), wanted);
  EXPECT_EQ(create_dump_folder(wanted), fs::path(wanted.string() + "-2"));
  EXPECT_EQ(create_dump_folder(wanted), fs::path(wanted.string() + "-3"));
  home.write_file("data/dumps/20240501-130000-2", "a file, not a folder");
  fs::create_directories(home / "data/dumps/20240501-130000");
  EXPECT_EQ(create_dump_folder(home / "data/dumps/20240501-130000"), home / "data/dumps/20240501-130000-3");
  EXPECT_EQ(entry_names(home / "data" / "dumps"),
            (std::vector<std::string>{"20240501-120000", "20240501-120000-2", "20240501-120000-3", "20240501-130000",
                                      "20240501-130000-2", "20240501-130000-3"}));
}

}  // namespace
}  // namespace lcu::dump
