#include "wombat/platform/web/webkit_web_engine.h"

#include <cairo.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "wombat/platform/log/system_log.h"
#include "wombat/platform/storage/private_folder.h"
#include "wombat/platform/web/glib_main_context_pump.h"
#include "wombat/platform/web/top_frame_commands.h"
#include "wombat/platform/web/web_engine_folders.h"

namespace wombat::web {

namespace {

constexpr int kDefaultWidth = 375;
constexpr int kDefaultHeight = 667;
// X refuses a window or pixmap side over this many pixels with BadAlloc, which ends the process.
constexpr int kMaxWindowPixels = 32767;

// The copy of a drawn page in our own pixel form; none for a surface Cairo cannot read.
std::optional<PageSnapshot> copySurface(cairo_surface_t* surface) {
  if (!surface || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return std::nullopt;
  cairo_surface_t* image = surface;
  bool owned = false;
  if (cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE ||
      cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32) {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    cairo_t* probe = cairo_create(surface);
    cairo_clip_extents(probe, &x1, &y1, &x2, &y2);
    cairo_destroy(probe);
    image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(x2 - x1), static_cast<int>(y2 - y1));
    owned = true;
    cairo_t* cr = cairo_create(image);
    cairo_set_source_surface(cr, surface, -x1, -y1);
    cairo_paint(cr);
    cairo_destroy(cr);
  }
  cairo_surface_flush(image);
  PageSnapshot snapshot;
  snapshot.width = cairo_image_surface_get_width(image);
  snapshot.height = cairo_image_surface_get_height(image);
  snapshot.stride = cairo_image_surface_get_stride(image);
  const unsigned char* data = cairo_image_surface_get_data(image);
  if (data && snapshot.width > 0 && snapshot.height > 0) {
    snapshot.pixels.assign(
        data, data + static_cast<std::size_t>(snapshot.stride) * static_cast<std::size_t>(snapshot.height));
  }
  if (owned) cairo_surface_destroy(image);
  if (snapshot.pixels.empty()) return std::nullopt;
  return snapshot;
}

// The script world and message handler of the top-frame command watcher: the page's own scripts
// run in another world and cannot reach the handler.
constexpr const char* kCommandWorld = "wombat-commands";
constexpr const char* kCommandHandler = "wombatCommands";

// One web context for every engine of the process (one set of web processes), keeping its data
// and caches in the library's own folders rather than in folders named after the host program.
// They are made private (0700) before WebKit writes in them; when one is unknown or refused
// (`storage::preparePrivateFolder`), pages keep what they store in memory only.
WebKitWebContext* sharedWebContext() {
  static WebKitWebContext* context = [] {
    const WebEngineFolders folders = webEngineFolders();
    std::optional<std::string> refused;
    for (const std::filesystem::path& folder : {folders.data, folders.cache}) {
      if (!refused) refused = storage::preparePrivateFolder(folder);
    }
    if (refused) {
      log::SystemLog::write("WombatSDK", "Web", log::Level::error, "Web pages keep no data: " + *refused);
    }
    WebKitWebsiteDataManager* manager =
        refused ? webkit_website_data_manager_new_ephemeral()
                : webkit_website_data_manager_new("base-data-directory", folders.data.c_str(), "base-cache-directory",
                                                  folders.cache.c_str(), nullptr);
    WebKitWebContext* made = webkit_web_context_new_with_website_data_manager(manager);
    g_object_unref(manager);
    return made;
  }();
  return context;
}

WebError errorOf(const GError* error) {
  if (!error) return WebError{"WebKitError", 0, "Unknown error"};
  return WebError{g_quark_to_string(error->domain), error->code, error->message ? error->message : ""};
}

// A page's address for the log: its query and fragment may carry tokens.
std::string addressForLog(const gchar* uri) {
  if (!uri) return "(no address)";
  const std::string address(uri);
  return address.substr(0, address.find_first_of("?#"));
}

void logPageLoad(const std::string& text) { log::SystemLog::write("WombatSDK", "Web", log::Level::error, text); }

}  // namespace

struct WebKitWebEngine::Impl {
  std::shared_ptr<GlibMainContextPump> pump;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  WebKitUserContentManager* content = nullptr;
  WebEngineDelegate* delegate = nullptr;
  // WebKit reports a load as finished after it failed, too; a failed load has no finish.
  bool failed = false;
  // The address the current load started with, to tell a page WebKit put in its place.
  std::string startedUri;
  guint timeoutSource = 0;
  bool timedOut = false;

