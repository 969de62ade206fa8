#pragma once
// Start-up of the desktop program: the application builder with its plugins (updater, process,
// opener, in that order), the invoke handler and the setup step; the application context built
// on a thread with an 8 MiB stack; then the window and the event loop.
#include <functional>
#include <memory>

#include "backend/app_context.hpp"
#include "backend/command_registry.hpp"
#include "backend/invoke_handler.hpp"
#include "backend/setup.hpp"
#include "platform/webview/app.hpp"

namespace lt::backend {

// The builder of the application, with `handler` as its invoke handler. The setup step
// registers the events of `registry`, attaches `handler` to the running application and hands
// the background tasks it started to `keep_tasks` (the program detaches them; a test keeps
// them, to stop them at its end, and detaches the handler).
webview::Builder make_app_builder(std::shared_ptr<const Registry> registry, SetupOptions options,
                                  std::shared_ptr<InvokeHandler> handler,
                                  std::function<void(BackgroundTasks&&)> keep_tasks);

// build_app_context on a thread with an 8 MiB stack, joined at once. Ends the process when that
// thread cannot be made.
AppContext build_context_on_big_stack();

// Builds and runs the application; the process ends inside (exit code 0 when the window is
// closed, without waiting for running tasks). Recognises "--automation" (WebDriver).
[[noreturn]] void run(int argc, char** argv, SetupOptions options = {});

}  // namespace lt::backend
