#pragma once

#include <memory>

#include "wombat/navigation/navigation_view_presenter.h"
#include "wombat/navigation/network_error_view.h"
#include "wombat/navigation/wb_change_navigation_bar_protocol.h"
#include "wombat/platform/rx/disposable.h"
#include "wombat/screens_core/navigation_view_state.h"
#include "wombat/sdk/chat_ui.h"
#include "wombat/webscreens/pages/dialog_list_web_view.h"
#include "wombat/webscreens/screens/sdk_web_view_controller.h"

namespace wombat {

class DialogListPresenter;

/// The chat's list of the user's conversations: the widget's list page under the chat header, an
/// empty-state panel over it when the user has no conversations, and its own header views (a
/// title and a back button on the right that returns to the message list).
class DialogList : public SdkWebViewController, public WBChangeNavigationBarProtocol, public ChatScreen {
 public:
  /// A list whose page is made with `environment`. Make it with std::make_shared.
  explicit DialogList(std::shared_ptr<NavigationViewPresenter> navigationPresenter,
                      WebViewEnvironment environment = {});

  /// Shows, updates or removes the empty-state panel: `hide` removes it, any other state shows it.
  void show(const NavigationViewState& state);

  /// An empty slot of the header's left button size.
  /// Below the header, the list page fills the view down to the window's bottom: a live page is not
  /// clipped by the window, so a taller one would reach past it.
  void viewDidLayoutSubviews() override;
  std::shared_ptr<ui::View> makeLeftView() override;
  /// The back button: the "back" image mirrored to point right; pops the list, animated.
  std::shared_ptr<ui::View> makeRightView() override;
  /// The title "wb_sdk.dialogs.title" across the header between the two buttons.
  std::shared_ptr<ui::View> makeCenterView() override;

  ChatScreenKind kind() const override { return ChatScreenKind::dialogList; }

  std::shared_ptr<DialogListWebView> dialogListWebView() const;
  const std::shared_ptr<NetworkErrorView>& errorView() const { return errorView_; }
  const std::shared_ptr<NavigationViewPresenter>& navigationPresenter() const { return navigationPresenter_; }
  /// The presenter that drives this list; the list owns it.
  const std::shared_ptr<DialogListPresenter>& presenter() const { return presenter_; }
  void setPresenter(std::shared_ptr<DialogListPresenter> presenter) { presenter_ = std::move(presenter); }

 private:
  std::shared_ptr<NetworkErrorView> errorView_;
  rx::DisposeBag disposeBag_;
  std::shared_ptr<NavigationViewPresenter> navigationPresenter_;
  std::shared_ptr<DialogListPresenter> presenter_;
};

}  // namespace wombat
