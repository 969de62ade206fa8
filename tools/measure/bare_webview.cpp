// bare_webview [--json FILE]
// The floor under the program's window figures: a GTK window titled "bare web view", of the
// program's size, with one WebKit web view set up as the program sets up its own (no
// accelerated compositing without a GPU), showing a page of the program's background colour
// with one small stepped opacity pulse, the cheapest endless animation the page has. With
// --json, the page fetches FILE's text once and keeps it parsed with JSON.parse, as the page
// keeps a collection. Nothing of the program runs: what this costs, any page costs here.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstring>
#include <string>

#include "platform/webview/compositing.hpp"

namespace {

constexpr const char* kPage = R"(<!doctype html><html><head><meta charset="utf-8"><style>
html, body { margin: 0; height: 100%; background: #030e15; color: #c8aa6e; font: 14px sans-serif; }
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

std::string g_json_file;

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
    stream = g_memory_input_stream_new_from_data(kPage, static_cast<gssize>(std::strlen(kPage)), nullptr);
    size = static_cast<gint64>(std::strlen(kPage));
  }
  webkit_uri_scheme_request_finish(request, stream, size, type);
  g_object_unref(stream);
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc == 3 && std::strcmp(argv[1], "--json") == 0) g_json_file = argv[2];

  WebKitWebContext* context = webkit_web_context_new();
  webkit_web_context_register_uri_scheme(context, "bare", serve, nullptr, nullptr);
  WebKitSettings* settings = webkit_settings_new();
  if (lt::webview::software_rendering_only("/dev/dri", [](const char* name) { return g_getenv(name); })) {
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings, nullptr));

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "bare web view");
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 820);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), g_json_file.empty() ? "bare:///index.html" : "bare:///index.html?json");
  gtk_main();
  return 0;
}
