// Token redaction: the shape test, base64url decoding, what a finding keeps of a token, where
// the walk finds tokens and how tokens inside longer texts are cut out.
#include "lcu/dump/jwt_redaction.hpp"

#include <gtest/gtest.h>
#include <sodium.h>

#include <string>
#include <vector>

#include "lcu/json/record_writer.hpp"

namespace lcu::dump {
namespace {

// Encodes raw bytes with libsodium's URL-safe variant without padding, the alphabet
// `decode_base64url` accepts, so the tests build tokens without the code under test.
std::string b64url(const std::string& bytes) {
  // The encoded length from libsodium leaves room for a terminating NUL, so the buffer is longer
  // than the text written into it.
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  // Base64 output never contains a NUL, so the first NUL is the terminator, and cutting there
  // leaves exactly the encoded characters.
  out.resize(out.find('\0'));
  return out;
}

// Every non-empty object dumps as text starting with `{"`, which encodes to "eyJ", so every token
// built from this header carries the mark the shape test requires.
const nlohmann::json kHeader = {{"alg", "RS256"}, {"kid", "k1"}, {"typ", "JWT"}};

// The default signature of five 0x7F bytes encodes to seven characters; callers pass other
// signatures to check `signature_bytes` or decoding.
std::string token(const nlohmann::json& payload, const std::string& signature = std::string(5, '\x7f'),
                  const nlohmann::json& header = kHeader) {
  return b64url(header.dump()) + "." + b64url(payload.dump()) + "." + b64url(signature);
}

const std::string kToken = token({{"sub", "player-1"}, {"exp", 1700000000}});
// It differs from kToken only in "sub", so the two texts differ, and a test can tell two adjacent
// tokens apart from one.
const std::string kOther = token({{"sub", "player-2"}});
// Padding left on the first and last parts, which the shape test allows.
const std::string kPadded =
    b64url(kHeader.dump()) + "==." + b64url(nlohmann::json{{"sub", "p"}}.dump()) + "." + b64url("s") + "==";

TEST(JwtShape, OnlyThreeNonEmptyBase64urlPartsStartingWithTheHeaderMark) {
  struct Case {
    std::string text;
    bool shaped;
  };
  // Each case pairs a text with its expected shape result; the refused ones each break one rule:
  // part count, an empty part, the alphabet, the leading "eyJ", or surrounding characters.
  const std::vector<Case> cases = {
      {kToken, true},
      {"eyJ.a.b", true},
      {"eyJhbGc=.e30=.c2ln", true},  // "=" passes the shape test anywhere in a part
      {"eyJ-_.AZaz09.x", true},
      {"eyJ", false},
      {"eyJa.b", false},      // two parts
      {"eyJa.b.c.d", false},  // four parts
      {"eyJa..c", false},     // an empty part
      {"eyJa.b.", false},
      {".eyJa.b.c", false},
      {"eyJa+.b.c", false},  // standard base64
      {"eyJa/.b.c", false},
      {"Bearer eyJa.b.c", false},
      {"eyJa.b.c ", false},
      {"xeyJa.b.c", false},
      {"EYJa.b.c", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_jwt_shaped(c.text), c.shaped) << c.text;
}

TEST(Base64url, TrailingPaddingRemovedRemainderOneAndStrayBitsRefused) {
  struct Case {
    std::string text;
    std::optional<std::string> bytes;
  };
  // "YR" is refused because 12 bits give one byte and leave 4 bits over, and R (17, binary 010001)
  // sets the lowest of them. "===" loses every "=" and decodes to nothing, like "".
  const std::vector<Case> cases = {
      {"", ""},
      {"YQ", "a"},
      {"YQ==", "a"},
      {"YWI", "ab"},
      {"YWJj", "abc"},
      {"-_8", "\xfb\xff"},
      {"YR", std::nullopt},  // bits set beyond the last byte
      {"Y", std::nullopt},   // a length that leaves a remainder of 1
      {"YWJjZ", std::nullopt},
      {"Y=Q", std::nullopt},  // "=" not at the end
      {"+/8", std::nullopt},  // standard alphabet
      {"YQ ", std::nullopt},
      {"YWJj\xff\xff\xff\xff", std::nullopt},  // bytes above 0x7F are no letters either
      {"===", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(decode_base64url(c.text), c.bytes) << c.text;
}

TEST(JwtFindings, ClaimsKeepTheTechnicalOnesAndDescribeTheRest) {
  const nlohmann::json payload = {{"sub", "player"},
                                  {"exp", 1700000000},
                                  {"aud", {"a", "b"}},
                                  {"iss", "https://issuer"},
                                  {"version", 3},
                                  {"Exp", 5},
                                  {"profile", {{"name", "Ana"}, {"tags", {1, 2}}}},
                                  {"list", {{{"b", 1}, {"a", 2}}, {{"c", 3}}}},
                                  {"empty", nlohmann::json::array()},
                                  {"flag", true},
                                  {"nothing", nullptr},
                                  {"ratio", 0.5}};
  // The body is the token itself, so its path is "$". A signature of 256 bytes lets the finding's
  // `signature_bytes` be checked against a known length.
  nlohmann::json body = token(payload, std::string(256, 's'));
  std::vector<JwtFinding> findings;
  redact_jwts(body, "account.login-session", "$", findings);
  // The root string is replaced as a whole, not cut inside a longer text.
  EXPECT_EQ(body, nlohmann::json(std::string(kRedactedJwt)));
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_EQ(findings[0].endpoint, "account.login-session");
  EXPECT_EQ(findings[0].json_path, "$");
  EXPECT_EQ(findings[0].header, kHeader);
  EXPECT_EQ(findings[0].signature_bytes, 256u);
  // Only claims named exactly in KEPT_JWT_CLAIMS keep their values. "list" shows the first
  // element's keys as "a", "b": nlohmann objects store keys sorted, whatever order they were
  // written in.
  const nlohmann::json expected = {
      {"sub", {{"type", "string"}}},
      {"exp", 1700000000},
      {"aud", {"a", "b"}},
      {"iss", "https://issuer"},
      {"version", 3},
      {"Exp", {{"type", "number"}}},  // names compare case-sensitively
      {"profile",
       {{"type", "object"},
        {"fields",
         {{"name", {{"type", "string"}}},
          {"tags", {{"elementKeys", nlohmann::json::array()}, {"len", 2}, {"type", "array"}}}}}}},
      {"list", {{"elementKeys", {"a", "b"}}, {"len", 2}, {"type", "array"}}},
      {"empty", {{"elementKeys", nlohmann::json::array()}, {"len", 0}, {"type", "array"}}},
      {"flag", {{"type", "bool"}}},
      {"nothing", {{"type", "null"}}},
      {"ratio", {{"type", "number"}}},
  };
  EXPECT_EQ(findings[0].claims, expected);
}

TEST(JwtFindings, WhatDecodesDecidesTheFindingNotTheReplacement) {
  struct Case {
    std::string name;
    std::string text;
    bool finding;
    std::uint64_t signature_bytes;
  };
  const std::string header = b64url(kHeader.dump());
  const std::string payload = b64url(nlohmann::json{{"sub", "x"}}.dump());
  // Each case is replaced either way; a finding needs both the header and the payload to decode as
  // JSON with an object payload. A bad signature still gives a finding, with 0. "c2ln=" loses its
  // "=" and its four characters give 3 bytes.
  const std::vector<Case> cases = {
      {"payload is an array", token(nlohmann::json::array({1, 2})), false, 0},
      {"payload is a string", token("claims"), false, 0},
      {"header is not JSON", "eyJub3QganNvbg." + payload + ".c2ln", false, 0},
      {"header does not decode", "eyJ." + payload + ".c2ln", false, 0},
      {"payload does not decode", header + ".eyJ.c2ln", false, 0},
      {"signature does not decode", header + "." + payload + ".abcde", true, 0},
      {"padding on the header and the signature", header + "==." + payload + ".c2ln=", true, 3},
      {"empty signature after the padding", header + "." + payload + ".=", true, 0},
  };
  for (const auto& c : cases) {
    // This guards the premise that every case takes the whole-token branch, so a missing finding
    // comes from decoding and not from the shape test.
    ASSERT_TRUE(is_jwt_shaped(c.text)) << c.name;
    nlohmann::json body = {{"token", c.text}};
    std::vector<JwtFinding> findings;
    redact_jwts(body, "e", "$", findings);
    EXPECT_EQ(body, (nlohmann::json{{"token", std::string(kRedactedJwt)}})) << c.name;
    ASSERT_EQ(findings.size(), c.finding ? 1u : 0u) << c.name;
    if (c.finding) {
      EXPECT_EQ(findings[0].signature_bytes, c.signature_bytes) << c.name;
    }
  }
}

TEST(JwtWalk, PathsFollowTheWalkAndEveryTokenIsRecorded) {
  nlohmann::json body = {{"accessToken", kToken},
                         {"items", {{{"token", kOther}}, {{"token", kToken}}, "plain"}},
                         {"nested", {{"deep", {{"list", {kToken}}}}}},
                         {"a.b", kOther},
                         {"count", 7},
                         {"standard", "eyJa+.b/.c"}};
  // The entry already present shows that the walk appends and never clears, so the first new
  // finding sits at index 1.
  std::vector<JwtFinding> findings{JwtFinding{"earlier", "$", nlohmann::json(), nlohmann::json::object(), 0}};
  redact_jwts(body, "account.chat-me", "$", findings);
  std::vector<std::string> paths;
  for (const auto& f : findings) paths.push_back(f.json_path);
  // Keys in ascending byte order ("a.b" < "accessToken"), array elements by index; a key with a
  // dot makes the path ambiguous, as it is written unchanged.
  EXPECT_EQ(paths, (std::vector<std::string>{"$", "$.a.b", "$.accessToken", "$.items[0].token", "$.items[1].token",
                                             "$.nested.deep.list[0]"}));
  EXPECT_EQ(findings[1].endpoint, "account.chat-me");
  const std::string r(kRedactedJwt);
  // "standard" stays unchanged: its run stops at "+" after "eyJa", which is not JWT-shaped, and
  // nothing further on is tried.
  EXPECT_EQ(body, (nlohmann::json{{"accessToken", r},
                                  {"items", {{{"token", r}}, {{"token", r}}, "plain"}},
                                  {"nested", {{"deep", {{"list", {r}}}}}},
                                  {"a.b", r},
                                  {"count", 7},
                                  {"standard", "eyJa+.b/.c"}}));
}

TEST(JwtWalk, TokensInsideTextsAndKeysAreCutOutWithoutFindings) {
  // A whole-token key (kToken) gives no finding either, because keys only go through
  // `redact_jwt_text`. Every other token here sits inside a longer text.
  nlohmann::json body = {{"authorization", "Bearer " + kToken},
                         {"url", "https://x/cb#access_token=" + kToken + "&id_token=" + kOther},
                         {"link", "/cb?state%3Dx%26token%3D" + kToken},
                         {"glued", "id" + kOther},
                         {kToken, 1},
                         {"prefix " + kOther, {{"inner", "x"}}}};
  std::vector<JwtFinding> findings;
  redact_jwts(body, "e", "$", findings);
  EXPECT_TRUE(findings.empty());
  const std::string r(kRedactedJwt);
  EXPECT_EQ(body, (nlohmann::json{{"authorization", "Bearer " + r},
                                  {"url", "https://x/cb#access_token=" + r + "&id_token=" + r},
                                  {"link", "/cb?state%3Dx%26token%3D" + r},
                                  {"glued", "id" + r},
                                  {r, 1},
                                  {"prefix " + r, {{"inner", "x"}}}}));
}

TEST(JwtText, EveryTokenRunIsReplacedInPlace) {
  const std::string r(kRedactedJwt);
  struct Case {
    std::string text;
    std::string redacted;
  };
  // kToken + ".more" makes a fourth part, so the whole run stays as it is. A single trailing dot
  // is treated as the end of a sentence and kept after the replacement. In "t=" + kPadded + "=&n"
  // the extra "=" joins the last part, which the shape test allows.
  const std::vector<Case> cases = {
      {"Bearer " + kToken, "Bearer " + r},
      {kToken, r},
      {kToken + " and " + kOther, r + " and " + r},
      {"token=" + kToken + "&next=1", "token=" + r + "&next=1"},
      {"Bearer " + kPadded + "; next", "Bearer " + r + "; next"},  // padding inside a part
      {"t=" + kPadded + "=&n", "t=" + r + "&n"},
      {"expired: " + kToken + ".", "expired: " + r + "."},  // the end of a sentence
      {"'" + kToken + "'", "'" + r + "'"},
      {"<b>" + kToken + "</b>", "<b>" + r + "</b>"},
      {kToken + ".more", kToken + ".more"},  // four parts
      {"x" + kToken + ".more", "x" + kToken + ".more"},
      // A token starts wherever its header does, also right after letters, digits or an
      // encoded "=".
      {"x" + kToken, "x" + r},
      {"xyz" + kToken + " next", "xyz" + r + " next"},
      {"?token%3D" + kToken, "?token%3D" + r},
      {"/cb?token%3d" + kToken + "%26n%3D1", "/cb?token%3d" + r + "%26n%3D1"},
      {"3D" + kPadded + ".", "3D" + r + "."},
      {"a.b." + kToken, "a.b." + r},
      {"eyJa.b", "eyJa.b"},
      {"eyJ only", "eyJ only"},
      {"no token here", "no token here"},
      {"", ""},
      {"\xC3\xA9 " + kToken + " \xC3\xA9", "\xC3\xA9 " + r + " \xC3\xA9"},
  };
  for (const auto& c : cases) EXPECT_EQ(redact_jwt_text(c.text), c.redacted) << c.text;
}

TEST(JwtText, StringsAndKeysOfAWholeValueWithoutFindings) {
  // The key kOther and the array element kToken are both whole tokens, yet they are replaced here
  // with no finding.
  nlohmann::json value = {{"region", "BR"}, {"note", "Bearer " + kToken}, {kOther, {kToken, 2, nullptr}}};
  redact_jwt_strings(value);
  const std::string r(kRedactedJwt);
  EXPECT_EQ(value, (nlohmann::json{{"region", "BR"}, {"note", "Bearer " + r}, {r, {r, 2, nullptr}}}));
}

TEST(JwtFindings, WrittenWithTheirMembersInDeclaredOrder) {
  // The record writer keeps declared order and camelCase names in compact form; only dump files go
  // through the sorted two-space layout.
  EXPECT_EQ(lcu::json::to_json(JwtFinding{"e", "$.t", {{"alg", "none"}}, {{"exp", 1}}, 12}),
            R"({"endpoint":"e","jsonPath":"$.t","header":{"alg":"none"},"claims":{"exp":1},"signatureBytes":12})");
}

}  // namespace
}  // namespace lcu::dump