  void cancelTimeout() {
    if (timeoutSource != 0) g_source_remove(timeoutSource);
    timeoutSource = 0;
  }

  // The handlers below call the delegate last: it may end the engine, and with it this object.

  static gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                 gpointer data) {
    auto* impl = static_cast<Impl*>(data);
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE || !impl->delegate) return FALSE;
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    WebKitURIRequest* request = action ? webkit_navigation_action_get_request(action) : nullptr;
    const gchar* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    NavigationAction ours;
    if (uri && *uri) ours.url = uri;
    // WebKitGTK tells neither the requesting frame nor its origin; both stay unknown (commands of
    // the top frame arrive through its watcher instead).
    g_object_ref(decision);
    std::weak_ptr<GlibMainContextPump> pump = impl->pump;
    PolicyDecision answer([decision, pump](NavigationPolicy policy) {
      if (policy == NavigationPolicy::allow) {
        webkit_policy_decision_use(decision);
      } else {
        webkit_policy_decision_ignore(decision);
      }
      g_object_unref(decision);
      if (auto alive = pump.lock()) alive->wake();
    });
    impl->delegate->decidePolicy(ours, std::move(answer));
    return TRUE;
  }

  // A URL of the command scheme that the top frame's document asked for, reported by the
  // watcher. The navigation itself comes to `onDecidePolicy` as well, from a frame WebKit does
  // not name, and is only cancelled there.
  static void onTopFrameCommand(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
    auto* impl = static_cast<Impl*>(data);
    JSCValue* value = result ? webkit_javascript_result_get_js_value(result) : nullptr;
    if (!value || !jsc_value_is_string(value) || !impl->delegate) return;
    gchar* text = jsc_value_to_string(value);
    std::optional<NavigationAction> action = text ? topFrameCommandAction(text) : std::nullopt;
    g_free(text);
    if (!action) return;
    impl->delegate->decidePolicy(*action, PolicyDecision([](NavigationPolicy) {}));
  }

  // A failed load, once: logged, then told to the delegate.
  void reportFailure(WebKitLoadEvent event, const gchar* uri, const WebError& error) {
    logPageLoad("Page load failed: " + addressForLog(uri) + ": " + error.message);
    if (!delegate) return;
    if (event == WEBKIT_LOAD_COMMITTED) {
      delegate->didFail(error);
    } else {
      delegate->didFailProvisional(error);
    }
  }

  static void onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    auto* impl = static_cast<Impl*>(data);
    switch (event) {
      case WEBKIT_LOAD_STARTED: {
        impl->failed = false;
        const gchar* uri = webkit_web_view_get_uri(view);
        impl->startedUri = uri ? uri : "";
        break;
      }
      case WEBKIT_LOAD_COMMITTED: {
        const gchar* uri = webkit_web_view_get_uri(view);
        // WebKit does not fail a load to a port it never connects to (such as 9): it commits a
        // blank page in its place, which must not pass for the page asked for.
        if (g_strcmp0(uri, "about:blank") == 0 && impl->startedUri != "about:blank") {
          impl->failed = true;
          impl->cancelTimeout();
          impl->reportFailure(WEBKIT_LOAD_STARTED, impl->startedUri.c_str(),
                              WebError{"WebKitPolicyError", WEBKIT_POLICY_ERROR_FAILED,
                                       "WebKit would not load the address and showed a blank page instead"});
          break;
        }
        // An HTTP error status is no failure to WebKit: the page shows what the server sent.
        WebKitWebResource* page = webkit_web_view_get_main_resource(view);
        WebKitURIResponse* response = page ? webkit_web_resource_get_response(page) : nullptr;
        if (const guint status = response ? webkit_uri_response_get_status_code(response) : 0; status >= 400) {
          logPageLoad("Page answered with HTTP status " + std::to_string(status) + ": " + addressForLog(uri));
        }
        if (impl->delegate) impl->delegate->didCommit();
        break;
      }
      case WEBKIT_LOAD_FINISHED:
        impl->cancelTimeout();
        if (!impl->failed && impl->delegate) impl->delegate->didFinish();
        break;
      default:
        break;
    }
  }

  static gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent event, gchar* uri, GError* error, gpointer data) {
    auto* impl = static_cast<Impl*>(data);
    impl->failed = true;
    impl->cancelTimeout();
    // A navigation that the delegate cancelled is not a failure of the page.
    if (g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE)) {
      return TRUE;
    }
    WebError ours = errorOf(error);
    if (impl->timedOut) ours = WebError{"WebKitNetworkError", WEBKIT_NETWORK_ERROR_TRANSPORT, "The request timed out."};
    impl->timedOut = false;
    impl->reportFailure(event, uri, ours);
    return TRUE;  // no built-in error page: the screens show their own state
  }

  static void onWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
    auto* impl = static_cast<Impl*>(data);
    impl->failed = true;
    impl->cancelTimeout();
    if (impl->delegate) impl->delegate->contentProcessDidTerminate();
  }

  static gboolean onTimeout(gpointer data) {
    auto* impl = static_cast<Impl*>(data);
    impl->timeoutSource = 0;
    impl->timedOut = true;
    webkit_web_view_stop_loading(impl->view);
    return G_SOURCE_REMOVE;
  }

  static void onScriptDone(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<ScriptCompletion> completion(static_cast<ScriptCompletion*>(data));
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
    ScriptResult ours;
    if (!value) {
      ours.error = error && error->message ? error->message : "The script failed.";
    } else {
      if (!jsc_value_is_undefined(value)) {
        if (gchar* json = jsc_value_to_json(value, 0)) {
          ours.json = json;
          g_free(json);
        }
      }
      g_object_unref(value);
    }
    g_clear_error(&error);
    (*completion)(std::move(ours));
  }

  static void onSnapshot(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<std::function<void(std::optional<PageSnapshot>)>> completion(
        static_cast<std::function<void(std::optional<PageSnapshot>)>*>(data));
    GError* error = nullptr;
    cairo_surface_t* surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, &error);
    g_clear_error(&error);
    std::optional<PageSnapshot> snapshot = copySurface(surface);
    if (surface) cairo_surface_destroy(surface);
    (*completion)(std::move(snapshot));
  }
};

