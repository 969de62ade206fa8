// From endpoint results to a dump folder: one file per answer in the dump file form, the entry
// of each kind of result, the facts only 2xx answers give, the merged inventory, the manifest,
// the pseudonyms of an anonymized dump and a failed write.
#include "lcu/dump/dump_folder.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "lcu/util/time_text.hpp"
#include "lcu/util/ui_language.hpp"
#include "testsupport/temp_dir.hpp"

namespace lcu::dump {
namespace {

using namespace std::chrono_literals;

// The text the token rule leaves in place of a token, used to build the expected files and
// manifest values.
const std::string kRedactedSessionJwt(kRedactedJwt);
// header {"alg":"none"}, payload {"sub":"p"}, signature "sig"
const std::string kSessionJwt = "eyJhbGciOiJub25lIn0.eyJzdWIiOiJwIn0.c2ln";

// The path template and the resolved path are both "/" + id, and the default 12 ms elapsed is why
// most expected entries carry elapsedMs 12.
EndpointResult answer(std::string id, std::uint16_t status, std::string body, EndpointGroup group = EndpointGroup::Meta,
                      std::chrono::nanoseconds elapsed = 12ms) {
  std::string path = "/" + id;
  return EndpointResult{make_dump_endpoint(id, path, group), path, RawResponse{status, std::move(body), elapsed}};
}

// The outcome holds the error instead of a response, so the writer takes its failure branch; path
// lets a test put an identifier into the request path.
EndpointResult failure(std::string id, LcuError error, std::string path = "") {
  if (path.empty()) path = "/" + id;
  return EndpointResult{make_dump_endpoint(id, path, EndpointGroup::Meta), path, fail(std::move(error))};
}

// Throws when the client cannot be built, so a broken setup stops the test instead of passing an
// error on.
LcuClient offline_client(CredentialSource source = {}) {
  LcuCredentials credentials;
  credentials.port = 1;
  credentials.password = "secret";
  credentials.source = std::move(source);
  auto client = build_lcu_client(credentials);
  if (!client) throw std::runtime_error(fmt_lcu_error(client.error()));
  return std::move(*client);
}

class DumpFolder : public ::testing::Test {
 protected:
  TempDir dir{"lt-dump-folder"};
  // An anonymizer with no identifiers and the default salt; the anonymizing test replaces it
  // first.
  Anonymizer anonymizer = make_anonymizer({}, DumpSalt{});
  ScopedUiLanguage english{kUiEnglish};

  std::string file(const std::string& name) { return dir.read_file(name); }

