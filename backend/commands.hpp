#pragma once
// The page's commands: the fixed table of their names, and the dispatch table over the running
// application. Names match exactly (case-sensitive, the whole name). The four synchronous
// commands (app_info, set_language, get_status, link_cancel) run on the main thread and must
// stay short; every other command runs in a task of its own and may block as long as it needs.
// Arguments are decoded before a command's body runs; a bad one rejects the call with the
// framework's text (platform/webview/args.hpp).
#include <array>
#include <string_view>

#include "platform/webview/app.hpp"
#include "platform/webview/commands.hpp"

namespace lt::backend {

struct CommandEntry {
  std::string_view name;
  bool synchronous;
};

// The table in its fixed order (also the order of the typed bindings).
inline constexpr std::array<CommandEntry, 15> kCommandTable = {{
    {"app_info", true},
    {"set_language", true},
    {"localized_names", false},
    {"get_status", true},
    {"get_collection", false},
    {"set_lockfile_path", false},
    {"run_raw_dump", false},
    {"export_collection", false},
    {"account_status", false},
    {"link_start", false},
    {"link_verify", false},
    {"link_cancel", true},
    {"unlink_account", false},
    {"upload_snapshot", false},
    {"open_website", false},
}};

// The commands this program answers, each finding AppState through `app`. Commands of the
// table whose work is not built into this program are left out: the page then receives
// "Command NAME not found".
webview::CommandSet make_command_set(const webview::AppHandle& app);

}  // namespace lt::backend
