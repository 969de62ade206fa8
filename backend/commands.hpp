#pragma once
// The page's commands (their table with the typed bindings is command_registry.hpp): the
// dispatch table over the running application. Names match exactly (case-sensitive, the whole name). The four synchronous
// commands (app_info, set_language, get_status, link_cancel) run on the main thread and must
// stay short; every other command runs in a task of its own and may block as long as it needs.
// Arguments are decoded before a command's body runs; a bad one rejects the call with the
// framework's text (platform/webview/args.hpp).
#include "platform/webview/app.hpp"
#include "platform/webview/commands.hpp"

namespace lt::backend {

// The commands this program answers, each finding AppState through `app`. Commands of the
// table whose work is not built into this program are left out: the page then receives
// "Command NAME not found".
webview::CommandSet make_command_set(const webview::AppHandle& app);

}  // namespace lt::backend
