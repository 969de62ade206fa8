/*
 * Checks that recorded commands become descriptions in their own order, with asynchronous results
 * wrapped, types registered once and bad types fatal. It then checks the application's own
 * registry against command_descriptions() and the event table. EventMap is tested for name order,
 * lookup by payload type and exact-name lookup. The death tests match the exact lcu::fatal
 * messages.
 */
#include "backend/command_registry.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend/app_types.hpp"
#include "backend/commands.hpp"
#include "backend/type_notation_test_support.hpp"
#include "lcu/json/record_meta.hpp"

namespace lt::backend {
namespace {

// The notation of an asynchronous command's result: the command result with value `value` and
// text errors, as every command has.
std::string result_of(const std::string& value) { return std::string(kCommandResultPath) + "<" + value + ", text>"; }

using lcu::meta::FieldType;
using webview::CommandArg;
using webview::CommandInfo;

// The parameters follow CommandInfo's field order except doc, which comes last so that most calls
// can leave it out.
CommandInfo info(std::string name, std::vector<CommandArg> args, CommandInfo::Value kind,
                 std::optional<FieldType> value, bool async, std::optional<std::string> doc = std::nullopt) {
  return CommandInfo{std::move(name), std::move(doc), std::move(args), kind, std::move(value), async};
}

// "zeta" comes first, so a result sorted by name would fail; the output must keep the input order.
TEST(CommandDescriptions, OnePerRecordedCommandInItsOrderWithTheResultWrappedOnlyWhenAsynchronous) {
  using V = CommandInfo::Value;
  const auto lang = lcu::meta::type_of<Language>();
  const std::vector<CommandInfo> commands = {
      info("zeta", {}, V::Described, lcu::meta::type_of<AppInfo>(), false),
      info("alpha", {{"lang", lang}}, V::Nothing, std::nullopt, false, "Erste Zeile\nzweite Zeile"),
      info("mid", {{"lang", lang}, {"path", FieldType::nullable(FieldType::text())}, {"quick", FieldType::boolean()}},
           V::Described, FieldType::text(), true, "Ein Satz."),
      info("later", {}, V::Nothing, std::nullopt, true),
      info("names", {}, V::Described, lcu::meta::type_of<LocalizedNames>(), true),
  };
  struct Expected {
    std::string name;
    std::string args;
    std::string result;
    bool async;
    std::optional<std::string> doc;
  };
  // A nullable text argument prints as "text?", and an asynchronous command with no value becomes
  // the command result of unit.
  const Expected expected[] = {
      {"zeta", "", "lol_trovanta_lib::AppInfo", false, std::nullopt},
      {"alpha", "lang:lol_trovanta_lib::names::Language", "unit", false, "Erste Zeile\nzweite Zeile"},
      {"mid", "lang:lol_trovanta_lib::names::Language path:text? quick:bool", result_of("text"), true, "Ein Satz."},
      {"later", "", result_of("unit"), true, std::nullopt},
      {"names", "", result_of("lol_trovanta_lib::names::LocalizedNames"), true, std::nullopt},
  };
  TypeRegistry types;
  const auto described = collect_command_types(types, commands);
  ASSERT_EQ(described.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const auto& e = expected[i];
    const auto& d = described[i];
    EXPECT_EQ(d.name, e.name) << i;
    std::string args;
    // Joins the arguments as "name:type" separated by single spaces, giving "" when there are
    // none.
    for (const auto& a : d.args) args += (args.empty() ? "" : " ") + a.name + ":" + type_notation(a.type);
    EXPECT_EQ(args, e.args) << e.name;
    EXPECT_EQ(type_notation(d.result), e.result) << e.name;
    EXPECT_EQ(d.async, e.async) << e.name;
    EXPECT_EQ(d.doc, e.doc) << e.name;
    EXPECT_FALSE(d.deprecation) << e.name;
  }
  // A type two commands take is registered once.
  int languages = 0;
  // Language is the type of "lang" in both "alpha" and "mid", and it must appear only once among
  // the entries.
  for (const auto& entry : types.entries()) languages += entry.path == "lol_trovanta_lib::names::Language" ? 1 : 0;
  EXPECT_EQ(languages, 1);
}

TEST(CommandDescriptions, WhatThePageCouldNotBeToldStopsStartUp) {
  using V = CommandInfo::Value;
  TypeRegistry types;
  // EXPECT_DEATH runs the call in a child process, so `types` can be reused afterwards.
  EXPECT_DEATH(collect_command_types(types, {info("raw", {}, V::Undescribed, std::nullopt, false)}),
               "the command `raw` answers JSON of no declared type");
  // The argument is checked before the value, so this command with no value still fails on its
  // argument.
  EXPECT_DEATH(collect_command_types(types, {info("raw", {{"payload", std::nullopt}}, V::Nothing, std::nullopt, true)}),
               "the argument `payload` of the command `raw` has a type the page's bindings cannot describe");
}

// The application's registry describes exactly the commands its command set answers, in the
// set's order.
TEST(CommandDescriptions, TheApplicationsRegistryDescribesItsCommandSet) {
  const auto commands = command_descriptions();
  const Registry registry = build_registry();
  ASSERT_EQ(registry.commands.size(), commands.size());
  // Without this check, an empty command set would pass the loop trivially.
  ASSERT_FALSE(commands.empty());
  for (std::size_t i = 0; i < commands.size(); ++i) {
    const auto& d = registry.commands[i];
    EXPECT_EQ(d.name, commands[i].name);
    EXPECT_EQ(d.async, commands[i].async) << d.name;
    EXPECT_EQ(d.doc, commands[i].doc) << d.name;
    ASSERT_EQ(d.args.size(), commands[i].args.size()) << d.name;
    for (std::size_t a = 0; a < d.args.size(); ++a) EXPECT_EQ(d.args[a].name, commands[i].args[a].name) << d.name;
    // Only an asynchronous command's result is the command result, and its errors are text.
    const bool wrapped = d.result.kind == TypeRef::Kind::Named && d.result.path == kCommandResultPath;
    EXPECT_EQ(wrapped, d.async) << d.name << ": " << type_notation(d.result);
    if (wrapped) {
      // Rebuilding the notation from the first type argument checks that the second argument is
      // text.
      EXPECT_EQ(type_notation(d.result), result_of(type_notation(d.result.args.at(0)))) << d.name;
    }
  }
}

TEST(EventMap, OrderedByNameAndMappingPayloadTypesToNames) {
  // Given in the opposite order of the names; kept by name all the same.
  const Registry registry = build_registry();
  std::vector<std::string> names;
  std::vector<std::string> payloads;
  for (const auto& [name, event] : registry.events.by_name()) {
    names.push_back(name);
    payloads.push_back(event.payload_path);
    // Each payload path must resolve in the same registry's types.
    EXPECT_TRUE(registry.types.find(event.payload_path)) << name;
  }
  EXPECT_EQ(names, (std::vector<std::string>{"dump-progress", "status-changed"}));
  EXPECT_EQ(payloads, (std::vector<std::string>{"lol_trovanta_lib::DumpProgress", "lol_trovanta_lib::StatusChanged"}));
  EXPECT_EQ(registry.events.name_of<StatusChanged>(), "status-changed");
  EXPECT_EQ(registry.events.name_of<DumpProgress>(), "dump-progress");
  ASSERT_TRUE(registry.events.find("status-changed"));
  // Lookup uses the exact name, with no change of case or form.
  EXPECT_FALSE(registry.events.find("statusChanged"));
}

TEST(EventMap, PayloadTypeWithoutEventIsAFault) {
  const Registry registry = build_registry();
  // AppInfo is a registered type but not an event payload, so name_of reaches fatal.
  EXPECT_DEATH(registry.events.name_of<AppInfo>(), "no event is registered for the payload type");
}

TEST(BuildRegistry, NameGivenTwiceStopsStartUp) {
  std::vector<webview::CommandInfo> commands = command_descriptions();
  for (const auto& c : command_descriptions()) {
    // Appends a second copy of "get_status" at the end, so the names repeat while each description
    // is still valid.
    if (c.name == "get_status") commands.push_back(c);  // once more, at the end
  }
  EXPECT_DEATH(build_registry(commands, event_table()), "command `get_status` is registered twice");

  std::vector<EventSpec> events = event_table();
  // The repeated event has a different payload type, so only its name triggers the failure.
  events.push_back(
      EventSpec{"status-changed", &lcu::meta::describe<DumpProgress>, std::type_index(typeid(DumpProgress))});
  EXPECT_DEATH(build_registry(command_descriptions(), events), "event `status-changed` is registered twice");
}

}  // namespace
}  // namespace lt::backend
