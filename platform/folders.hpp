#pragma once
// The user's folders the program writes into: its own application-data folder and the
// Downloads folder. The Linux resolution follows the XDG base-directory and user-dirs rules
// (platform/linux/xdg_folders.hpp).
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "lcu/util/result.hpp"

namespace lt::platform {

// The program's identifier, the last part of its application-data folder.
inline constexpr std::string_view kAppIdentifier = "dev.corvelle.loltrovanta";

// The application-data folder: the user's data folder joined with `identifier`. Not created
// here. Fails (with a display text) only when the user's home folder cannot be found.
lcu::Result<std::filesystem::path, std::string> app_data_dir(std::string_view identifier = kAppIdentifier);

// The user's Downloads folder, when one is configured. Absent when none is set, and never the
// home folder itself (that is how a disabled entry is written).
std::optional<std::filesystem::path> downloads_dir();

}  // namespace lt::platform
