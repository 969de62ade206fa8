// bare_webview [--json FILE | --cards] [--compositing]
// The floor under the program's window figures: a GTK window titled "bare web view", of the
// program's size, with one WebKit web view set up as the program sets up its own (without a
// GPU no accelerated compositing and no GL at all; nothing drawn before the load has started),
// showing a page of the program's background (the window's own colour is #030e15, so first_frame
// sees the page only once it is painted) with one small stepped opacity pulse, the cheapest
// endless animation the page has. With
// --json, the page fetches FILE's text once and keeps it parsed with JSON.parse, as the page
// keeps a collection. Nothing of the program runs: what this costs, any page costs here.
// With --cards, the page is a scroll area holding a grid of simple cards in the skins view's
// geometry (plain borders, no clip paths, no gradients, no shadows); it scrolls itself through
// them one step a frame, prints the frame times as JSON ({"frames":[ms,...]}) and quits: the
// floor under the program's scrolling. --compositing turns accelerated compositing on even
// without a GPU, to weigh it.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/webview/compositing.hpp"
#include "platform/webview/engine_environment.hpp"

namespace {

constexpr const char* kPage = R"(<!doctype html><html><head><meta charset="utf-8"><style>
html, body { margin: 0; height: 100%; color: #c8aa6e; font: 14px sans-serif; }
body { background: radial-gradient(ellipse at 47% 40%, #0b1922 0%, #030e15 62%, #020a10 100%); }
.dot { position: absolute; left: 40px; top: 40px; width: 12px; height: 12px; border-radius: 50%;
       background: #c8aa6e; animation: fade 1.6s steps(6) infinite; }
@keyframes fade { 50% { opacity: 0.3; } }
</style></head><body><div class="dot"></div><p id="n" style="position:absolute;left:70px;top:30px"></p>
<script>
if (location.search === '?json') {
  fetch('bare:///data.json').then(r => r.text()).then(t => {
    window.kept = JSON.parse(t);
    document.getElementById('n').textContent = t.length + ' bytes parsed';
  });
}
</script></body></html>)";

constexpr const char* kCardsPage = R"(<!doctype html><html><head><meta charset="utf-8"><style>
html, body { margin: 0; height: 100%; overflow: hidden; background: #030e15; color: #f3e8d5; font: 14px sans-serif; }
.scroller { height: 100%; overflow-y: auto; }
main { width: min(1500px, 92%); margin: 0 auto; padding: 40px 0; }
.grid { display: grid; grid-template-columns: repeat(auto-fill, minmax(200px, 1fr)); gap: 22px; }
.card { border: 2px solid #d4ad62; background: #07131c; }
.art { aspect-ratio: 308 / 450; background: #050e15; display: flex; align-items: center; justify-content: center;
       padding: 16px; text-align: center; font: 600 15px serif; }
.caption { min-height: 82px; padding: 10px 8% 12px; border-top: 1px solid #9c7c45; }
.title { font: 700 20px serif; white-space: nowrap; overflow: hidden; text-overflow: ellipsis; }
.kind { color: #cfc5b5; }
</style></head><body><div class="scroller"><main><div class="grid" id="grid"></div></main></div>
<script>
const grid = document.getElementById('grid');
let html = '';
for (let i = 0; i < 480; i++)
  html += '<div class="card"><div class="art">Card ' + i + '</div><div class="caption"><div class="title">Card number ' + i +
    '</div><div class="kind">Skin · Epic</div></div></div>';
grid.innerHTML = html;
const scroller = document.querySelector('.scroller');
const frames = [];
setTimeout(() => {
  let last = performance.now();
  const step = (now) => {
    frames.push(now - last);
    last = now;
    scroller.scrollTop += 60;
    if (frames.length < 150) requestAnimationFrame(step);
    else document.title = JSON.stringify({ frames: frames.slice(1) });
  };
  requestAnimationFrame(step);
}, 1500);
</script></body></html>)";

std::string g_json_file;
bool g_cards = false;
bool g_loading = false;

void on_title(WebKitWebView* view, GParamSpec*, gpointer) {
  const char* title = webkit_web_view_get_title(view);
  if (g_cards && title && title[0] == '{') {
    std::printf("%s\n", title);
    std::fflush(stdout);
    gtk_main_quit();
  }
}

void serve(WebKitURISchemeRequest* request, gpointer) {
  const char* path = webkit_uri_scheme_request_get_path(request);
  GInputStream* stream = nullptr;
  gint64 size = -1;
  const char* type = "text/html";
  if (std::strcmp(path, "/data.json") == 0 && !g_json_file.empty()) {
    gchar* bytes = nullptr;
    gsize length = 0;
    if (g_file_get_contents(g_json_file.c_str(), &bytes, &length, nullptr)) {
      stream = g_memory_input_stream_new_from_data(bytes, static_cast<gssize>(length), g_free);
      size = static_cast<gint64>(length);
      type = "application/json";
    }
  }
  if (!stream) {
    const char* page = g_cards ? kCardsPage : kPage;
    stream = g_memory_input_stream_new_from_data(page, static_cast<gssize>(std::strlen(page)), nullptr);
    size = static_cast<gint64>(std::strlen(page));
  }
  webkit_uri_scheme_request_finish(request, stream, size, type);
  g_object_unref(stream);
}

}  // namespace

int main(int argc, char** argv) {
  bool compositing = false;
  for (int i = 1; i < argc; i++) {
    if (std::strcmp(argv[i], "--json") == 0 && i + 1 < argc)
      g_json_file = argv[++i];
    else if (std::strcmp(argv[i], "--cards") == 0)
      g_cards = true;
    else if (std::strcmp(argv[i], "--compositing") == 0)
      compositing = true;
  }
  const bool software_only =
      !compositing && lt::webview::software_rendering_only("/dev/dri", [](const char* name) { return g_getenv(name); });
  lt::webview::apply_engine_environment(software_only);  // as the program does, before GTK starts
  gtk_init(&argc, &argv);

  WebKitWebContext* context = webkit_web_context_new();
  webkit_web_context_register_uri_scheme(context, "bare", serve, nullptr, nullptr);
  WebKitSettings* settings = webkit_settings_new();
  if (compositing) {
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS);
  } else if (software_only) {
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  GtkWidget* view =
      GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings, nullptr));
  // As the program's view: nothing drawn until the page's load has started, lest the first frame
  // wait for a web process still starting up.
  g_signal_connect(view, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer) -> gboolean { return !g_loading; }),
                   nullptr);
  g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer) {
                     if (event == WEBKIT_LOAD_STARTED) g_loading = true;
                   }),
                   nullptr);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "bare web view");
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 820);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  g_signal_connect(view, "notify::title", G_CALLBACK(on_title), nullptr);
  gtk_widget_show_all(window);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view),
                           g_json_file.empty() ? "bare:///index.html" : "bare:///index.html?json");
  gtk_main();
  return 0;
}
