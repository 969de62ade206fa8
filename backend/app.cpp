/*
 * Assembles and starts the desktop application. make_app_builder registers the updater, process
 * and opener plugins, sends every page invoke to the shared InvokeHandler and installs a setup
 * step that may run only once. build_context_on_big_stack builds the application context on a
 * worker thread that is joined at once. run creates the registry, then the builder, then the
 * context, and hands control to the application.
 */
#include "backend/app.hpp"

#include <pthread.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "backend/commands.hpp"
#include "backend/invoke_handler.hpp"
#include "lcu/util/fatal.hpp"
#include "platform/webview/plugins.hpp"

namespace lt::backend {

webview::Builder make_app_builder(std::shared_ptr<const Registry> registry, SetupOptions options,
                                  std::shared_ptr<InvokeHandler> handler,
                                  std::function<void(BackgroundTasks&&)> keep_tasks) {
  webview::Builder builder;
  // The updater config starts from the context's own settings, and the options override only what
  // they supply. An endpoint replaces the whole list with one entry, and a non-empty root PEM path
  // becomes the CA file.
  builder.plugin(webview::updater_plugin([updater = options.updater](const webview::AppHandle& app) {
    webview::UpdaterConfig config = webview::context_updater_config(app);
    if (updater.endpoint) config.endpoints = {*updater.endpoint};
    if (updater.pubkey) config.pubkey = *updater.pubkey;
    if (!updater.root_pem_file.empty()) config.ca_file = updater.root_pem_file;
    return config;
  }));
  builder.plugin(webview::process_plugin()).plugin(webview::opener_plugin());
  builder.invoke_handler([handler](webview::Invoke& call) { return handler->handle_invoke(call); });
  // The setup step runs once; it lets go of the registry when it is done with it.
  auto held = std::make_shared<std::shared_ptr<const Registry>>(std::move(registry));
  builder.setup(
      [handler, held, options = std::move(options), keep = std::move(keep_tasks)](const webview::AppHandle& app) {
        // A second run would find the holder emptied by the reset below; this check catches that
        // before the null pointer is dereferenced.
        LT_EXPECT(*held, "the setup step ran twice");
        BackgroundTasks tasks = setup_app(app, (*held)->events, options);
        handler->attach(app);
        held->reset();
        // The tasks are handed over only after the handler is attached, and the caller decides
        // their lifetime: run detaches them.
        keep(std::move(tasks));
      });
  return builder;
}

AppContext build_context_on_big_stack() {
  std::optional<AppContext> context;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  // The context holds the whole embedded page: more than a default stack likes to carry.
  pthread_attr_setstacksize(&attr, std::size_t{8} * 1024 * 1024);
  pthread_t thread;
  // The thread writes into `context` through the void pointer, and `context` is read only after
  // pthread_join, so no lock is needed.
  const int rc = pthread_create(
      &thread, &attr,
      [](void* out) -> void* {
        try {
          static_cast<std::optional<AppContext>*>(out)->emplace(build_app_context());
        } catch (const std::exception& e) {
          // No exception may leave the thread function, so any failure while building ends the
          // process with the exception's message.
          lcu::fatal(std::string("Anwendungskontext konnte nicht erstellt werden: ") + e.what());
        } catch (...) {
          lcu::fatal("Anwendungskontext konnte nicht erstellt werden");
        }
        return nullptr;
      },
      &context);
  pthread_attr_destroy(&attr);
  // pthread_create returns its error code instead of setting errno, so strerror takes rc.
  if (rc != 0) lcu::fatal(std::string("unable to create thread with 8MiB stack: ") + std::strerror(rc));
  pthread_join(thread, nullptr);
  LT_EXPECT(context.has_value(), "the application context was not built");
  return std::move(*context);
}

void run(int argc, char** argv, SetupOptions options) {
  // The typed bindings of the commands and the events; a name given twice ends the process.
  auto registry = std::make_shared<const Registry>(build_registry());
  webview::Builder builder =
      make_app_builder(std::move(registry), std::move(options), std::make_shared<InvokeHandler>(),
                       [](BackgroundTasks&& tasks) { tasks.detach(); });
  // The context is built before build() consumes it, and app.run takes over from here.
  webview::App app = builder.build(build_context_on_big_stack());
  app.run(argc, argv);
}

}  // namespace lt::backend