bool WebKitWebEngine::isAvailable() {
  // GTK is started once per process, on the first thread that asks (the main thread).
  static const bool available = gtk_init_check(nullptr, nullptr);
  return available;
}

std::unique_ptr<WebKitWebEngine> WebKitWebEngine::create(const WebConfiguration& configuration,
                                                         runloop::MainQueue& queue) {
  if (!isAvailable()) return nullptr;
  auto impl = std::make_unique<Impl>();
  impl->pump = GlibMainContextPump::forQueue(queue);

  WebKitSettings* settings = webkit_settings_new();
  // Software drawing: works on any X server (Xvfb included) and lets snapshots read the page.
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  webkit_settings_set_media_playback_allows_inline(settings, configuration.allowsInlineMediaPlayback);
  // WebKitGTK has one switch for every media type: any type that waits for the user holds all.
  webkit_settings_set_media_playback_requires_user_gesture(
      settings, configuration.mediaTypesRequiringUserActionForPlayback != MediaTypes::none);
  impl->content = webkit_user_content_manager_new();
  if (configuration.commandScheme) {
    g_signal_connect(impl->content, (std::string("script-message-received::") + kCommandHandler).c_str(),
                     G_CALLBACK(&Impl::onTopFrameCommand), impl.get());
    webkit_user_content_manager_register_script_message_handler_in_world(impl->content, kCommandHandler, kCommandWorld);
    const std::string watcher = topFrameCommandWatcher(*configuration.commandScheme, kCommandHandler);
    WebKitUserScript* script =
        webkit_user_script_new_for_world(watcher.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kCommandWorld, nullptr, nullptr);
    webkit_user_content_manager_add_script(impl->content, script);
    webkit_user_script_unref(script);
  }
  impl->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", sharedWebContext(), "settings",
                                            settings, "user-content-manager", impl->content, nullptr));
  g_object_unref(settings);
  g_object_ref_sink(impl->view);

  // An offscreen window takes the size its child asks for: the view's request is the viewport.
  impl->window = gtk_offscreen_window_new();
  // Not a window of the application for a screen reader: a shown page is read under its view's element.
  atk_object_set_role(gtk_widget_get_accessible(impl->window), ATK_ROLE_REDUNDANT_OBJECT);
  gtk_widget_set_size_request(GTK_WIDGET(impl->view), kDefaultWidth, kDefaultHeight);
  gtk_container_add(GTK_CONTAINER(impl->window), GTK_WIDGET(impl->view));

  g_signal_connect(impl->view, "decide-policy", G_CALLBACK(&Impl::onDecidePolicy), impl.get());
  g_signal_connect(impl->view, "load-changed", G_CALLBACK(&Impl::onLoadChanged), impl.get());
  g_signal_connect(impl->view, "load-failed", G_CALLBACK(&Impl::onLoadFailed), impl.get());
  g_signal_connect(impl->view, "web-process-terminated", G_CALLBACK(&Impl::onWebProcessTerminated), impl.get());
  gtk_widget_show_all(impl->window);
  impl->pump->wake();
  return std::unique_ptr<WebKitWebEngine>(new WebKitWebEngine(std::move(impl)));
}

