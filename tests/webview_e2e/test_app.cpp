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
#include <webkit2/webkit2.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "backend/app_context.hpp"
#include "lcu/util/fatal.hpp"
#include "platform/webview/app.hpp"
#include "platform/webview/commands.hpp"
#include "platform/webview/plugins.hpp"
#include "platform/tasks/task_pool.hpp"

namespace lt::embedded {
const lt::webview::AssetTable& e2e_page();
}

// window_manager.cpp
bool unmap_as_window_manager(GtkWidget* window, bool map);

namespace {

enum class Lang { De, En };

}  // namespace

template <>
struct lt::webview::ArgDecoder<Lang> {
  static Decoded<Lang> decode(const nlohmann::json& v) {
    return decode_string_enum(
        v, std::array{std::pair{std::string_view("de"), Lang::De}, std::pair{std::string_view("en"), Lang::En}});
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
  // An answer large enough to travel with a digest: 4,000 rows made from `n`.
  commands->sync("rows", {"n"}, [](int64_t n) {
    nlohmann::json rows = nlohmann::json::array();
    for (int64_t i = 0; i < 4000; ++i) rows.push_back({{"id", i * n}, {"name", "Row " + std::to_string(i)}});
    return nlohmann::json{{"n", n}, {"rows", std::move(rows)}};
  });
  // Emits from a task of its own, as the back end's watcher does.
  commands->sync("emit_ping", {"payload"}, [handle_slot](nlohmann::json payload) -> std::nullptr_t {
    AppHandle app = **handle_slot;
    (void)TaskPool::shared().start([app, text = payload.dump()] { app.emit("ping", text); });
    return nullptr;
  });

  // The web view's background colour, and the colour the window shows at its centre, where the
  // test page draws nothing of its own: both "#rrggbb" (the view's with its alpha too).
  commands->sync("window_colours", []() -> lcu::Result<nlohmann::json, std::string> {
    GList* windows = gtk_window_list_toplevels();
    GtkWidget* window = windows ? GTK_WIDGET(windows->data) : nullptr;
    g_list_free(windows);
    if (!window || !GTK_IS_BIN(window)) return lcu::fail(std::string("no window"));
    GtkWidget* view = gtk_bin_get_child(GTK_BIN(window));
    if (!view || !WEBKIT_IS_WEB_VIEW(view)) return lcu::fail(std::string("no web view"));
    GdkRGBA background{};
    webkit_web_view_get_background_color(WEBKIT_WEB_VIEW(view), &background);
    auto byte = [](double v) { return static_cast<unsigned>(v * 255.0 + 0.5); };
    char view_text[16];
    std::snprintf(view_text, sizeof view_text, "#%02x%02x%02x%02x", byte(background.red), byte(background.green),
                  byte(background.blue), byte(background.alpha));
    GdkWindow* shown = gtk_widget_get_window(window);
    GdkPixbuf* pixel = shown ? gdk_pixbuf_get_from_window(shown, gdk_window_get_width(shown) / 2,
                                                          gdk_window_get_height(shown) / 2, 1, 1)
                             : nullptr;
    if (!pixel) return lcu::fail(std::string("the window's pixels cannot be read"));
    const guchar* rgb = gdk_pixbuf_read_pixels(pixel);
    char pixel_text[16];
    std::snprintf(pixel_text, sizeof pixel_text, "#%02x%02x%02x", unsigned{rgb[0]}, unsigned{rgb[1]}, unsigned{rgb[2]});
    g_object_unref(pixel);
    return nlohmann::json{{"view", view_text}, {"pixel", pixel_text}};
  });

  // What the user does to the window from outside the page. "minimize" and "restore" do what a
  // window manager does then (X has none under Xvfb): it unmaps the window and maps it again,
  // leaving GTK to learn of it from the X server, as it would on a desktop. "hide" and "show"
  // are the program's own hiding.
  commands->sync("window_state", {"change"}, [](std::string change) -> lcu::Result<std::nullptr_t, std::string> {
    GList* windows = gtk_window_list_toplevels();
    GtkWidget* window = windows ? GTK_WIDGET(windows->data) : nullptr;
    g_list_free(windows);
    if (!window) return lcu::fail(std::string("no window"));
    if (change == "hide") {
      gtk_widget_hide(window);
      return nullptr;
    }
    if (change == "show") {
      gtk_widget_show(window);
      return nullptr;
    }
    const bool known = change == "minimize" || change == "restore";
    if (!known || !unmap_as_window_manager(window, change == "restore"))
      return lcu::fail("cannot " + change + " the window");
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
      g_timeout_add(
          static_cast<guint>(std::atoi(close_after_ms)),
          [](gpointer) -> gboolean {
            GList* windows = gtk_window_list_toplevels();
            for (GList* w = windows; w; w = w->next) gtk_window_close(GTK_WINDOW(w->data));
            g_list_free(windows);
            return G_SOURCE_REMOVE;
          },
          nullptr);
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
