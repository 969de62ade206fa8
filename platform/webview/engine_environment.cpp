/*
 * Chooses the environment variables that keep the web engine off GPU paths, sets the ones the user
 * has not set, and records their names in one process-wide list. apply_engine_environment fills
 * that list; engine_environment_set and environment_without_engine_settings only read it, so they
 * report nothing before it has run.
 */
#include "platform/webview/engine_environment.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace lt::webview {

namespace {

// A device path that names no device: the web process opens nothing and renders in software, as
// it does when GL finds no render node.
constexpr const char* kNoRenderDevice = "/dev/dri/none";

std::vector<std::string>& names_set() {
  // Allocated once and never freed, so the list stays readable while the process exits.
  static auto* const names = new std::vector<std::string>;
  return *names;
}

}  // namespace

std::vector<EnvironmentSetting> engine_environment(bool software_only) {
  if (!software_only) return {};
  return {{"GDK_GL", "disable"},
          {"WEBKIT_DISABLE_DMABUF_RENDERER", "1"},
          {"WEBKIT_WEB_RENDER_DEVICE_FILE", kNoRenderDevice}};
}

std::vector<EnvironmentSetting> unset_among(const std::vector<EnvironmentSetting>& wanted,
                                            const std::function<const char*(const char*)>& get) {
  std::vector<EnvironmentSetting> out;
  // Only a null from get means unset, so a variable the user set to the empty text stays the
  // user's.
  for (const EnvironmentSetting& s : wanted)
    if (get(s.name.c_str()) == nullptr) out.push_back(s);
  return out;
}

void apply_engine_environment(bool software_only) {
  for (const EnvironmentSetting& s :
       unset_among(engine_environment(software_only), [](const char* name) { return std::getenv(name); })) {
    ::setenv(s.name.c_str(), s.value.c_str(), 1);
    // A second call finds these already set and records nothing more, so no name appears twice.
    names_set().push_back(s.name);
  }
}

const std::vector<std::string>& engine_environment_set() { return names_set(); }

std::vector<char*> environment_without_engine_settings() {
  std::vector<char*> out;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    // An entry without '=' gives npos here, and the whole entry is taken as its name.
    const std::string_view name = text.substr(0, text.find('='));
    if (std::find(names_set().begin(), names_set().end(), name) == names_set().end()) out.push_back(*entry);
  }
  out.push_back(nullptr);
  return out;
}

}  // namespace lt::webview
