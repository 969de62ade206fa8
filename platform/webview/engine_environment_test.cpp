/*
 * Checks that the three GPU settings come only with software_only and that unset_among keeps
 * whatever is already set. On the real process environment, it also checks that
 * apply_engine_environment leaves a user's value alone and records only what it set, and that
 * environment_without_engine_settings drops exactly those names. The last test changes the
 * process's environment and the process-wide record, so later tests in the same process see both.
 */
#include "platform/webview/engine_environment.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace lt::webview {
namespace {

bool has_name(const std::vector<EnvironmentSetting>& settings, const std::string& name) {
  return std::any_of(settings.begin(), settings.end(), [&](const EnvironmentSetting& s) { return s.name == name; });
}

TEST(EngineEnvironment, GlIsLeftAloneWhereThereIsAGpu) {
  for (const char* gl : {"GDK_GL", "WEBKIT_DISABLE_DMABUF_RENDERER", "WEBKIT_WEB_RENDER_DEVICE_FILE"}) {
    EXPECT_FALSE(has_name(engine_environment(false), gl)) << gl;
    EXPECT_TRUE(has_name(engine_environment(true), gl)) << gl;
  }
}

TEST(EngineEnvironment, WhatTheUserSetStands) {
  const std::vector<EnvironmentSetting> wanted{{"A", "1"}, {"B", "2"}, {"C", "3"}};
  // B reads as set to the empty text; A and C read as unset.
  auto get = [](const char* name) -> const char* { return std::string(name) == "B" ? "" : nullptr; };
  const auto chosen = unset_among(wanted, get);
  ASSERT_EQ(chosen.size(), 2u);  // set to the empty text is set
  EXPECT_EQ(chosen[0].name, "A");
  EXPECT_EQ(chosen[1].name, "C");
}

// The process's own environment: what the program sets it remembers, and neither an application
// it launches nor the program restarted after an update inherits it; what the user set is kept.
TEST(EngineEnvironment, SettingsOfTheProgramAreKnownAndLeftOutOfWhatItStarts) {
  ::setenv("GDK_GL", "gles", 1);  // the user's
  ::unsetenv("WEBKIT_WEB_RENDER_DEVICE_FILE");
  ::unsetenv("WEBKIT_DISABLE_DMABUF_RENDERER");
  apply_engine_environment(true);

  EXPECT_STREQ(std::getenv("GDK_GL"), "gles");
  EXPECT_STRNE(std::getenv("WEBKIT_WEB_RENDER_DEVICE_FILE"), nullptr);
  EXPECT_STREQ(std::getenv("WEBKIT_DISABLE_DMABUF_RENDERER"), "1");
  const auto& set = engine_environment_set();
  // GDK_GL held the user's value, so it is neither overwritten nor recorded.
  EXPECT_EQ(std::count(set.begin(), set.end(), "GDK_GL"), 0);
  EXPECT_EQ(std::count(set.begin(), set.end(), "WEBKIT_WEB_RENDER_DEVICE_FILE"), 1);

  std::vector<std::string> passed;
  for (char* entry : environment_without_engine_settings())
    if (entry != nullptr) passed.emplace_back(entry);
  EXPECT_EQ(environment_without_engine_settings().back(), nullptr);
  EXPECT_NE(std::find(passed.begin(), passed.end(), "GDK_GL=gles"), passed.end());
  for (const std::string& entry : passed) {
    // rfind from position 0 can only match at the start, so this asserts that no entry begins with
    // a recorded name.
    EXPECT_NE(entry.rfind("WEBKIT_WEB_RENDER_DEVICE_FILE=", 0), 0u);
    EXPECT_NE(entry.rfind("WEBKIT_DISABLE_DMABUF_RENDERER=", 0), 0u);
  }
  // A variable the program never touched passes through as it is.
  EXPECT_NE(std::find(passed.begin(), passed.end(), "PATH=" + std::string(std::getenv("PATH"))), passed.end());
}

}  // namespace
}  // namespace lt::webview
