#pragma once
// The page's commands: this file's implementation is the one list of them. From it come the
// dispatch table over the running application and the descriptions the page's typed bindings
// are generated from (command_registry.hpp). Names match exactly (case-sensitive, the whole
// name). The synchronous commands run on the main thread and must stay short; every other
// command is a task on a task pool and may block on its own input and output as long as it needs.
//
// How a command body declares what it needs (platform/webview/commands.hpp has the details):
//   - the application state: a `webview::State<AppState>` parameter, supplied by the command
//     set (a missing state rejects with the framework's text before the body runs);
//   - the running application: a `webview::AppHandle` parameter;
//   - a lock shared with other calls (AppState::collection_fetch, the names cache,
//     WebsiteClient::token_lock): the body is a coroutine returning `webview::Task<...>` and
//     takes the lock with `auto held = co_await lock.lock();`, so a waiting call holds no worker;
//   - JSON arguments: the remaining parameters, with their keys in `{...}`;
//   - what it answers: its return type, a declared value or `webview::JsonOf<T>` (JSON text
//     already written for a T), or nullptr for null; the page's bindings take it from there.
// Arguments are decoded before a command's body runs; a bad one rejects the call with the
// framework's text (platform/webview/args.hpp).
#include <cstddef>
#include <vector>

#include "backend/command_registry.hpp"
#include "platform/webview/app.hpp"
#include "platform/webview/commands.hpp"
#include "platform/tasks/task_pool.hpp"

namespace lt::backend {

// The commands that wait on the website run their tasks on a pool of their own (their
// declarations say `set.on(website_task_pool())`): a website that answers slowly or never then
// holds at most these workers, and every other command still finds one of the shared pool.
// (localized_names stays there: its calls take the names cache one at a time, so a slow mirror
// holds one worker at most.)
inline constexpr std::size_t kWebsiteWorkers = 8;
inline webview::TaskPool& website_task_pool() {
  // Never destroyed, like the shared pool: at the end of the process a worker may still wait
  // for the website.
  static webview::TaskPool* pool = [] {
    webview::TaskPoolLimits limits;
    limits.workers = kWebsiteWorkers;
    return new webview::TaskPool(limits);
  }();
  return *pool;
}

// The commands this program answers, with AppState and the application supplied from `app`.
webview::CommandSet make_command_set(const webview::AppHandle& app);

// What the command set records of each command, in its fixed order, without an application.
std::vector<webview::CommandInfo> command_descriptions();

// The typed-binding registry of these commands and of the application's events (event_table()).
// A command or event name given twice ends the process.
Registry build_registry();

}  // namespace lt::backend
