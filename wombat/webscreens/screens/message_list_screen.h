#pragma once

#include <memory>
#include <optional>

#include "wombat/composer/input_bar.h"
#include "wombat/model/dialog.h"
#include "wombat/navigation/navigation_view_presenter.h"
#include "wombat/navigation/wb_change_navigation_bar_protocol.h"
#include "wombat/platform/rx/cell.h"
#include "wombat/platform/rx/disposable.h"
#include "wombat/platform/rx/unit.h"
#include "wombat/sdk/chat_ui.h"
#include "wombat/webscreens/composer/input_bar_presenter.h"
#include "wombat/webscreens/pages/message_list_web_view.h"
#include "wombat/webscreens/screens/sdk_web_view_controller.h"

namespace wombat {

class MessageListPresenter;

/// The chat screen: the chat page with the native composer laid over its bottom edge (named so
/// beside the state layer's `MessageList`, the list of messages). The composer rides on the
/// keyboard (or on the bottom safe area when the keyboard is down), the page's bottom inset and
/// scroll position follow what the composer and keyboard cover, the page scrolls to its end
/// whenever a sent message has its answer, and the composer shows or hides with the open dialog.
/// Its presenter reads `appearAction`, `navigationPresenter`, the page presenter, the composer
/// and the page view.
class MessageListScreen : public SdkWebViewController, public WBChangeNavigationBarProtocol, public ChatScreen {
 public:
  /// The script that makes the page redraw its scroll position after the keyboard shrank.
  static constexpr const char* kScrollNudgeScript = "document.body.scrollTop+=1;";
  /// Room under the page's end on devices with a bottom safe area.
  static constexpr double kSafeAreaExtra = 20;

  /// `pagePresenter` drives the chat page (the chat flow makes it); `environment` is the page
  /// view's, and its repositories are the chat's state the screen and its composer work on; the
  /// composer sends, and the open dialog is looked up, with the settings `networkSettings` reads
  /// (the chat's runtime's).
  static std::shared_ptr<MessageListScreen> make(std::shared_ptr<NavigationViewPresenter> navigationPresenter,
                                                 std::shared_ptr<MessageListPagePresenter> pagePresenter = nullptr,
                                                 WebViewEnvironment environment = {},
                                                 NetworkSettingsSource networkSettings = {});
  MessageListScreen(std::shared_ptr<NavigationViewPresenter> navigationPresenter,
                    std::shared_ptr<MessageListPagePresenter> pagePresenter, WebViewEnvironment environment,
                    NetworkSettingsSource networkSettings = {});

  ChatScreenKind kind() const override { return ChatScreenKind::messageList; }
  /// The screen takes the keyboard's commands (and the composer its text) while it is shown.
  bool canBecomeFirstResponder() const override { return true; }

  /// The chat header's own menu button, close button and title view, made anew by the header of
  /// the chat navigation controller holding this screen; none outside one.
  std::shared_ptr<ui::View> makeLeftView() override;
  std::shared_ptr<ui::View> makeRightView() override;
  std::shared_ptr<ui::View> makeCenterView() override;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidLayoutSubviews() override;

  /// Places the composer over a keyboard of height `height` (or the bottom safe area, whichever
  /// is higher) and moves the page's inset and scroll position by the change in covered height.
  void applyKeyboardHeight(double height);
  /// Shows or hides the composer for the open dialog `dialog` (the page reaches down to it).
  void applyDialog(const Dialog& dialog);

  const std::shared_ptr<MessageListWebView>& messageListWebView() const { return page_; }
  const std::shared_ptr<InputBar>& inputBar() const { return inputBar_; }
  const std::shared_ptr<InputBarPresenter>& inputBarPresenter() const { return inputBarPresenter_; }
  const std::shared_ptr<MessageListPagePresenter>& messageListWebViewPresenter() const { return pagePresenter_; }
  const std::shared_ptr<NavigationViewPresenter>& navigationPresenter() const { return navigationPresenter_; }
  /// The presenter that drives this screen; the screen owns it (its presenter sets it on attach).
  const std::shared_ptr<MessageListPresenter>& presenter() const { return presenter_; }
  void setPresenter(std::shared_ptr<MessageListPresenter> presenter) { presenter_ = std::move(presenter); }
  /// Fires each time the screen is about to appear.
  rx::ReadOnlyEventStream<rx::Unit> appearAction() const { return appearAction_.readOnly(); }

  /// The keyboard height applied last; none until the view loads.
  std::optional<double> keyboardHeight() const { return keyboardHeight_; }
  /// The bottom safe-area inset of the key window when the screen was made.
  double bottomPadding() const { return bottomPadding_; }

 private:
  void keyboardChanged(double height);
  void placeComposer();
  /// Fits the page between the view's top and the composer (the view's bottom while the composer
  /// is hidden): a live page takes no scroll inset, so the part of it under the composer or past the
  /// window's bottom would hide its latest messages.
  void placePage();
  void scrollToEnd();
  /// The height of the chat header that the chat navigation controller holding the screen shows;
  /// 0 outside one, or when it has no header.
  double headerHeight() const;

  rx::DisposeBag disposeBag_;
  std::optional<double> keyboardHeight_;
  std::shared_ptr<InputBar> inputBar_;
  double bottomPadding_ = 0;
  double lastAppliedOffsetBottom_ = 0;
  std::shared_ptr<InputBarPresenter> inputBarPresenter_;
  NetworkSettingsSource networkSettings_;
  std::shared_ptr<MessageListPagePresenter> pagePresenter_;
  std::shared_ptr<NavigationViewPresenter> navigationPresenter_;
  rx::EventStream<rx::Unit> appearAction_;
  std::shared_ptr<MessageListWebView> page_;
  std::shared_ptr<MessageListPresenter> presenter_;
};

}  // namespace wombat
