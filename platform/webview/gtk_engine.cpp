// The GTK 3 + WebKitGTK back end: one window with one web view, the app origin served from the
// asset table, the command bridge over script messages with reply, and the navigation rules.
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "lcu/util/fatal.hpp"
#include "lcu/json/free_memory.hpp"
#include "platform/webview/app.hpp"
#include "platform/webview/compositing.hpp"
#include "platform/webview/context.hpp"
#include "platform/webview/engine_environment.hpp"
#include "platform/webview/engine.hpp"
#include "platform/webview/glib_handles.hpp"
#include "platform/webview/reply.hpp"
#include "platform/webview/webkit_compat.hpp"

namespace lt::webview {

namespace {

// No exception may cross a GTK or WebKit callback.
template <typename F>
void guarded(const char* where, F&& f) noexcept {
  try {
    f();
  } catch (const std::exception& e) {
    lcu::fatal(std::string("fatal: exception in ") + where + ": " + e.what());
  } catch (...) {
    lcu::fatal(std::string("fatal: exception in ") + where);
  }
}

gboolean run_dispatched(gpointer data) {
  guarded("dispatched work", [&] { (*static_cast<std::function<void()>*>(data))(); });
  return G_SOURCE_REMOVE;
}

void free_dispatched(gpointer data) { delete static_cast<std::function<void()>*>(data); }

GdkRGBA to_gdk(const Rgba& c) { return GdkRGBA{c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0}; }

// A colour as GTK's style sheets write it. The alpha written without a float: the C locale's
// decimal point is GTK's, not always ours.
std::string css_color(const Rgba& c) {
  const unsigned alpha = (c.a * 1000u + 127u) / 255u;
  char css[40];
  std::snprintf(css, sizeof css, "rgba(%u,%u,%u,%u.%03u)", unsigned{c.r}, unsigned{c.g}, unsigned{c.b}, alpha / 1000u,
                alpha % 1000u);
  return css;
}

// The window's own background, which shows until the web view has drawn its first frame.
void paint_window_background(GtkWidget* window, const Rgba& c) {
  const std::string css = "window { background-color: " + css_color(c) + "; }";
  auto provider = GRef<GtkCssProvider>::adopt(gtk_css_provider_new());
  gtk_css_provider_load_from_data(provider.get(), css.c_str(), -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(window), GTK_STYLE_PROVIDER(provider.get()),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  // And the window system's: it fills the window with it from the moment it is mapped, before
  // GTK has drawn anything (else the window is black until then).
  gtk_widget_realize(window);
  const GdkRGBA rgba = to_gdk(c);
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gdk_window_set_background_rgba(gtk_widget_get_window(window), &rgba);
  G_GNUC_END_IGNORE_DEPRECATIONS
}

// The open list of a select is a list view in a pop-up window of the toolkit's, which the web
// view makes for it; nothing else of the program's is one. Its rows in their colours, and the
// highlighted row (the one under the pointer or the keys) in its own.
void style_option_lists(const ListColors& c) {
  const std::string css =
      "treeview.view { color: " + css_color(c.text) + "; background-color: " + css_color(c.background) +
      "; }\n"
      "treeview.view:selected { color: " +
      css_color(c.highlight_text) + "; background-color: " + css_color(c.highlight_background) + "; }\n";
  auto provider = GRef<GtkCssProvider>::adopt(gtk_css_provider_new());
  gtk_css_provider_load_from_data(provider.get(), css.c_str(), -1, nullptr);
  gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(provider.get()),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

class GtkEngine final : public Engine {
 public:
  GtkEngine(const Context& context, EngineHost& host, EngineOptions options, bool software_only)
      : context_(context),
        host_(host),
        options_(std::move(options)),
        software_only_(software_only),
        main_thread_(std::this_thread::get_id()) {}

  // A trim still pending would otherwise run on an engine that is gone.
  ~GtkEngine() override {
    if (trim_source_ != 0) g_source_remove(trim_source_);
  }
  GtkEngine(const GtkEngine&) = delete;
  GtkEngine& operator=(const GtkEngine&) = delete;

  void create_window() override {
    const WindowConfig& config = context_.config.windows.front();
    label_ = config.label;

    GRef<WebKitWebsiteDataManager> data;
    if (!options_.data_dir.empty()) {
      data = GRef<WebKitWebsiteDataManager>::adopt(compat::new_data_manager(
          options_.data_dir.c_str(), options_.cache_dir.empty() ? nullptr : options_.cache_dir.c_str()));
    } else {
      data = GRef<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new_ephemeral());
    }
    web_context_ = GRef<WebKitWebContext>::adopt(compat::new_context(data.get()));
    std::string scheme(kAppScheme);
    webkit_web_context_register_uri_scheme(web_context_.get(), scheme.c_str(), &GtkEngine::on_scheme_request, this,
                                           nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context_.get());
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
    if (options_.automation) {
      webkit_web_context_set_automation_allowed(web_context_.get(), TRUE);
      g_signal_connect(web_context_.get(), "automation-started", G_CALLBACK(&GtkEngine::on_automation_started), this);
    }

    auto content = GRef<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
    std::string signal = "script-message-with-reply-received::" + options_.bridge_handler;
    g_signal_connect(content.get(), signal.c_str(), G_CALLBACK(&GtkEngine::on_script_message), this);
    compat::register_reply_handler(content.get(), options_.bridge_handler.c_str());
    std::string allow = std::string(kAppOrigin) + "/*";
    const gchar* allow_list[] = {allow.c_str(), nullptr};
    WebKitUserScript* script =
        webkit_user_script_new(options_.bridge_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
    webkit_user_content_manager_add_script(content.get(), script);
    webkit_user_script_unref(script);

    auto settings = GRef<WebKitSettings>::adopt(webkit_settings_new());
    webkit_settings_set_enable_developer_extras(settings.get(), FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings.get(), FALSE);
    if (software_only_) {
      webkit_settings_set_hardware_acceleration_policy(settings.get(), WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    }

    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_.get(),
                                         "user-content-manager", content.get(), "settings", settings.get(),
                                         "is-controlled-by-automation", options_.automation ? TRUE : FALSE, nullptr));
    if (config.background_color) {
      // Before the page is loaded: the view's first frame is this colour instead of white.
      const GdkRGBA rgba = to_gdk(*config.background_color);
      webkit_web_view_set_background_color(view_, &rgba);
    }
    g_signal_connect(view_, "decide-policy", G_CALLBACK(&GtkEngine::on_decide_policy), this);
    g_signal_connect(view_, "load-changed", G_CALLBACK(&GtkEngine::on_load_changed), this);
    g_signal_connect(view_, "draw", G_CALLBACK(&GtkEngine::on_view_draw), this);
    g_signal_connect(view_, "web-process-terminated", G_CALLBACK(&GtkEngine::on_web_process_terminated), this);
    g_signal_connect(view_, "close", G_CALLBACK(&GtkEngine::on_view_close), this);

    // Before the window exists: its parts start in the variant and colours asked for.
    if (config.dark) g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", TRUE, nullptr);
    if (config.option_list) style_option_lists(*config.option_list);

    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window_), config.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window_), static_cast<gint>(config.width), static_cast<gint>(config.height));
    if (config.min_width || config.min_height) {
      GdkGeometry hints{};
      hints.min_width = static_cast<gint>(config.min_width.value_or(0));
      hints.min_height = static_cast<gint>(config.min_height.value_or(0));
      gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &hints, GDK_HINT_MIN_SIZE);
    }
    gtk_window_set_resizable(GTK_WINDOW(window_), config.resizable ? TRUE : FALSE);
    if (const auto& icon = context_.default_window_icon;
        icon && icon->width > 0 && icon->height > 0 && icon->rgba.size() == size_t{icon->width} * icon->height * 4) {
      GBytes* bytes = g_bytes_new(icon->rgba.data(), icon->rgba.size());
      auto pixbuf = GRef<GdkPixbuf>::adopt(
          gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon->width),
                                    static_cast<int>(icon->height), static_cast<int>(icon->width * 4)));
      g_bytes_unref(bytes);
      gtk_window_set_icon(GTK_WINDOW(window_), pixbuf.get());
    }
    if (config.background_color) paint_window_background(window_, *config.background_color);
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    g_signal_connect(window_, "destroy", G_CALLBACK(&GtkEngine::on_window_destroy), this);
    gtk_widget_show_all(window_);
    gtk_widget_grab_focus(GTK_WIDGET(view_));
  }

  void load_page() override {
    std::string url = context_.config.windows.front().url;
    while (!url.empty() && url.front() == '/') url.erase(0, 1);
    webkit_web_view_load_uri(view_, (std::string(kAppOrigin) + "/" + url).c_str());
  }

  void run_loop() override {
    if (window_) gtk_main();
  }

  void dispatch(std::function<void()> work) override {
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(source, run_dispatched, new std::function<void()>(std::move(work)), free_dispatched);
    g_source_attach(source, nullptr);
    g_source_unref(source);
  }

  bool on_main_thread() const override { return std::this_thread::get_id() == main_thread_; }

  void eval(const std::string& script) override {
    if (view_) compat::evaluate_script(view_, script.c_str(), static_cast<gssize>(script.size()));
  }

  lcu::Result<void, std::string> open_external(const std::string& uri) override {
    GErrorPtr error;
    auto launch = GRef<GAppLaunchContext>::adopt(g_app_launch_context_new());
    for (const std::string& name : engine_environment_set()) g_app_launch_context_unsetenv(launch.get(), name.c_str());
    if (!g_app_info_launch_default_for_uri(uri.c_str(), launch.get(), error.out()))
      return lcu::fail(open_failed_text(error.message()));
    return {};
  }

 private:
  static void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
    auto* self = static_cast<GtkEngine*>(data);
    guarded("page request", [&] {
      const char* path = webkit_uri_scheme_request_get_path(request);
      std::string uri = webkit_uri_scheme_request_get_uri(request);
      // The path with its query, so the asset lookup can drop it.
      std::string full = path ? path : "/";
      if (auto q = uri.find('?'); q != std::string::npos) full += uri.substr(q);
      AssetResponse r = is_app_origin(uri) ? self->host_.on_asset(full) : AssetResponse{404, "Not Found", {}, {}};
      GBytes* bytes = g_bytes_new(r.body.data(), r.body.size());
      auto stream = GRef<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes));
      g_bytes_unref(bytes);
      WebKitURISchemeResponse* response =
          webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(r.body.size()));
      webkit_uri_scheme_response_set_status(response, static_cast<guint>(r.status), r.reason.c_str());
      // Once headers are set WebKit ignores set_content_type: the type goes into the headers.
      SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
      for (const auto& [name, value] : r.headers) soup_message_headers_append(headers, name.c_str(), value.c_str());
      webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
      webkit_uri_scheme_request_finish_with_response(request, response);
      g_object_unref(response);
    });
  }

  // After a large answer (a collection is megabytes fetched, parsed, built and written on worker
  // threads) the readers' parsers and glibc's arenas hold tens of MiB for nothing until the next
  // one. A second after the last of them, when the answers and the work behind them are gone,
  // that goes back to the system. Each large answer puts it off again: calls made one after
  // another would otherwise give back memory the next call takes again at once.
  static constexpr std::size_t kLargeAnswer = std::size_t{1} << 20;
  void trim_heap_soon() {
    if (trim_source_ != 0) g_source_remove(trim_source_);
    trim_source_ = g_timeout_add(
        1000,
        [](gpointer data) -> gboolean {
          static_cast<GtkEngine*>(data)->trim_source_ = 0;
          lcu::release_free_memory();
          return G_SOURCE_REMOVE;
        },
        this);
  }

  static gboolean on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                    gpointer data) {
    auto* self = static_cast<GtkEngine*>(data);
    guarded("command call", [&] {
      std::string message = take_string(jsc_value_to_json(value, 0));
      const char* uri = webkit_web_view_get_uri(self->view_);
      auto* held_reply = webkit_script_message_reply_ref(reply);
      Resolver resolver(
          [self, held_reply](Answer answer) {
            // The reply's text is made where the answer comes from, often a worker thread: the
            // main thread only hands it to WebKit.
            auto envelope = std::make_shared<std::string>(reply_envelope(answer));
            const bool large = answer.text.size() >= kLargeAnswer;
            answer = Answer{};  // megabytes for a collection: not kept until the main thread runs
            self->dispatch([self, held_reply, envelope, large] {
              // The envelope travels as the text of the reply's error, which the page's bridge
              // script takes apart: text needs no JavaScript context here. A reply value does,
              // and WebKit reads it in its own shared context, whatever context the value was
              // made in; it drops that context after ten idle seconds and makes a new one. An
              // answer later than that mixed two contexts' strings, and one of them was
              // destroyed under the other's: a crash for answers 15 s or more after the call.
              // One string, which the page parses once (a value would be copied into the page
              // property by property, seconds for a collection); WebKit reads it as UTF-8, so
              // ASCII text becomes a one-byte string without widening to UTF-16.
              webkit_script_message_reply_return_error_message(held_reply, envelope->c_str());
              webkit_script_message_reply_unref(held_reply);
              if (large) self->trim_heap_soon();
            });
          },
          "");
      self->host_.on_call(message, uri ? uri : "", self->label_, std::move(resolver));
    });
    return TRUE;
  }

  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer data) {
    auto* self = static_cast<GtkEngine*>(data);
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
      return FALSE;  // responses: WebKit's default
    guarded("navigation", [&] {
      auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
      WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
      const char* raw = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      std::string uri = raw ? raw : "";
      guint modifiers = webkit_navigation_action_get_modifiers(action);
      bool new_window = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION ||
                        (modifiers & (GDK_CONTROL_MASK | GDK_SHIFT_MASK)) != 0;
      if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && !new_window && is_app_origin(uri)) {
        webkit_policy_decision_use(decision);
        return;
      }
      if (new_window && is_external_link(uri) && self->host_.external_links_allowed() &&
          webkit_navigation_action_is_user_gesture(action)) {
        (void)self->open_external(uri);  // a link the system cannot open just does nothing
      }
      webkit_policy_decision_ignore(decision);
    });
    return TRUE;
  }

  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto* self = static_cast<GtkEngine*>(data);
    if (event != WEBKIT_LOAD_STARTED) return;
    self->web_process_started_ = true;
    self->host_.on_page_loading();
  }

  // Asked to draw before its web process has sent a first picture, the view waits for one on the
  // main thread, for up to half a second. A web process still starting up cannot send it: on the
  // way it sends this process a request and waits for the answer, which only the main thread
  // gives, so both sit idle until the view gives up waiting. That happens whenever the window's
  // first frame falls between the web process's launch and the end of its start-up, which a busy
  // machine makes likely. So the view draws nothing until the web process has started loading the
  // page, and so is past its start-up: the window's background, the page's colour, shows there
  // until then.
  static gboolean on_view_draw(GtkWidget*, cairo_t*, gpointer data) {
    return static_cast<GtkEngine*>(data)->web_process_started_ ? FALSE : TRUE;
  }

  // Whatever the view shows after its web process has gone, it shows at once.
  static void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer data) {
    static_cast<GtkEngine*>(data)->web_process_started_ = true;
    gtk_widget_queue_draw(GTK_WIDGET(view));
  }

  static void on_view_close(WebKitWebView*, gpointer data) {
    auto* self = static_cast<GtkEngine*>(data);
    if (self->window_) gtk_widget_destroy(self->window_);
  }

  static void on_window_destroy(GtkWidget*, gpointer data) {
    auto* self = static_cast<GtkEngine*>(data);
    self->window_ = nullptr;
    self->view_ = nullptr;
    // The last (only) window has closed: the loop ends and with it the process.
    gtk_main_quit();
  }

  static WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer data) {
    return static_cast<GtkEngine*>(data)->view_;
  }

  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    auto* self = static_cast<GtkEngine*>(data);
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, self->context_.config.product_name.c_str());
    webkit_application_info_set_version(info, static_cast<guint64>(self->context_.package.major),
                                        static_cast<guint64>(self->context_.package.minor),
                                        static_cast<guint64>(self->context_.package.patch));
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(&GtkEngine::on_automation_create_view), self);
  }

  const Context& context_;
  EngineHost& host_;
  EngineOptions options_;
  bool software_only_;                // no GPU to render with: no compositing either
  guint trim_source_ = 0;             // the pending trim, main thread only
  bool web_process_started_ = false;  // main thread only: past its start-up, it can answer a draw
  std::thread::id main_thread_;
  std::string label_;
  GRef<WebKitWebContext> web_context_;
  WebKitWebView* view_ = nullptr;  // owned by the window
  GtkWidget* window_ = nullptr;
};

}  // namespace

std::unique_ptr<Engine> make_gtk_engine(const Context& context, EngineHost& host, EngineOptions options, int* argc,
                                        char*** argv) {
  const bool software_only = software_rendering_only("/dev/dri", [](const char* name) { return std::getenv(name); });
  apply_engine_environment(software_only);  // compositing is off without a GPU
  gtk_init(argc, argv);
  return std::make_unique<GtkEngine>(context, host, std::move(options), software_only);
}

}  // namespace lt::webview
