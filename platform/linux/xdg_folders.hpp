#pragma once
// XDG folder resolution as pure functions of an environment, so the rules can be tested
// without touching the real home folder.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "lcu/util/result.hpp"

namespace lt::platform::xdg {

struct Environment {
  // Value of an environment variable, absent when unset.
  std::function<std::optional<std::string>(std::string_view)> getenv;
  // Home folder from the password database, used when HOME is unset or empty.
  std::function<std::optional<std::string>()> passwd_home;
  // Whole contents of a file, absent when it cannot be read.
  std::function<std::optional<std::string>(const std::filesystem::path&)> read_file;
};

// The real process environment.
Environment process_environment();

lcu::Result<std::filesystem::path, std::string> home_dir(const Environment& env);

// $XDG_DATA_HOME (only when absolute) or ~/.local/share.
lcu::Result<std::filesystem::path, std::string> data_home(const Environment& env);

// $XDG_CACHE_HOME (only when absolute) or ~/.cache.
lcu::Result<std::filesystem::path, std::string> cache_home(const Environment& env);

// $XDG_CONFIG_HOME (only when absolute) or ~/.config.
lcu::Result<std::filesystem::path, std::string> config_home(const Environment& env);

// XDG_DOWNLOAD_DIR from the environment, else from user-dirs.dirs in the config folder.
// Values may start with "$HOME/" or be absolute; anything else, an empty value, or the home
// folder itself counts as not set.
std::optional<std::filesystem::path> download_dir(const Environment& env);

// The value of one `NAME="value"` entry of a user-dirs.dirs text, unquoted and unescaped,
// "$HOME" not yet replaced. The last entry of that name wins, as when the shell sources it.
std::optional<std::string> user_dirs_entry(std::string_view text, std::string_view name);

}  // namespace lt::platform::xdg
