// A body's file made from its compact value is the file its nlohmann tree gives: the token walk,
// the password rule and the pseudonyms change the compact value exactly as they change the tree
// (the same replacements, the same findings in the same order with the same paths, the same
// number pseudonyms in the order met, the same members kept when renamed keys collide), and the
// same shape and bytes are written, or the same serialising error given.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "lcu/dump/anonymizer.hpp"
#include "lcu/dump/jwt_redaction.hpp"
#include "lcu/dump/manifest.hpp"
#include "lcu/dump/secret_redaction.hpp"
#include "lcu/dump/shape_summary.hpp"
#include "lcu/json/reader.hpp"
#include "testsupport/temp_dir.hpp"
#include "testsupport/test_accounts.hpp"

namespace lcu::dump {
namespace {

// header {"alg":"none"}, payload {"sub":"p"}, signature "sig"
const std::string kWalkToken = "eyJhbGciOiJub25lIn0.eyJzdWIiOiJwIn0.c2ln";
// A player of the tests' own, and the realistic account's.
const std::vector<std::string> kWalkIdentifiers = {"puuid-123456", "3a9e4c1b-2d7f-4e8a-9b0c-1d2e3f4a5b6c", "2847561",
                                                   "2003847561", "42"};

struct WalkWritten {
  std::string text;  // the file's bytes, or the serialising error
  bool ok = false;
  std::string shape;
  std::vector<JwtFinding> findings;
  std::unordered_map<std::uint64_t, std::uint64_t> numbers;
  std::unordered_map<std::string, std::string> strings;

