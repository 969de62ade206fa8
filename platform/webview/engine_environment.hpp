#pragma once
// What the web engine takes from the environment rather than from its API, set by the program
// for its own engine before GTK starts. The engine's processes inherit it; an application the
// program opens for the user does not (`engine_environment_set`).
#include <functional>
#include <string>
#include <vector>

namespace lt::webview {

struct EnvironmentSetting {
  std::string name;
  std::string value;
};

// The settings the program's engine runs with. Without a GPU (`software_only`, when compositing is
// off too): no GL for GTK, no GL-based renderer for WebKit, and no render device named to the web
// process. Each of these would load and start a software GL driver in this process that nothing
// uses: the window shows about half a second sooner without the first two, and asking GL for a
// render device, where there can be none, costs the program's process some 20 MiB of the
// driver's code. With a GPU, none.
std::vector<EnvironmentSetting> engine_environment(bool software_only);

// Sets each of `engine_environment(software_only)` that the environment does not already hold
// (what the user set stands) and remembers which it set. Before GTK starts, while no other
// thread of the process runs.
void apply_engine_environment(bool software_only);

// The names `apply_engine_environment` has set in this process: an application launched for the
// user leaves them out, so a browser the program starts is not tuned as the program's engine.
const std::vector<std::string>& engine_environment_set();

// This process's environment entries ("NAME=value", null-terminated for `execve`) without those
// `apply_engine_environment` set: for the program started again after an update, which sets its
// own and so knows them as its own.
std::vector<char*> environment_without_engine_settings();

// `apply_engine_environment`'s choice, on any environment: the settings of `wanted` whose name
// `get` finds unset, in order.
std::vector<EnvironmentSetting> unset_among(const std::vector<EnvironmentSetting>& wanted,
                                            const std::function<const char*(const char*)>& get);

}  // namespace lt::webview
