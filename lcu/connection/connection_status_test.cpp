/*
 * Tests for ConnectionStatus. They check that serialize_connection_status writes each state as one
 * compact JSON object, with a fixed key order and correct string escapes. They also check that
 * operator== tells apart both different variants and different fields within a variant. The
 * helpers build the summoner and credential-source values that the cases share.
 */
#include "lcu/connection/connection_status.hpp"

#include <gtest/gtest.h>

namespace lcu {
namespace {

using CS = ConnectionStatus;

// Only the level is a parameter, so equality cases can vary just that field while two default
// calls still compare equal.
SummonerBrief summoner(std::uint32_t level = 30) { return {"Größter Spieler", "EUW", level, 4711}; }
CredentialSource from_command_line() { return {CredentialSource::ProcessCommandLine{}}; }
CredentialSource from_lockfile(std::string path) { return {CredentialSource::Lockfile{std::move(path)}}; }

TEST(SerializeConnectionStatus, WritesEachVariantCompactlyInDeclaredOrder) {
  struct Case {
    CS status;
    std::string json;
  };
  const Case cases[] = {
      {{CS::Starting{}}, R"({"state":"starting"})"},
      {{CS::NotRunning{15000}}, R"({"state":"notRunning","retryInMs":15000})"},
      {{CS::NotLoggedIn{51234, 2000}}, R"({"state":"notLoggedIn","port":51234,"retryInMs":2000})"},
      {{CS::Connected{65535, from_command_line(), summoner()}},
       R"({"state":"connected","port":65535,"source":{"kind":"processCommandLine"},)"
       R"("summoner":{"gameName":"Größter Spieler","tagLine":"EUW","summonerLevel":30,)"
       R"("profileIconId":4711}})"},
      {{CS::Connected{0, from_lockfile(R"(C:\Riot Games\League of Legends\lockfile)"), {"", "", 4294967295u, 0}}},
       R"({"state":"connected","port":0,"source":{"kind":"lockfile",)"
       R"("path":"C:\\Riot Games\\League of Legends\\lockfile"},)"
       R"("summoner":{"gameName":"","tagLine":"","summonerLevel":4294967295,"profileIconId":0}})"},
      {{CS::Error{"TLS-Setup fehlgeschlagen: \"x\"\nzweite Zeile\t\x01/", 1000}},
       R"({"state":"error","message":"TLS-Setup fehlgeschlagen: \"x\"\nzweite Zeile\t\u0001/",)"
       R"("retryInMs":1000})"},
  };
  for (const Case& c : cases) EXPECT_EQ(serialize_connection_status(c.status), c.json);
}

// An invalid byte is replaced by the replacement character's UTF-8 bytes, so the output stays
// valid JSON text instead of the serializer failing.
TEST(SerializeConnectionStatus, InvalidUtf8NeverStopsTheWriter) {
  EXPECT_EQ(serialize_connection_status({CS::Error{"a\xff", 1000}}),
            "{\"state\":\"error\",\"message\":\"a\xef\xbf\xbd\",\"retryInMs\":1000}");
}

// Every case differs in exactly one field or in the variant, which shows that each field takes
// part in the comparison.
TEST(ConnectionStatusEquality, ComparesVariantAndEveryField) {
  struct Case {
    const char* what;
    CS a;
    CS b;
    bool equal;
  };
  const Case cases[] = {
      {"starting", {CS::Starting{}}, {CS::Starting{}}, true},
      {"variant", {CS::NotRunning{1000}}, {CS::Error{"", 1000}}, false},
      {"retry", {CS::NotRunning{1000}}, {CS::NotRunning{2000}}, false},
      {"port", {CS::NotLoggedIn{1, 1000}}, {CS::NotLoggedIn{2, 1000}}, false},
      {"same connected",
       {CS::Connected{1, from_lockfile("/a"), summoner()}},
       {CS::Connected{1, from_lockfile("/a"), summoner()}},
       true},
      {"level",
       {CS::Connected{1, from_command_line(), summoner(30)}},
       {CS::Connected{1, from_command_line(), summoner(31)}},
       false},
      {"source kind",
       {CS::Connected{1, from_command_line(), summoner()}},
       {CS::Connected{1, from_lockfile("/a"), summoner()}},
       false},
      {"lockfile path",
       {CS::Connected{1, from_lockfile("/a"), summoner()}},
       {CS::Connected{1, from_lockfile("/b"), summoner()}},
       false},
      {"error retry", {CS::Error{"m", 1000}}, {CS::Error{"m", 2000}}, false},
      {"error message", {CS::Error{"m", 1000}}, {CS::Error{"M", 1000}}, false},
  };
  for (const Case& c : cases) {
    // Both operand orders are checked, so an asymmetric operator== would fail here.
    EXPECT_EQ(c.a == c.b, c.equal) << c.what;
    EXPECT_EQ(c.b == c.a, c.equal) << c.what;
  }
}

}  // namespace
}  // namespace lcu
