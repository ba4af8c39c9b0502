#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "wombat/api/reachability_service.h"
#include "wombat/platform/json/json_value.h"
#include "wombat/platform/runloop/clock.h"
#include "wombat/platform/rx/cell.h"
#include "wombat/platform/web/bridge_channel.h"
#include "wombat/platform/web/web_view.h"
#include "wombat/sdk/sdk_repositories.h"
#include "wombat/state/user_property.h"
#include "wombat/state/user_repository.h"
#include "wombat/webscreens/pages/web_view_presenter.h"
#include "wombat/webscreens/pages/widget_page.h"

namespace wombat {

/// Makes the browser engine of a widget page's web view, with the configuration the view picks.
using WebEngineFactory = std::function<std::unique_ptr<web::WebEngine>(const web::WebConfiguration&)>;

class InfoPlist;
class SdkApp;
namespace http {
class HttpClient;
}

/// What a widget page's web view works with. The screens of a chat fill it from the runtime they
/// were given (`runtimeEnvironment`). An empty engine factory stands for the process's own;
/// without a reachability service a finished load counts as online; without a property list the
/// pages get no provider name; without facade calls the pages' events and properties are logged
/// and dropped, and without repositories the page belongs to no chat: what it would show or change
/// of the conversation state is logged and dropped.
struct WebViewEnvironment {
  /// Without a display the default makes no engine: the page stays blank and the screens still work.
  WebEngineFactory makeEngine;
  /// Asked whether the network is usable when a page finished loading.
  ReachabilityService* reachability = nullptr;
  /// The library's property list, where the pages' provider name comes from and which tells
  /// whether the chat's own requests are logged.
  const InfoPlist* infoPlist = nullptr;
  /// The client of the chat's own requests (the composer's sends); without one nothing is sent.
  http::HttpClient* httpClient = nullptr;
  /// The facade's event tracking that pages trigger: (event name, parameter text).
  std::function<void(const std::string& name, const std::string& params)> trackEvent;
  /// The facade's user-property operations that pages trigger.
  std::function<void(const std::vector<UserProperty>& properties)> setUserProperty;
  /// The user the facade has stored, whom the chat's composer sends as.
  StoredUserSource storedUser;
  /// The conversation state of the page's chat: where a failed load shows the connect error, the
  /// messenger settings the pages start with, the pop-ups.
  SdkRepositories repositories;
};

/// `base` with the facade calls, the repositories, the reachability service, the property list
/// and the HTTP client of `app`'s chat filled in where `base` has none.
WebViewEnvironment runtimeEnvironment(SdkApp& app, WebViewEnvironment base = {});

/// The parameters of a page command by name; absent when the command's query is missing or
/// malformed, and then every parameter counts as absent.
using CommandParameters = std::optional<std::map<std::string, std::string>>;

/// The web view under every widget page: it picks the page URL from its mode, configures the
/// engine for the widget pages, cancels every navigation to the bridge scheme and hands the
/// commands of the widget CDN's pages to its subclass, reports when a page finished loading, and
/// turns load failures into the connect-error state of the current screen. A page whose web
/// process died is loaded again once by itself; a second death within a minute (on the main
/// queue's clock) is a connect error. It is its own navigation delegate.
class WebView : public web::WebView, public web::WebViewNavigationDelegate {
 public:
  using Mode = WidgetPageMode;
  /// The URL scheme of the pages' commands: "<scheme>://<command>?<parameters>".
  static constexpr const char* kBridgeScheme = "zeverovezadu";

  static std::shared_ptr<WebView> make(Mode mode, std::shared_ptr<WebViewPresenter> presenter = nullptr,
                                       WebViewEnvironment environment = {});
  /// Use `make` (or a subclass's): the view is complete only once it is shared.
  WebView(Mode mode, std::shared_ptr<WebViewPresenter> presenter, WebViewEnvironment environment);

  const Mode& mode() const { return mode_; }
  const std::shared_ptr<WebViewPresenter>& presenter() const { return presenter_; }
  void setPresenter(std::shared_ptr<WebViewPresenter> presenter) { presenter_ = std::move(presenter); }

  /// False until a page finishes loading while the network is usable; then true for good.
  rx::ReadOnlyCell<bool> didFinishLoad() const { return didFinishLoad_.readOnly(); }

  /// The widget settings (see `widgetSettings`) of the environment's messenger; absent without
  /// settings or without repositories.
  std::optional<JsonValue> currentWidgetSettings() const;
  /// The conversation state the view was made with (empty for a page of no chat).
  const SdkRepositories& repositories() const { return environment_.repositories; }
  const StoredUserSource& storedUser() const { return environment_.storedUser; }
  /// The client and the property list of the chat's own requests (none when not given).
  http::HttpClient* httpClient() const { return environment_.httpClient; }
  const InfoPlist* infoPlist() const { return environment_.infoPlist; }

  /// Loads the mode's page (default cache policy, 60-second time-out); nothing when the page URL
  /// is not a valid URL.
  void loadPage();

  /// Runs `script`, or logs (naming `what`) and drops a script that could not be built.
  void evaluate(const std::optional<std::string>& script, const char* what);

  /// The bridge of the pages' commands; only pages of the widget CDN's origin may send them.
  const web::BridgeChannel& bridge() const { return bridge_; }

  // WebViewNavigationDelegate
  void decidePolicy(web::WebView& webView, const web::NavigationAction& action, web::PolicyDecision decision) final;
  void didFinish(web::WebView& webView) override;
  void didFailProvisionalNavigation(web::WebView& webView, const web::WebError& error) override;
  void didFail(web::WebView& webView, const web::WebError& error) override;
  void webContentProcessDidTerminate(web::WebView& webView) override;

  /// The parameters of `command`, read from its query.
  static CommandParameters parameters(const web::BridgeCommand& command);
  /// The parameter `name`, absent when missing (or when the query could not be read).
  static std::optional<std::string> parameter(const CommandParameters& parameters, const std::string& name);

 protected:
  /// A command of a widget page, after its navigation was cancelled. The base does nothing.
  virtual void handleCommand(const web::BridgeCommand& command) {}
  /// Confirms `command` to the page (`window.webView.methodComplete({method: "<command>"})`).
  void reply(const std::string& command);
  /// Tracks an event through the environment's facade.
  void trackEvent(const std::string& name, const std::string& params) const;
  /// Sends user-property operations through the environment's facade.
  void setUserProperty(const std::vector<UserProperty>& properties) const;

  /// Finishes a view made with std::make_shared: scroll view in place, itself its delegate.
  template <class T>
  static std::shared_ptr<T> prepared(std::shared_ptr<T> view) {
    view->addSubview(view->scrollView());
    view->setNavigationDelegate(view);
    return view;
  }

 private:
  void showConnectError();

  /// How long after reloading a page whose web process died another death shows the connection
  /// error instead of a reload.
  static constexpr std::chrono::seconds kAutomaticReloadInterval{60};

  Mode mode_;
  std::shared_ptr<WebViewPresenter> presenter_;
  WebViewEnvironment environment_;
  rx::Cell<bool> didFinishLoad_{false};
  web::BridgeChannel bridge_;
  std::optional<runloop::TimePoint> lastAutomaticReload_;
};

/// The widget pages' engine configuration: inline media, and only audio waits for a user action.
web::WebConfiguration widgetPageConfiguration();

}  // namespace wombat
