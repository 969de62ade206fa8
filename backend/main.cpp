// Program entry: builds the application context on a thread with a large stack and runs the
// desktop shell. (The application's commands and setup step are added here by the start-up.)
#include <pthread.h>

#include <cstring>
#include <optional>
#include <string>

#include "backend/app_context.hpp"
#include "lcu/util/fatal.hpp"
#include "platform/webview/app.hpp"
#include "platform/webview/plugins.hpp"

namespace {

lt::backend::AppContext build_context_on_big_stack() {
  std::optional<lt::backend::AppContext> context;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 8 * 1024 * 1024);
  pthread_t thread;
  int rc = pthread_create(
      &thread, &attr,
      [](void* out) -> void* {
        static_cast<std::optional<lt::backend::AppContext>*>(out)->emplace(lt::backend::build_app_context());
        return nullptr;
      },
      &context);
  pthread_attr_destroy(&attr);
  if (rc != 0) lcu::fatal(std::string("unable to create thread with 8MiB stack: ") + std::strerror(rc));
  pthread_join(thread, nullptr);
  return std::move(*context);
}

}  // namespace

int main(int argc, char** argv) {
  lcu::install_fatal_terminate_handler();
  lt::webview::Builder builder;
  builder.plugin(lt::webview::updater_plugin())
      .plugin(lt::webview::process_plugin())
      .plugin(lt::webview::opener_plugin())
      .invoke_handler([](lt::webview::Invoke&) { return false; })
      .setup([](const lt::webview::AppHandle&) {});
  lt::webview::App app = builder.build(build_context_on_big_stack());
  app.run(argc, argv);
}