  friend bool operator==(const WalkWritten&, const WalkWritten&) = default;
};

WalkWritten walked_tree(const std::string& body, bool anonymize, const SecretRedactor& secrets) {
  WalkWritten out;
  auto value = json::parse_value(body);
  if (!value) return out;
  Anonymizer anonymizer = make_anonymizer(kWalkIdentifiers, DumpSalt{});
  redact_jwts(*value, "e.id", "$", out.findings);
  secrets.redact_strings(*value);
  if (anonymize) anonymize_value(anonymizer, *value);
  auto text = pretty_json_text(*value);
  out.ok = text.has_value();
  out.text = text ? *text : fmt_lcu_error(text.error());
  out.shape = summarize_shape(*value);
  out.numbers = anonymizer.number_pseudonyms;
  out.strings = anonymizer.string_pseudonyms;
  return out;
}

WalkWritten walked_packed(const std::string& body, bool anonymize, const SecretRedactor& secrets) {
  WalkWritten out;
  auto value = json::parse_packed(body);
  if (!value) return out;
  Anonymizer anonymizer = make_anonymizer(kWalkIdentifiers, DumpSalt{});
  redact_jwts(*value, "e.id", "$", out.findings);
  secrets.redact_strings(*value);
  if (anonymize) anonymize_value(anonymizer, *value);
  TempDir dir("lt-packed-walks");
  const auto written = write_pretty_json(dir / "body.json", *value);
  out.ok = written.has_value();
  out.text = written ? dir.read_file("body.json") : fmt_lcu_error(written.error());
  if (!written) {
    EXPECT_TRUE(lcu::entry_names(dir.path()).empty()) << "a file was left behind";
  }
  out.shape = summarize_shape(*value);
  out.numbers = anonymizer.number_pseudonyms;
  out.strings = anonymizer.string_pseudonyms;
  return out;
}

void expect_same_walks(const std::string& body, const std::string& password = "s3cr3t~?>pw0rd") {
  const SecretRedactor secrets(password);
  for (const bool anonymize : {false, true}) {
    SCOPED_TRACE(body.substr(0, 200) + (anonymize ? " (anonymized)" : ""));
    const WalkWritten tree = walked_tree(body, anonymize, secrets);
    const WalkWritten packed = walked_packed(body, anonymize, secrets);
    EXPECT_EQ(packed.ok, tree.ok);
    EXPECT_TRUE(packed.text == tree.text) << "packed:\n"
                                          << packed.text.substr(0, 2000) << "\ntree:\n"
                                          << tree.text.substr(0, 2000);
    EXPECT_EQ(packed.shape, tree.shape);
    EXPECT_EQ(packed.findings, tree.findings);
    EXPECT_EQ(packed.numbers, tree.numbers);
    EXPECT_EQ(packed.strings, tree.strings);
  }
}

std::string walk_pseudonym_of(const std::string& identifier) {
  Anonymizer anonymizer = make_anonymizer(kWalkIdentifiers, DumpSalt{});
  return pseudonymize_string(anonymizer, identifier);
}

TEST(PackedWalks, EdgesOfEveryRuleGiveTheTreesFile) {
  const std::string p = walk_pseudonym_of("puuid-123456");
  const std::vector<std::string> bodies = {
      "null",
      "\"" + kWalkToken + "\"",
      "[]",
      // Tokens whole and inside texts and keys; a key whose token is cut collides with one that
      // was written so already, and with a duplicate the parse drops.
      R"({"b":")" + kWalkToken + R"(","a )" + kWalkToken + R"(":1,"a <redacted-jwt>":2,"z":{"token":")" + kWalkToken +
          R"(","list":[")" + kWalkToken + R"(","Bearer )" + kWalkToken + R"("]},"b":")" + kWalkToken + R"(x"})",
      // The password in values and keys, plain and encoded, and a key it makes collide.
      R"({"<redacted-password>":"kept?","s3cr3t~?>pw0rd":"key","u":"/x?pw=s3cr3t~%3F%3Epw0rd","v":"Basic cmlvdDpzM2NyM3R+Pz5wdzByZA=="})",
      // Numbers under identifying keys, in nested arrays, equal to an identifier, of every kind.
      R"({"summonerId":[1,2,[3,0,-4,1.5,2847561]],"x":2847561,"y":18446744073709551615,"accountId":-0,)"
      R"("z":[42,42.0,4.2e1],"puuid":["a",""],"gameName":"","n":{"pid":7}})",
      // Identifiers in texts and as keys; a key that becomes a pseudonym collides with one that
      // is that pseudonym already, after both members took number pseudonyms.
      R"({"puuid-123456":{"summonerId":5},")" + p + R"(":{"summonerId":6},"t":"at puuid-123456 and 2847561"})",
      R"({")" + p + R"(":{"summonerId":6},"puuid-123456":{"summonerId":5}})",
      // Members unsorted and repeated, more than a small object's worth.
      R"({"k9":1,"k8":2,"k7":3,"k6":4,"k5":5,"k4":6,"k3":7,"k2":8,"k1":9,"k0":10,"k9":11,"kA":12,"ka":13,)"
      R"("k10":14,"k11":15,"k12":16,"k13":17,"k14":18,"k15":19,"k16":20,"":21,"\u00e9":22,"\ud83d\ude00":23})",
      R"(["tab\t","quote\"","\u0001","\u007f","/","\u2028"])",
  };
  for (const auto& body : bodies) expect_same_walks(body);
}

TEST(PackedWalks, APasswordThatIsNoUtf8FailsBothAlikeAndLeavesNoFile) {
  // Its one byte cuts "é" in two; neither form of the body can be written then.
  expect_same_walks(R"({"k":"caf\u00e9","\u00e9":1})", "\xC3");
  expect_same_walks(R"(["ok","caf\u00e9"])", "\xC3");
}

TEST(PackedWalks, EveryDocumentOfARealisticAccountGivesTheTreesFile) {
  const auto folder = testsupport::account_folder("typical");
  std::size_t read = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".json" || entry.path().filename() == "index.json") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string body(std::istreambuf_iterator<char>(in), {});
    if (!json::parse_value(body)) continue;
    ++read;
    expect_same_walks(body);
  }
  EXPECT_GT(read, 40u);
}

}  // namespace
}  // namespace lcu::dump
