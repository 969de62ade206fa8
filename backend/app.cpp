#include "backend/app.hpp"

#include <pthread.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "backend/invoke_handler.hpp"
#include "lcu/util/fatal.hpp"
#include "platform/webview/plugins.hpp"

namespace lt::backend {

webview::Builder make_app_builder(SetupOptions options, std::function<void(BackgroundTasks&&)> keep_tasks) {
  auto handler = std::make_shared<InvokeHandler>();
  webview::Builder builder;
  builder.plugin(webview::updater_plugin()).plugin(webview::process_plugin()).plugin(webview::opener_plugin());
  builder.invoke_handler([handler](webview::Invoke& call) { return handler->handle_invoke(call); });
  builder.setup([handler, options = std::move(options), keep = std::move(keep_tasks)](const webview::AppHandle& app) {
    BackgroundTasks tasks = setup_app(app, options);
    handler->attach(app);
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
  const int rc = pthread_create(
      &thread, &attr,
      [](void* out) -> void* {
        try {
          static_cast<std::optional<AppContext>*>(out)->emplace(build_app_context());
        } catch (const std::exception& e) {
          lcu::fatal(std::string("Anwendungskontext konnte nicht erstellt werden: ") + e.what());
        } catch (...) {
          lcu::fatal("Anwendungskontext konnte nicht erstellt werden");
        }
        return nullptr;
      },
      &context);
  pthread_attr_destroy(&attr);
  if (rc != 0) lcu::fatal(std::string("unable to create thread with 8MiB stack: ") + std::strerror(rc));
  pthread_join(thread, nullptr);
  LT_EXPECT(context.has_value(), "the application context was not built");
  return std::move(*context);
}

void run(int argc, char** argv, SetupOptions options) {
  webview::Builder builder =
      make_app_builder(std::move(options), [](BackgroundTasks&& tasks) { tasks.detach(); });
  webview::App app = builder.build(build_context_on_big_stack());
  app.run(argc, argv);
}

}  // namespace lt::backend