WebKitWebEngine::WebKitWebEngine(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

WebKitWebEngine::~WebKitWebEngine() {
  impl_->cancelTimeout();
  g_signal_handlers_disconnect_by_data(impl_->view, impl_.get());
  g_signal_handlers_disconnect_by_data(impl_->content, impl_.get());
  // A display may hold the page in its own window: it must not stay there without its engine.
  if (GtkWidget* parent = gtk_widget_get_parent(GTK_WIDGET(impl_->view)); parent && parent != impl_->window) {
    gtk_container_remove(GTK_CONTAINER(parent), GTK_WIDGET(impl_->view));
  }
  gtk_widget_destroy(impl_->window);
  g_object_unref(impl_->view);
  g_object_unref(impl_->content);
  impl_->pump->wake();
}

void WebKitWebEngine::setDelegate(WebEngineDelegate* delegate) { impl_->delegate = delegate; }

void WebKitWebEngine::load(const LoadRequest& request) {
  // WebKitGTK offers no per-request cache choice; the protocol's own policy always applies.
  impl_->cancelTimeout();
  impl_->timedOut = false;
  webkit_web_view_load_uri(impl_->view, request.url.c_str());
  if (request.timeout.count() > 0) {
    impl_->timeoutSource =
        g_timeout_add_seconds(static_cast<guint>(request.timeout.count()), &Impl::onTimeout, impl_.get());
  }
  impl_->pump->wake();
}

void WebKitWebEngine::evaluateScript(const std::string& script, ScriptCompletion completion) {
  GAsyncReadyCallback callback = completion ? &Impl::onScriptDone : nullptr;
  void* data = completion ? new ScriptCompletion(std::move(completion)) : nullptr;
  webkit_web_view_evaluate_javascript(impl_->view, script.data(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, callback, data);
  impl_->pump->wake();
}

std::optional<std::string> WebKitWebEngine::url() const {
  const gchar* uri = webkit_web_view_get_uri(impl_->view);
  if (!uri || !*uri) return std::nullopt;
  return std::string(uri);
}

void WebKitWebEngine::setViewportSize(int width, int height) {
  // The view's window is as large as its viewport in device pixels, so the limit shrinks with
  // the scale; a viewport past it keeps the largest size the display can hold.
  const int limit = kMaxWindowPixels / std::max(1, gtk_widget_get_scale_factor(impl_->window));
  gtk_widget_set_size_request(GTK_WIDGET(impl_->view), std::clamp(width, 0, limit), std::clamp(height, 0, limit));
  gtk_widget_queue_resize(impl_->window);
  impl_->pump->wake();
}

void WebKitWebEngine::takeSnapshot(std::function<void(std::optional<PageSnapshot>)> completion) {
  auto* data = new std::function<void(std::optional<PageSnapshot>)>(std::move(completion));
  webkit_web_view_get_snapshot(impl_->view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
                               &Impl::onSnapshot, data);
  impl_->pump->wake();
}

void* WebKitWebEngine::nativeView() const { return impl_->view; }

void WebKitWebEngine::returnNativeView() {
  GtkWidget* view = GTK_WIDGET(impl_->view);
  GtkWidget* parent = gtk_widget_get_parent(view);
  if (parent == impl_->window) return;
  if (parent) gtk_container_remove(GTK_CONTAINER(parent), view);
  gtk_container_add(GTK_CONTAINER(impl_->window), view);
  gtk_widget_show(view);
  impl_->pump->wake();
}

WebEngineFolders WebKitWebEngine::websiteDataFolders() {
  WebKitWebsiteDataManager* manager = webkit_web_context_get_website_data_manager(sharedWebContext());
  const gchar* data = webkit_website_data_manager_get_base_data_directory(manager);
  const gchar* cache = webkit_website_data_manager_get_base_cache_directory(manager);
  return WebEngineFolders{data ? data : "", cache ? cache : ""};
}

void WebKitWebEngine::terminateContentProcess() {
  webkit_web_view_terminate_web_process(impl_->view);
  impl_->pump->wake();
}

}  // namespace wombat::web