  // The writer gets no password here, so only the token rule and pseudonyms act. EXPECT keeps a
  // failed add from stopping the remaining results, and a failed finish yields an empty manifest
  // so the test's own checks report the mismatch.
  DumpManifest write_all(const std::vector<EndpointResult>& results, bool anonymize = false,
                         const LcuClient& client = offline_client()) {
    DumpFolderWriter writer(dir.path(), anonymize, anonymizer);
    for (const auto& r : results) {
      auto added = writer.add(r);
      EXPECT_TRUE(added) << r.endpoint.id << ": " << added.error();
    }
    auto manifest = writer.finish(client, "9.9.9");
    EXPECT_TRUE(manifest) << manifest.error();
    return manifest ? *manifest : DumpManifest{};
  }
};

TEST_F(DumpFolder, EachKindOfResultGivesItsEntryAndFile) {
  // 200 nested empty arrays, which are not read as JSON, so the 400-byte body goes to the text
  // path unchanged.
  std::string deep;
  for (int i = 0; i < 200; ++i) deep += "[";
  for (int i = 0; i < 200; ++i) deep += "]";
  const auto manifest = write_all({
      answer("a.empty", 204, ""),
      answer("b.not-found", 404, R"({"token":")" + kSessionJwt + R"(","message":"gone"})"),
      answer("c.html", 200, "<p>Bearer " + kSessionJwt + "</p>\n"),
      answer("d.latin1", 200, "caf\xe9"),
      failure("e.refused", LcuError::Http{"Connection refused"}),
      answer("f.deep", 200, deep),
      answer("g.slow", 200, "1", EndpointGroup::Meta, std::chrono::milliseconds(5'000'000'000)),
      answer("h.server", 500, "  \"down\"  "),
  });
  // b shows a 404 still gets its JSON file plus "HTTP 404". d keeps bytes 4, the size received,
  // though its file is repaired. e has no status, shape or file and elapsed 0. g keeps
  // 5,000,000,000 ms whole, beyond 32 bits. h shows a 500 string body written without its
  // surrounding spaces.
  const std::vector<DumpEntry> expected = {
      {"a.empty", "/a.empty", EndpointGroup::Meta, 204, true, 12, 0, "null", "a.empty.json", std::nullopt},
      {"b.not-found", "/b.not-found", EndpointGroup::Meta, 404, false, 12, 69, "object{message, token}",
       "b.not-found.json", "HTTP 404"},
      {"c.html", "/c.html", EndpointGroup::Meta, 200, true, 12, 55, "text", "c.html.txt", std::nullopt},
      {"d.latin1", "/d.latin1", EndpointGroup::Meta, 200, true, 12, 4, "text", "d.latin1.txt", std::nullopt},
      {"e.refused", "/e.refused", EndpointGroup::Meta, std::nullopt, false, 0, 0, std::nullopt, std::nullopt,
       "HTTP error: Connection refused"},
      {"f.deep", "/f.deep", EndpointGroup::Meta, 200, true, 12, 400, "text", "f.deep.txt", std::nullopt},
      {"g.slow", "/g.slow", EndpointGroup::Meta, 200, true, 5'000'000'000, 1, "number", "g.slow.json", std::nullopt},
      {"h.server", "/h.server", EndpointGroup::Meta, 500, false, 12, 10, "string", "h.server.json", "HTTP 500"},
  };
  EXPECT_EQ(manifest.entries, expected);

  // The empty 204 body is written as the JSON literal null.
  EXPECT_EQ(file("a.empty.json"), "null");
  EXPECT_EQ(file("b.not-found.json"), "{\n  \"message\": \"gone\",\n  \"token\": \"" + kRedactedSessionJwt + "\"\n}");
  // Text bodies lose their tokens too, without a finding.
  EXPECT_EQ(file("c.html.txt"), "<p>Bearer " + kRedactedSessionJwt + "</p>\n");
  // The lone 0xE9 byte is not valid UTF-8 and becomes the three bytes of U+FFFD.
  EXPECT_EQ(file("d.latin1.txt"), "caf\xEF\xBF\xBD");
  EXPECT_EQ(file("f.deep.txt"), deep);
  EXPECT_EQ(file("h.server.json"), "\"down\"");
  // The single finding records its endpoint, the token's JSON path, its header, the claim names
  // with their types instead of values, and the signature length.
  ASSERT_EQ(manifest.jwt.size(), 1u);
  EXPECT_EQ(manifest.jwt[0].endpoint, "b.not-found");
  EXPECT_EQ(manifest.jwt[0].json_path, "$.token");
  EXPECT_EQ(manifest.jwt[0].header, (nlohmann::json{{"alg", "none"}}));
  EXPECT_EQ(manifest.jwt[0].claims, (nlohmann::json{{"sub", {{"type", "string"}}}}));
  EXPECT_EQ(manifest.jwt[0].signature_bytes, 3u);
  // The failed e.refused has no file; the inventory file exists though no inventory result came,
  // and the manifest is there too.
  EXPECT_EQ(lcu::entry_names(dir.path()),
            (std::vector<std::string>{"a.empty.json", "b.not-found.json", "c.html.txt", "d.latin1.txt", "f.deep.txt",
                                      "g.slow.json", "h.server.json", "manifest.json", "normalized.inventory.json"}));
}

TEST_F(DumpFolder, JsonFilesAreIndentedByTwoWithSortedKeysAndNoFinalLineFeed) {
  // Keys come out of order, with escapes, an upper-case key, a huge double and the largest
  // unsigned 64-bit integer.
  write_all({answer("meta.x", 200,
                    R"({"b":[1,{"z":null,"a":"\u00e9/\u0001\"\\\n"}],"a":{},"c":[],"D":1.5e300,"e":-7,"f":0.1,)"
                    R"("g":18446744073709551615,"h":true})")});
  // Keys sort by byte, so "D" precedes "a". é is written as raw UTF-8 while U+0001 stays escaped,
  // 1.5e300 gains an exponent sign, 18446744073709551615 is kept exactly, and the text ends at the
  // closing brace.
  EXPECT_EQ(file("meta.x.json"),
            "{\n"
            "  \"D\": 1.5e+300,\n"
            "  \"a\": {},\n"
            "  \"b\": [\n"
            "    1,\n"
            "    {\n"
            "      \"a\": \"\xC3\xA9/\\u0001\\\"\\\\\\n\",\n"
            "      \"z\": null\n"
            "    }\n"
            "  ],\n"
            "  \"c\": [],\n"
            "  \"e\": -7,\n"
            "  \"f\": 0.1,\n"
            "  \"g\": 18446744073709551615,\n"
            "  \"h\": true\n"
            "}");
}

TEST_F(DumpFolder, OnlySuccessfulAnswersFeedTheInventoryTheRegionAndTheGameVersion) {
  // Builds one raw inventory item as an answer lists it, with a null purchaseDate.
  auto item = [](const char* type, int id, const char* ownership) {
    return nlohmann::json{
        {"inventoryType", type}, {"itemId", id}, {"ownershipType", ownership}, {"purchaseDate", nullptr}};
  };
  const auto inv = EndpointGroup::Inventory;
  // EMOTE 1 goes from OWNED to LOYALTY and WARD_SKIN 3 ends as F2P. EMOTE 9 comes from a 404 and
  // EMOTE 8 from the Meta group, so neither is merged.
  const auto manifest = write_all({
      answer("inventory.a", 200, nlohmann::json::array({item("EMOTE", 1, "OWNED"), item("EMOTE", 2, "RENTED")}).dump(),
             inv),
      // A later id wins, and within one answer the later of two equal items.
      answer("inventory.b", 200,
             nlohmann::json{
                 {"x", {item("EMOTE", 1, "LOYALTY"), item("WARD_SKIN", 3, "OWNED"), item("WARD_SKIN", 3, "F2P")}}}
                 .dump(),
             inv),
      answer("inventory.c", 404, nlohmann::json::array({item("EMOTE", 9, "OWNED")}).dump(), inv),
      answer("meta.c-not-inventory", 200, nlohmann::json::array({item("EMOTE", 8, "OWNED")}).dump()),
      answer("meta.game-version", 200, "\"14.1.1\""),
      answer("meta.region-locale", 200, R"({"region":"BR","note":"Bearer )" + kSessionJwt + R"("})"),
  });
  // Three rows in (inventory type, item id) order, each with the category and game fields that
  // normalization adds.
  EXPECT_EQ(file("normalized.inventory.json"), nlohmann::json::array({{{"category", "EMOTE"},
                                                                       {"game", "LOL"},
                                                                       {"inventoryType", "EMOTE"},
                                                                       {"itemId", 1},
                                                                       {"ownershipType", "LOYALTY"},
                                                                       {"purchaseDate", nullptr}},
                                                                      {{"category", "EMOTE"},
                                                                       {"game", "LOL"},
                                                                       {"inventoryType", "EMOTE"},
                                                                       {"itemId", 2},
                                                                       {"ownershipType", "RENTED"},
                                                                       {"purchaseDate", nullptr}},
                                                                      {{"category", "WARD_SKIN"},
                                                                       {"game", "LOL"},
                                                                       {"inventoryType", "WARD_SKIN"},
                                                                       {"itemId", 3},
                                                                       {"ownershipType", "F2P"},
                                                                       {"purchaseDate", nullptr}}})
                                                   .dump(2));
  EXPECT_EQ(manifest.inventory_summary,
            (std::vector<model::CategoryCount>{{model::ItemCategory::WardSkin, model::Game::Lol, 0, 1},
                                               {model::ItemCategory::Emote, model::Game::Lol, 0, 2}}));
  // The answer is a JSON string, so its text is kept without the quotes.
  EXPECT_EQ(manifest.game_version, "14.1.1");
  // The region as answered, but no token in it.
  EXPECT_EQ(manifest.region, (nlohmann::json{{"region", "BR"}, {"note", "Bearer " + kRedactedSessionJwt}}));

  // A second writer over the same folder. A number as game version and a 500 region give neither
  // fact, and with no inventory result the inventory file is overwritten with an empty list.
  DumpFolderWriter writer(dir.path(), false, anonymizer);
  for (const auto& r :
       {answer("meta.game-version", 200, "14"), answer("meta.region-locale", 500, "{\"region\":\"BR\"}")}) {
    ASSERT_TRUE(writer.add(r));
  }
  const auto other = writer.finish(offline_client(), "9.9.9");
  ASSERT_TRUE(other);
  EXPECT_EQ(other->game_version, std::nullopt);
  EXPECT_EQ(other->region, std::nullopt);
  EXPECT_EQ(file("normalized.inventory.json"), "[]");
}

TEST_F(DumpFolder, TheManifestIsTheLastFileWithSortedKeysAtEveryLevel) {
  // Taken before the dump so the manifest's creation time can be bounded from below.
  const auto before = std::chrono::system_clock::now();
  const auto manifest =
      write_all({answer("meta.game-version", 200, "\"14.1.1\""), failure("z.none", LcuError::Message{"no summoner"})},
                false, offline_client(CredentialSource{CredentialSource::Lockfile{"/home/ana/lockfile"}}));
  const std::string text = file("manifest.json");
  const nlohmann::json value = nlohmann::json::parse(text);
  // The text equals nlohmann's own two-space dump, so keys are sorted at every level and no line
  // feed ends the file.
  EXPECT_EQ(text, value.dump(2));
  EXPECT_EQ(value.at("schema"), "lol-trovanta.raw-dump/1");
  EXPECT_EQ(value.at("toolVersion"), "9.9.9");
  EXPECT_EQ(value.at("anonymized"), false);
  // The dump is not anonymized, so the lockfile path is kept as given.
  EXPECT_EQ(value.at("credentialSource"), (nlohmann::json{{"kind", "lockfile"}, {"path", "/home/ana/lockfile"}}));
  EXPECT_EQ(value.at("tlsPeer"), nullptr);  // no certificate seen
  EXPECT_EQ(value.at("gameVersion"), "14.1.1");
  // No region-locale answer came, so region is null; with no inventory result the summary is
  // empty, and no body held a token, so jwt is too.
  EXPECT_EQ(value.at("region"), nullptr);
  EXPECT_EQ(value.at("inventorySummary"), nlohmann::json::array());
  EXPECT_EQ(value.at("jwt"), nlohmann::json::array());
  // The failed result has bytes and elapsedMs 0, a null status, shape and file, and the bare
  // message as error. The 8 bytes are the quoted "14.1.1".
  EXPECT_EQ(value.at("entries"), (nlohmann::json::array({{{"bytes", 8},
                                                          {"elapsedMs", 12},
                                                          {"error", nullptr},
                                                          {"file", "meta.game-version.json"},
                                                          {"group", "meta"},
                                                          {"id", "meta.game-version"},
                                                          {"ok", true},
                                                          {"path", "/meta.game-version"},
                                                          {"shape", "string"},
                                                          {"status", 200}},
                                                         {{"bytes", 0},
                                                          {"elapsedMs", 0},
                                                          {"error", "no summoner"},
                                                          {"file", nullptr},
                                                          {"group", "meta"},
                                                          {"id", "z.none"},
                                                          {"ok", false},
                                                          {"path", "/z.none"},
                                                          {"shape", nullptr},
                                                          {"status", nullptr}}})));
  const auto created = parse_rfc3339(value.at("createdAt").get<std::string>());
  ASSERT_TRUE(created);
  // Floored to whole seconds, so a time stamp written without fractions still compares as not
  // earlier.
  EXPECT_GE(*created, std::chrono::floor<std::chrono::seconds>(before));
  EXPECT_EQ(value.at("createdAt"), manifest.created_at);
}

TEST_F(DumpFolder, AnonymizedPathsBodiesTextsAndLockfilePathButNotErrorsOrRegion) {
  // Both identifiers are known to the anonymizer, so their occurrences in bodies, texts and paths
  // are pseudonymized; p gives the expected string replacement.
  anonymizer = make_anonymizer({"puuid-123456", "2847561"}, DumpSalt{});
  auto p = [this](const std::string& text) { return pseudonymize_string(anonymizer, text); };
  const auto client = offline_client(CredentialSource{CredentialSource::Lockfile{R"(C:\Users\ana\Riot\lockfile)"}});
  // The template has a placeholder, but the resolved path carries the raw summoner id, which
  // anonymizing must replace.
  const auto manifest = write_all(
      {
          EndpointResult{make_dump_endpoint("collection.x", "/c/{summonerId}/x", EndpointGroup::Collection),
                         "/c/2847561/x", RawResponse{200, R"({"puuid":"puuid-123456","summonerId":2847561})", 1ms}},
          answer("inventory.y", 200, R"([{"inventoryType":"EMOTE","itemId":2847561,"ownershipType":"OWNED"}])",
                 EndpointGroup::Inventory),
          answer("meta.region-locale", 200, R"({"region":"puuid-123456"})"),
          answer("t.text", 200, "player puuid-123456 / 2847561"),
          failure("z.failed", LcuError::InvalidPath{"/x/puuid-123456"}, "/x/puuid-123456"),
      },
      true, client);
  // The known string identifier becomes its pseudonym, and the known number 2847561 is replaced by
  // the number 900000001.
  EXPECT_EQ(nlohmann::json::parse(file("collection.x.json")),
            (nlohmann::json{{"puuid", p("puuid-123456")}, {"summonerId", 900000001}}));
  EXPECT_EQ(manifest.entries[0].path, "/c/" + p("2847561") + "/x");
  EXPECT_EQ(file("t.text.txt"), "player " + p("puuid-123456") + " / " + p("2847561"));
  EXPECT_EQ(manifest.entries[4].path, "/x/" + p("puuid-123456"));
  // Error texts are only redacted, never pseudonymized, so the raw identifier stays in the error
  // while the path beside it is replaced.
  EXPECT_EQ(manifest.entries[4].error, R"(invalid LCU path "/x/puuid-123456" (must start with '/', no host))");
  // The region is taken from the value as received and is never pseudonymized.
  EXPECT_EQ(manifest.region, (nlohmann::json{{"region", "puuid-123456"}}));
  // The merged inventory is never pseudonymised; the body it came from is.
  EXPECT_EQ(nlohmann::json::parse(file("normalized.inventory.json"))[0].at("itemId"), 2847561);
  EXPECT_EQ(nlohmann::json::parse(file("inventory.y.json"))[0].at("itemId"), 900000001);
  // With anonymize set, the user segment of the lockfile path becomes "<user>".
  EXPECT_EQ(nlohmann::json::parse(file("manifest.json")).at("credentialSource"),
            (nlohmann::json{{"kind", "lockfile"}, {"path", R"(C:\Users\<user>\Riot\lockfile)"}}));
  EXPECT_TRUE(manifest.anonymized);
}

TEST_F(DumpFolder, ThePasswordInEveryEncodingIsCutFromBodiesKeysTextsAndPaths) {
  // Holds ~, ? and > so that percent-encoding and JSON escapes change its spelling.
  const std::string password = "s3cr3t~?>pw0rd";
  const std::string r(kRedactedPassword);
  struct Encoding {
    const char* name;
    std::string written;   // as it stands in a text, a URL or a JSON text
    std::string redacted;  // what the dump makes of it
  };
  // Each form as it could appear in an answer or a URL, with what the dump must make of it. For
  // the two Basic forms only the encoded credential after the scheme word and its separator is
  // replaced.
  const std::vector<Encoding> encodings = {
      {"plain", password, r},
      {"percent-encoded", "s3cr3t~%3F%3Epw0rd", r},
      {"percent-encoded, every byte", "%73%33%63%72%33%74%7e%3f%3e%70%77%30%72%64", r},
      {"JSON-escaped", R"(s3cr3t\u007e\u003F\u003epw0rd)", r},
      {"the Basic value percent-encoded", "Basic%20cmlvdDpzM2NyM3R%2BPz5wdzByZA%3D%3D", "Basic%20" + r},
      {"the Basic value JSON-escaped", R"(Basic cmlvdDpzM2NyM3R\u002BPz5wdzByZA\u003D\u003D)", "Basic " + r},
  };
  // One level past the reader's depth limit, so the b.text body cannot be read as JSON and takes
  // the text path.
  const std::string deep_open(json::kMaxDepth + 1, '[');
  const std::string deep_close(json::kMaxDepth + 1, ']');
  for (const bool anonymize : {false, true}) {
    for (const auto& e : encodings) {
      SCOPED_TRACE(std::string(e.name) + (anonymize ? ", anonymized" : ""));
      // A fresh folder per case, so no file left from an earlier encoding can hide a leak.
      TempDir folder("lt-dump-secrets");
      DumpFolderWriter writer(folder.path(), anonymize, anonymizer, password);
      // A JSON body holding it in a value and a key; a body too deep to be read as JSON, so
      // written as text; and a request path.
      ASSERT_TRUE(writer.add(answer("a.json", 200, R"({"seen":")" + e.written + R"(",")" + e.written + R"(":"key"})")));
      ASSERT_TRUE(writer.add(answer("b.text", 200, deep_open + "\"" + e.written + "\"" + deep_close)));
      // The password sits in the query of the resolved path; the empty 204 body is written as
      // null.
      ASSERT_TRUE(writer.add(EndpointResult{make_dump_endpoint("c.path", "/c", EndpointGroup::Meta),
                                            "/c?token=" + e.written + "&x=1", RawResponse{204, "", 1ms}}));
      const auto manifest = writer.finish(offline_client(), "9.9.9");
      ASSERT_TRUE(manifest) << manifest.error();

      // (In a JSON body the escapes are read before the password is looked for.)
      EXPECT_EQ(folder.read_file("a.json.json"), nlohmann::json({{e.redacted, "key"}, {"seen", e.redacted}}).dump(2));
      EXPECT_EQ(folder.read_file("b.text.txt"), deep_open + "\"" + e.redacted + "\"" + deep_close);
      // Checked on the returned entry and again in manifest.json, which passes the text rules a
      // second time.
      EXPECT_EQ(manifest->entries.at(2).path, "/c?token=" + e.redacted + "&x=1");
      EXPECT_EQ(nlohmann::json::parse(folder.read_file("manifest.json")).at("entries").at(2).at("path"),
                "/c?token=" + e.redacted + "&x=1");
      // Every file in the folder, the inventory and manifest included, is searched for the plain
      // password and two leading pieces, one of the password and one of the encoded Basic
      // credential, so partial leaks show up too.
      for (const auto& name : lcu::entry_names(folder.path())) {
        const std::string bytes = folder.read_file(name);
        for (const std::string& form : {password, std::string("s3cr3t"), std::string("cmlvdDpzM2NyM3R")}) {
          EXPECT_EQ(bytes.find(form), std::string::npos) << name << " holds " << form;
        }
      }
    }
  }
}

TEST_F(DumpFolder, AFileThatCannotBeWrittenFailsWithTheIoText) {
  // The folder "gone" does not exist, so the first body write fails.
  DumpFolderWriter writer(dir / "gone", false, anonymizer);
  auto json_body = writer.add(answer("meta.a", 200, "{}"));
  ASSERT_FALSE(json_body);
  // The I/O error carries no path and the system's text for a missing file.
  EXPECT_EQ(json_body.error(), LcuError(LcuError::Io{std::nullopt, "No such file or directory (os error 2)"}));
  EXPECT_EQ(fmt_lcu_error(json_body.error()), "I/O error: No such file or directory (os error 2)");
  // A text body fails the same way, and neither failed result leaves an entry.
  EXPECT_FALSE(writer.add(answer("meta.b", 200, "text")));
  EXPECT_TRUE(writer.entries().empty());
  // finish fails on the inventory file, the first thing it writes, so no manifest follows and the
  // real folder stays empty.
  EXPECT_FALSE(writer.finish(offline_client(), "9.9.9"));
  EXPECT_TRUE(lcu::entry_names(dir.path()).empty());
}

TEST_F(DumpFolder, ABodyAboveTheReadLimitIsWrittenAsTextAndItsEntrySaysSo) {
  // Longer than the limit below, with a token and the password as plain JSON strings.
  const std::string large = R"({"token":")" + kSessionJwt + R"(","password":"secret","items":[1,2,3]})";
  const std::string at_limit = R"([{"inventoryType":"CHAMPION","itemId":1,"ownershipType":"OWNED"}])";
  ASSERT_GT(large.size(), at_limit.size());
  // The limit is exactly at_limit's size, so that body is parsed because the check is size <=
  // limit, and the larger one is not.
  DumpFolderWriter writer(dir.path(), false, anonymizer, "secret", at_limit.size());
  ASSERT_TRUE(writer.add(answer("inventory.large", 200, large, EndpointGroup::Inventory)));
  ASSERT_TRUE(writer.add(answer("inventory.small", 200, at_limit, EndpointGroup::Inventory)));
  auto manifest = writer.finish(offline_client(), "9.9.9");
  ASSERT_TRUE(manifest) << manifest.error();

  const DumpEntry& entry = manifest->entries.at(0);
  // The unread shape replaces "text", bytes is still the full received size, and the 2xx answer
  // stays ok with no error.
  EXPECT_EQ(entry.shape, "text (not read as JSON: larger than " + std::to_string(at_limit.size()) + " bytes)");
  EXPECT_EQ(entry.shape, unread_body_shape(at_limit.size()));
  EXPECT_EQ(entry.file, "inventory.large.txt");
  EXPECT_EQ(entry.bytes, large.size());
  EXPECT_TRUE(entry.ok);
  EXPECT_EQ(entry.error, std::nullopt);
  // The text rules still apply; findings and the inventory come only from bodies read as JSON.
  EXPECT_EQ(file("inventory.large.txt"),
            R"({"token":")" + kRedactedSessionJwt + R"(","password":"<redacted-password>","items":[1,2,3]})");
  EXPECT_TRUE(manifest->jwt.empty());
  EXPECT_EQ(manifest->entries.at(1).shape, "array[1]");
  EXPECT_EQ(manifest->entries.at(1).file, "inventory.small.json");
  // Only the parsed small answer feeds the merged inventory, which gives one row with item id 1.
  const auto rows = nlohmann::json::parse(file("normalized.inventory.json"));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].at("itemId"), 1);
}

}  // namespace
}  // namespace lcu::dump
