#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "wombat/model/popup.h"
#include "wombat/platform/rx/cell.h"
#include "wombat/platform/rx/disposable.h"
#include "wombat/state/user_property.h"
#include "wombat/webscreens/pages/web_view.h"

namespace wombat {

class PopupRepository;

/// Gives the pop-up page its content: once the page has loaded (and after every reload) it sends
/// the widget settings and the pop-up's body, and it opens the web links the page asks for.
class PopupWebViewPresenter : public WebViewPresenter, public std::enable_shared_from_this<PopupWebViewPresenter> {
 public:
  /// The presenter of the pop-up `popupId` of `popups`; without such a pop-up (or repository) the
  /// page loads but gets no content.
  PopupWebViewPresenter(std::string popupId, const std::shared_ptr<PopupRepository>& popups);

  /// Starts feeding `view` (held weakly) once its page has loaded. Call once.
  void attach(const std::shared_ptr<WebView>& view);
  /// Sends the pop-up page its settings (those of its view's messenger) and `bodyJson`; nothing
  /// without messenger settings, and a
  /// body that is not valid JSON is logged and not sent.
  void initPopup(const std::string& bodyJson);
  /// Opens `url` outside the library when it is an http or https URL; anything else is ignored.
  void openURL(const std::optional<std::string>& url);

  const std::string& popupId() const { return popupId_; }
  std::shared_ptr<WebView> view() const { return view_.lock(); }

 private:
  std::string popupId_;
  std::optional<rx::ReadOnlyCell<std::shared_ptr<PopupEntity>>> popup_;
  std::weak_ptr<WebView> view_;
  rx::DisposeBag disposeBag_;
};

/// The web view of the pop-up page, a rounded card that never scrolls: the card takes the page's
/// whole height, which the page reports. Its commands set that height, send user properties and
/// events, open links and close the pop-up; they act through a `PopupWebViewPresenter`.
class PopupWebView : public WebView {
 public:
  static std::shared_ptr<PopupWebView> make(std::shared_ptr<PopupWebViewPresenter> presenter,
                                            WebViewEnvironment environment = {});
  /// Use `make`.
  PopupWebView(std::shared_ptr<WebViewPresenter> presenter, WebViewEnvironment environment);

  /// One update-or-create operation per parameter of an "identify" command.
  static std::vector<UserProperty> userProperties(const std::map<std::string, std::string>& parameters);
  /// A reported height: a decimal number, read the same in every locale; absent for anything
  /// else, for a negative and for a non-finite number.
  static std::optional<double> heightFromText(const std::optional<std::string>& text);

 protected:
  void handleCommand(const web::BridgeCommand& command) override;

 private:
  /// Dismisses the controller that shows the pop-up.
  void closePopup(const PopupWebViewPresenter& presenter);
};

}  // namespace wombat
