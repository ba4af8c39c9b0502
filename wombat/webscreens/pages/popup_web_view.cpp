/*
 * Feeds a pop-up page its content and carries out the commands the page sends back. The presenter
 * looks up its pop-up once, at construction; after `attach`, a finished load of the view makes it
 * send the settings and the pop-up's current body. In the other direction the view turns a command
 * into a stored height, a call to the environment, an opened link or a dismissal, and then answers
 * it by name. The view is handed the presenter as a shared pointer while the presenter holds the
 * view weakly, so the two do not keep each other alive.
 */
#include "wombat/webscreens/pages/popup_web_view.h"

#include <charconv>
#include <cmath>

#include "wombat/model/system_console.h"
#include "wombat/platform/http/url.h"
#include "wombat/platform/rx/combine.h"
#include "wombat/platform/ui/application.h"
#include "wombat/platform/ui/view_controller.h"
#include "wombat/platform/web/script_builder.h"
#include "wombat/platform/web/url_origin.h"
#include "wombat/state/popup_repository.h"

namespace wombat {

using web::ScriptArgument;

// --- PopupWebViewPresenter ---

PopupWebViewPresenter::PopupWebViewPresenter(std::string popupId, const std::shared_ptr<PopupRepository>& popups)
    : popupId_(std::move(popupId)) {
  // Looked up a single time: a pop-up added under this id later is not picked up by this
  // presenter.
  if (popups) popup_ = popups->activePopup(popupId_);
}

void PopupWebViewPresenter::attach(const std::shared_ptr<WebView>& view) {
  view_ = view;
  if (!view || !popup_) return;
  // The subscription sits in the presenter's own bag, so a strong capture would keep the presenter
  // alive through itself. The presenter must be owned by a shared pointer; otherwise `lock` gives
  // null and nothing is sent.
  std::weak_ptr<PopupWebViewPresenter> weak = weak_from_this();
  // The load is the trigger and the pop-up merely supplies its latest value, so a change of the
  // pop-up alone, such as a new height, sends nothing to the page.
  view->didFinishLoad()
      .asObservable()
      .filter([](bool loaded) { return loaded; })
      .withLatestFrom(popup_->asObservable())
      .subscribe([weak](const std::shared_ptr<PopupEntity>& entity) {
        auto self = weak.lock();
        if (self && entity) self->initPopup(entity->bodyJson());
      })
      .disposed(disposeBag_);
}

void PopupWebViewPresenter::initPopup(const std::string& bodyJson) {
  auto view = view_.lock();
  if (!view) return;
  auto settings = view->currentWidgetSettings();
  if (!settings) return;
  auto settingsText = settings->asString();
  if (!settingsText) {
    SystemConsole::shared().write("initPopup: the widget settings cannot be encoded; not sent", "WebView");
    return;
  }
  // The body is the service's own JSON text; one that is not valid JSON is not pasted into a script.
  view->evaluate(web::buildScript("window.webView.initPopup",
                                  {ScriptArgument::object({{"appSettings", ScriptArgument::json(*settingsText)},
                                                           {"bodyJson", ScriptArgument::json(bodyJson)}})}),
                 "initPopup");
}

void PopupWebViewPresenter::openURL(const std::optional<std::string>& url) {
  if (!url) return;
  auto parts = web::splitUrl(*url);
  // A NUL or other control byte (from "%00" in the page's parameters) is no part of a link.
  if (!parts || (parts->scheme != "http" && parts->scheme != "https") || parts->host.empty() ||
      !http::Url::parse(*url)) {
    SystemConsole::shared().write("Pop-up link is not a web link; not opened", "WebView");
    return;
  }
  ui::Application::shared().open(*url);
}

// --- PopupWebView ---

std::shared_ptr<PopupWebView> PopupWebView::make(std::shared_ptr<PopupWebViewPresenter> presenter,
                                                 WebViewEnvironment environment) {
  return prepared(std::make_shared<PopupWebView>(std::move(presenter), std::move(environment)));
}

PopupWebView::PopupWebView(std::shared_ptr<WebViewPresenter> presenter, WebViewEnvironment environment)
    : WebView(Mode::popup(), std::move(presenter), std::move(environment)) {
  layer()->setCornerRadius(20);
  // The radius shapes the layer; masking is what cuts the page's corners to it.
  layer()->setMasksToBounds(true);
  scrollView()->setScrollEnabled(false);
  scrollView()->setBounces(false);
}

// The map is sorted by key, so the operations come out in key order whatever the order in the
// query.
std::vector<UserProperty> PopupWebView::userProperties(const std::map<std::string, std::string>& parameters) {
  std::vector<UserProperty> properties;
  properties.reserve(parameters.size());
  for (const auto& [key, value] : parameters) {
    properties.emplace_back(key, value, UserProperty::Operations::updateOrCreate);
  }
  return properties;
}

std::optional<double> PopupWebView::heightFromText(const std::optional<std::string>& text) {
  if (!text || text->empty()) return std::nullopt;
  double height = 0;
  const char* begin = text->data();
  const char* end = begin + text->size();
  auto [stop, error] = std::from_chars(begin, end, height, std::chars_format::fixed);
  // The whole text must be the number: "12px" stops at "p", and "1e10" stops at "e" because the
  // fixed format has no exponent. "inf" and "nan" do parse, hence the finite check; a number too
  // large for a double reports an error.
  if (error != std::errc() || stop != end || !std::isfinite(height) || height < 0) return std::nullopt;
  return height;
}

void PopupWebView::handleCommand(const web::BridgeCommand& command) {
  const std::string& name = command.name;
  const CommandParameters params = parameters(command);
  // The constructor takes any `WebViewPresenter`. With another kind this is null, and the commands
  // below do nothing but are still answered.
  auto popupPresenter = std::dynamic_pointer_cast<PopupWebViewPresenter>(presenter());

  if (name == "popUpIsReady") {
    auto height = heightFromText(parameter(params, "height"));
    if (!height) return;  // an unreadable height is neither used nor confirmed
    if (popupPresenter && repositories().popups) {
      repositories().popups->updateHeight(popupPresenter->popupId(), *height);
    }
  } else if (name == "identify") {
    if (popupPresenter) {
      if (params) setUserProperty(userProperties(*params));
      closePopup(*popupPresenter);
    }
  } else if (name == "trackEvent") {
    if (popupPresenter) {
      // Without an "eventName" no event is sent, yet the pop-up closes and the command is
      // answered.
      if (auto eventName = parameter(params, "eventName")) trackEvent(*eventName, "");
      closePopup(*popupPresenter);
    }
  } else if (name == "closePopUp") {
    if (popupPresenter) closePopup(*popupPresenter);
  } else if (name == "openLink") {
    if (popupPresenter) {
      popupPresenter->openURL(parameter(params, "url"));
      closePopup(*popupPresenter);
    }
  }
  // Names that match no branch are answered too.
  reply(name);
}

void PopupWebView::closePopup(const PopupWebViewPresenter& presenter) {
  auto view = presenter.view();
  if (!view) return;
  // The controller whose view holds the pop-up's page: the first one up the responder chain.
  for (auto responder = view->nextResponder(); responder; responder = responder->nextResponder()) {
    if (auto controller = std::dynamic_pointer_cast<ui::ViewController>(responder)) {
      controller->dismiss(true);
      // Stops at the nearest controller, so the ones further up stay. With no controller in the
      // chain nothing is dismissed.
      return;
    }
  }
}

}  // namespace wombat
