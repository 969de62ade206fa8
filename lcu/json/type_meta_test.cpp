/*
 * Checks wire_name under each naming rule and how a TypeMeta forms its registry key.
 */
#include "lcu/json/type_meta.hpp"

#include <gtest/gtest.h>

namespace lcu::meta {
namespace {

TEST(WireName, AppliesEachNamingRule) {
  struct Case {
    NamingRule rule;
    const char* declared;
    const char* wire;
  };
  // Words split only at "_" and before an upper-case letter, so in "F2p" the digit stays in the
  // first word and no "_" comes before "P"; "NotLoggedIn" starts lower-case under CamelCase.
  const Case cases[] = {
      {NamingRule::CamelCase, "ok_count", "okCount"},
      {NamingRule::CamelCase, "retry_in_ms", "retryInMs"},
      {NamingRule::CamelCase, "dir", "dir"},
      {NamingRule::CamelCase, "NotLoggedIn", "notLoggedIn"},  // a union's variant
      {NamingRule::ScreamingSnake, "ChampionSkinChroma", "CHAMPION_SKIN_CHROMA"},
      {NamingRule::ScreamingSnake, "F2p", "F2P"},
      {NamingRule::ScreamingSnake, "Rp", "RP"},
      {NamingRule::Lowercase, "Json", "json"},
      {NamingRule::Lowercase, "De", "de"},
  };
  for (const auto& c : cases) EXPECT_EQ(wire_name(c.rule, c.declared), c.wire) << c.declared;
}

TEST(TypeMeta, RegisteredPathJoinsModuleAndName) {
  TypeMeta type;
  type.name = "DumpResult";
  type.module_path = "lol_trovanta_lib";
  EXPECT_EQ(type.registered_path(), "lol_trovanta_lib::DumpResult");
}

}  // namespace
}  // namespace lcu::meta
