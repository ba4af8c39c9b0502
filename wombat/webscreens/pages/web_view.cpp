/*
 * Hosts a widget page: picks an engine, loads the mode's page, turns the page's bridge navigations
 * into commands for `handleCommand`, and reports how a load ended. A load that finishes while
 * online is announced through `didFinishLoad_`, which is what presenters wait for; a failed or
 * offline one puts the connection error into the chat's state instead. What lies outside the page
 * is reached through the environment, whose parts may be absent, and `runtimeEnvironment` fills
 * the gaps from a running `SdkApp`.
 */
#include "wombat/webscreens/pages/web_view.h"

#include "wombat/api/api_base_url.h"
#include "wombat/model/system_console.h"
#include "wombat/model/url_helpers.h"
#include "wombat/platform/runloop/main_queue.h"
#include "wombat/platform/web/url_origin.h"
#include "wombat/platform/web/webkit_web_engine.h"
#include "wombat/sdk/sdk_app.h"
#include "wombat/state/current_state_repository.h"
#include "wombat/state/messenger_repository.h"
#include "wombat/webscreens/pages/widget_settings.h"

namespace wombat {

namespace {

constexpr const char* kLogCategory = "WebView";

// The environment's own factory goes first; when it is unset or returns null, the WebKit engine is
// tried.
std::unique_ptr<web::WebEngine> makeEngine(const WebViewEnvironment& environment) {
  const web::WebConfiguration configuration = widgetPageConfiguration();
  if (environment.makeEngine) {
    if (auto engine = environment.makeEngine(configuration)) return engine;
  }
  if (auto engine = web::WebKitWebEngine::create(configuration)) return engine;
  // No display to show pages on: no engine, and the screens keep working around a blank page.
  SystemConsole::shared().write("No display for web pages; widget pages are not shown", kLogCategory);
  return nullptr;
}

}  // namespace

// Used both to create the engine and to construct the base view, so the two agree on the
// configuration and on the bridge scheme.
web::WebConfiguration widgetPageConfiguration() {
  return web::WebConfiguration{true, web::MediaTypes::audio, WebView::kBridgeScheme};
}

std::shared_ptr<WebView> WebView::make(Mode mode, std::shared_ptr<WebViewPresenter> presenter,
                                       WebViewEnvironment environment) {
  return prepared(std::make_shared<WebView>(std::move(mode), std::move(presenter), std::move(environment)));
}

// The base class is initialised before the members, so `makeEngine` reads `environment` before it
// is moved into `environment_`.
WebView::WebView(Mode mode, std::shared_ptr<WebViewPresenter> presenter, WebViewEnvironment environment)
    : web::WebView(makeEngine(environment), widgetPageConfiguration(), ui::Rect{}),
      mode_(std::move(mode)),
      presenter_(std::move(presenter)),
      environment_(std::move(environment)),
      bridge_(kBridgeScheme, widgetBaseUrl()) {
  auto& scroll = *scrollView();
  scroll.setKeyboardDismissMode(ui::KeyboardDismissMode::interactive);
  setUserInteractionEnabled(true);
  scroll.setDecelerationRate(ui::ScrollView::decelerationRateNormal);
  hideKeyboardAccessoryBar();
  scroll.setBackgroundColor(ui::Color::white());
  scroll.setShowsVerticalScrollIndicator(false);
  // The screens set every inset themselves.
  scroll.setContentInsetAdjustmentBehavior(ui::ContentInsetAdjustmentBehavior::never);
}

void WebView::loadPage() {
  std::string url = mode_.pageUrl();
  // A URL without an origin never reaches the engine. It is logged, and no connection error is
  // shown.
  if (!web::originOf(url)) {
    SystemConsole::shared().write("Widget page URL is not valid: " + url, kLogCategory);
    return;
  }
  load(web::LoadRequest{std::move(url), web::CachePolicy::useProtocolCachePolicy, std::chrono::seconds(60)});
}

void WebView::decidePolicy(web::WebView&, const web::NavigationAction& action, web::PolicyDecision decision) {
  // The command's navigation is cancelled before the command runs, whatever the command does.
  decision(bridge_.policy(action));
  if (auto command = bridge_.command(action)) handleCommand(*command);
}

void WebView::didFinish(web::WebView&) {
  // Without a reachability service the load counts as online.
  if (!environment_.reachability || environment_.reachability->connection() == ReachabilityService::Status::online) {
    // Sent again after a reload although the value is already true; subscribers rely on that
    // repeat to fill the fresh page.
    didFinishLoad_.accept(true);
  } else {
    // A page that "loaded" while offline came from the cache or is an error page.
    showConnectError();
  }
}

void WebView::didFailProvisionalNavigation(web::WebView&, const web::WebError&) { showConnectError(); }
void WebView::didFail(web::WebView&, const web::WebError&) { showConnectError(); }
void WebView::webContentProcessDidTerminate(web::WebView&) {
  // A page whose process died (a crash, or the system reclaiming memory) comes back by itself
  // once; dying again within a minute of that reload is a page that cannot live, and the
  // connection error offers the user's own retry.
  const runloop::TimePoint now = runloop::MainQueue::shared().clock().now();
  // Measured from the last automatic reload, not from the last crash, because the error path
  // leaves the time as it was. With a one-minute interval, a crash at 0 s reloads, one at 30 s
  // shows the error, and one at 70 s reloads again.
  if (lastAutomaticReload_ && now - *lastAutomaticReload_ < kAutomaticReloadInterval) {
    showConnectError();
    return;
  }
  lastAutomaticReload_ = now;
  SystemConsole::shared().write("The page's web process ended; loading the page again", kLogCategory);
  // Not from inside the engine's own report of the end.
  std::weak_ptr<ui::View> weak = sharedView();
  // The view may be gone by the time the queue runs this; the weak pointer then gives null and
  // nothing is loaded.
  runloop::MainQueue::shared().post([weak] {
    if (auto view = std::static_pointer_cast<WebView>(weak.lock())) view->loadPage();
  });
}

void WebView::showConnectError() {
  if (!environment_.repositories.currentState) {
    SystemConsole::shared().write("Page load failed; the page belongs to no chat to show it", kLogCategory);
    return;
  }
  environment_.repositories.currentState->showState(NavigationViewState::connectError());
}

// Worked out anew for each call, so a caller gets the settings of the messenger as it is now, not
// as it was when the page was loaded.
std::optional<JsonValue> WebView::currentWidgetSettings() const {
  if (!environment_.repositories.messenger) return std::nullopt;
  return widgetSettings(environment_.repositories.messenger->messenger().value(), environment_.infoPlist);
}

CommandParameters WebView::parameters(const web::BridgeCommand& command) { return queryDictionary(command.url); }

// Absent parameters and a missing name both give nullopt, while a parameter that is present but
// empty gives an empty string. Callers that need a value must check for both.
std::optional<std::string> WebView::parameter(const CommandParameters& parameters, const std::string& name) {
  if (!parameters) return std::nullopt;
  auto found = parameters->find(name);
  if (found == parameters->end()) return std::nullopt;
  return found->second;
}

void WebView::reply(const std::string& command) { evaluateJavaScript(web::BridgeChannel::replyScript(command)); }

// An absent script means its JSON could not be built. `what` just names the call in the log line.
void WebView::evaluate(const std::optional<std::string>& script, const char* what) {
  if (!script) {
    SystemConsole::shared().write(std::string(what) + ": the script's JSON is not valid; not sent", kLogCategory);
    return;
  }
  evaluateJavaScript(*script);
}

void WebView::trackEvent(const std::string& name, const std::string& params) const {
  // The handler's call ends the method, so the log line below is reached only when no handler is
  // set.
  if (environment_.trackEvent) return environment_.trackEvent(name, params);
  SystemConsole::shared().write("Page event \"" + name + "\" dropped: the page has no runtime", kLogCategory);
}

void WebView::setUserProperty(const std::vector<UserProperty>& properties) const {
  // The whole list goes out in one call, so properties sent by one command stay together.
  if (environment_.setUserProperty) return environment_.setUserProperty(properties);
  SystemConsole::shared().write("Page user properties dropped: the page has no runtime", kLogCategory);
}

// Fills in just what `base` lacks, so parts the caller has set win over the runtime's. The result
// holds plain pointers into `app` and must not be used after it is gone. `makeEngine` is left as
// it is; unset, it leads to the WebKit engine.
WebViewEnvironment runtimeEnvironment(SdkApp& app, WebViewEnvironment base) {
  // The runtime outlives every screen of its chat: the flow that makes them is its own.
  SdkApp* runtime = &app;
  if (!base.trackEvent) {
    base.trackEvent = [runtime](const std::string& name, const std::string& params) {
      runtime->trackEvent(name, params);
    };
  }
  if (!base.setUserProperty) {
    base.setUserProperty = [runtime](const std::vector<UserProperty>& properties) {
      runtime->setUserProperty(properties);
    };
  }
  if (!base.storedUser) {
    base.storedUser = [runtime] { return runtime->storedUser(); };
  }
  // Replaced as a set: if even one repository is missing, the ones `base` had are dropped too, so
  // a page does not mix the state of two sources.
  if (!base.repositories.complete()) base.repositories = app.repositories();
  if (!base.reachability) base.reachability = &app.reachability();
  if (!base.infoPlist) base.infoPlist = &app.infoPlist();
  if (!base.httpClient) base.httpClient = &app.httpClient();
  return base;
}

}  // namespace wombat
