// A small program on the desktop shell for the end-to-end tests: the application context with
// a test page, and a few test commands. The image origin the policy allows comes from
// LT_E2E_IMAGE_ORIGIN so the harness can serve an allowed image from loopback. Without a
// WebDriver the harness steers it by environment:
//   LT_E2E_MARKER=FILE        each start appends "started" to FILE
//   LT_E2E_RESTART=1          the page asks the process plugin for a restart (once)
//   LT_E2E_CLOSE_AFTER_MS=N   the window is closed as by the user N ms after the page's long
//                             command has started, so while its task still runs; a start that
//                             is to restart itself is not closed
#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "backend/app_context.hpp"
#include "lcu/util/fatal.hpp"
#include "platform/webview/app.hpp"
#include "platform/webview/commands.hpp"
#include "platform/webview/plugins.hpp"
#include "platform/webview/task_pool.hpp"

namespace lt::embedded {
const lt::webview::AssetTable& e2e_page();
}

namespace {

enum class Lang { De, En };

}  // namespace

template <>
struct lt::webview::ArgDecoder<Lang> {
  static Decoded<Lang> decode(const nlohmann::json& v) {
    return decode_string_enum(v, std::array{std::pair{std::string_view("de"), Lang::De},
                                            std::pair{std::string_view("en"), Lang::En}});
  }
};

int main(int argc, char** argv) {
  lcu::install_fatal_terminate_handler();
  using namespace lt::webview;
  const char* origin_env = std::getenv("LT_E2E_IMAGE_ORIGIN");
  std::string image_origin = origin_env ? origin_env : "http://127.0.0.1:9";

  lt::backend::ContextSettings settings = lt::backend::compiled_settings();
  settings.community_mirror_origin = image_origin;
  settings.game_cdn_origin = "https://cdn.invalid";
  auto context = lt::backend::build_app_context(lt::embedded::e2e_page(), settings);

  auto commands = std::make_shared<CommandSet>();
  auto handle_slot = std::make_shared<std::optional<AppHandle>>();
  const bool restarts = std::getenv("LT_E2E_RESTART") && !std::getenv("LT_E2E_RESTARTED");
  const char* close_after_ms = restarts ? nullptr : std::getenv("LT_E2E_CLOSE_AFTER_MS");
  commands->sync("add", {"a", "b"}, [](int64_t a, int64_t b) { return nlohmann::json(a + b); });
  commands->async("greet", {"lang"}, [](Lang lang) -> lcu::Result<nlohmann::json, std::string> {
    return nlohmann::json(lang == Lang::De ? "Hallo" : "Hello");
  });
  commands->sync("image_origin", [image_origin] { return nlohmann::json(image_origin); });
  // Emits from a task of its own, as the back end's watcher does.
  commands->sync("emit_ping", {"payload"}, [handle_slot](nlohmann::json payload) -> std::nullptr_t {
    AppHandle app = **handle_slot;
    (void)TaskPool::shared().start([app, text = payload.dump()] { app.emit("ping", text); });
    return nullptr;
  });

  // Whether this start should restart: only the first one, so the restarted program does not.
  commands->sync("e2e_mode", [] {
    bool restart = std::getenv("LT_E2E_RESTART") && !std::getenv("LT_E2E_RESTARTED");
    if (restart) setenv("LT_E2E_RESTARTED", "1", 1);
    return nlohmann::json({{"restart", restart}});
  });
  // Never answers in time: the window closes while it runs.
  commands->async("sleep_long", [close_after_ms] {
    if (close_after_ms) {
      g_timeout_add(static_cast<guint>(std::atoi(close_after_ms)), [](gpointer) -> gboolean {
        GList* windows = gtk_window_list_toplevels();
        for (GList* w = windows; w; w = w->next) gtk_window_close(GTK_WINDOW(w->data));
        g_list_free(windows);
        return G_SOURCE_REMOVE;
      }, nullptr);
    }
    sleep(3600);
    return nullptr;
  });

  Builder builder;
  builder.plugin(updater_plugin())
      .plugin(process_plugin())
      .plugin(opener_plugin())
      .invoke_handler([commands](Invoke& call) { return commands->handle(call); })
      .setup([handle_slot](const AppHandle& app) {
        *handle_slot = app;
        if (const char* marker = std::getenv("LT_E2E_MARKER")) std::ofstream(marker, std::ios::app) << "started\n";
      });
  App app = builder.build(std::move(context));
  app.run(argc, argv);
}
