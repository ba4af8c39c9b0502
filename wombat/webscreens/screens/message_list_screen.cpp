/*
 * Lays a native composer over the chat page and keeps the page's frame, inset and scroll offset in
 * step with it. `viewDidLoad` wires up the sources of change: sent messages, the open dialog and
 * the keyboard. Keyboard reports and layout passes meet in `applyKeyboardHeight`, which moves the
 * composer and shifts the page by the change in covered height. Dialog changes go through
 * `applyDialog`, which hides or shows the composer and refits the page. The state carried between
 * calls is the last keyboard height and the last covered height.
 */
#include "wombat/webscreens/screens/message_list_screen.h"

#include <algorithm>

#include "wombat/navigation/navigation_bar.h"
#include "wombat/navigation/wb_navigation_controller.h"
#include "wombat/platform/ui/animation.h"
#include "wombat/platform/ui/application.h"
#include "wombat/platform/ui/keyboard_tracker.h"
#include "wombat/platform/ui/navigation_controller.h"
#include "wombat/platform/ui/screen.h"
#include "wombat/platform/ui/window.h"
#include "wombat/screens_core/localized_texts.h"
#include "wombat/state/conversation_service_source.h"
#include "wombat/state/current_state_repository.h"
#include "wombat/state/dialog_loading.h"

namespace wombat {

namespace {

double keyWindowBottomInset() {
  auto window = ui::Application::shared().keyWindow();
  return window ? window->safeAreaInsets().bottom : 0;
}

}  // namespace

std::shared_ptr<MessageListScreen> MessageListScreen::make(std::shared_ptr<NavigationViewPresenter> navigationPresenter,
                                                           std::shared_ptr<MessageListPagePresenter> pagePresenter,
                                                           WebViewEnvironment environment,
                                                           NetworkSettingsSource networkSettings) {
  return std::make_shared<MessageListScreen>(std::move(navigationPresenter), std::move(pagePresenter),
                                             std::move(environment), std::move(networkSettings));
}

// Fields are initialised in the order the class declares them. `networkSettings` is copied into
// the composer's presenter before being moved into its own field, and the base class takes its
// copy of `pagePresenter` before that is moved. Reordering the fields could hand over an emptied
// value.
MessageListScreen::MessageListScreen(std::shared_ptr<NavigationViewPresenter> navigationPresenter,
                                     std::shared_ptr<MessageListPagePresenter> pagePresenter,
                                     WebViewEnvironment environment, NetworkSettingsSource networkSettings)
    : SdkWebViewController(MessageListWebView::make(pagePresenter, std::move(environment))),
      inputBar_(InputBar::make(messengerColor())),
      bottomPadding_(keyWindowBottomInset()),
      inputBarPresenter_(std::make_shared<InputBarPresenter>(
          networkSettings, DeliveryRequests{webView()->httpClient(), webView()->infoPlist()}, webView()->repositories(),
          webView()->storedUser())),
      networkSettings_(std::move(networkSettings)),
      pagePresenter_(std::move(pagePresenter)),
      navigationPresenter_(std::move(navigationPresenter)) {
  // The downcast holds because the base class was given a `MessageListWebView` above.
  page_ = std::static_pointer_cast<MessageListWebView>(webView());
  // The composer starts at its one-line height: the screen places it by its height before the
  // bar's first layout has measured its text.
  inputBar_->setFrame(ui::Rect{0, 0, ui::Screen::main().bounds().width, inputBar_->defaultHeight()});
}

void MessageListScreen::viewDidLoad() {
  SdkWebViewController::viewDidLoad();
  // From here on the height has a value, so a first report of 0 counts as no change in
  // `keyboardChanged`.
  keyboardHeight_ = 0;
  inputBarPresenter_->attach(inputBar_);
  // The subscriptions live in this screen's own bag, so their handlers hold it weakly; strong
  // captures would keep the screen alive for good.
  std::weak_ptr<MessageListScreen> weak = std::static_pointer_cast<MessageListScreen>(sharedController());

  inputBarPresenter_->sendAction()
      .subscribe([weak](const rx::Unit&) {
        if (auto self = weak.lock()) self->scrollToEnd();
      })
      .disposed(disposeBag_);

  placeComposer();
  view()->addSubview(inputBar_);
  view()->bringSubviewToFront(inputBar_);

  const SdkRepositories& repositories = webView()->repositories();
  // Without complete repositories no dialog is followed, and the composer's visibility is not
  // changed from here.
  if (repositories.complete()) {
    rx::Observable<Dialog>::deferred([repositories, settings = networkSettings_, client = webView()->httpClient()] {
      // Without settings or a client only listed dialogs (and the placeholder) are found.
      auto source = client ? ConversationServiceSource::make(settings ? settings() : nullptr, *client) : nullptr;
      return dialogObservable(repositories.currentState->dialogId().asObservable(), std::move(source),
                              repositories.dialogs);
    })
        .subscribe([weak](const Dialog& dialog) {
          if (auto self = weak.lock()) self->applyDialog(dialog);
        })
        .disposed(disposeBag_);
  }

  const ui::EdgeInsets safeArea = ui::Application::shared().safeArea();
  // This is only a starting value: `applyKeyboardHeight` replaces the inset on the first layout
  // pass.
  page_->scrollView()->setContentInset(
      ui::EdgeInsets{safeArea.top, 0, inputBar_->frame().height + safeArea.top + safeArea.bottom, 0});

  auto& keyboard = ui::KeyboardTracker::shared();
  // Both keyboard streams share one handler; a height reported by both is applied once, because
  // the repeat equals the stored value.
  auto onHeight = [weak](const double& height) {
    if (auto self = weak.lock()) self->keyboardChanged(height);
  };
  keyboard.visibleHeight().subscribe(onHeight).disposed(disposeBag_);
  keyboard.willShowVisibleHeight().subscribe(onHeight).disposed(disposeBag_);
}

void MessageListScreen::viewWillAppear(bool animated) {
  SdkWebViewController::viewWillAppear(animated);
  appearAction_.accept(rx::Unit{});
}

void MessageListScreen::viewDidLayoutSubviews() {
  SdkWebViewController::viewDidLayoutSubviews();
  placeComposer();
  // This must follow `placeComposer`, since the vertical position it sets is the one that stands.
  // A pass in which neither the composer nor the keyboard changed moves the scroll offset by 0.
  applyKeyboardHeight(keyboardHeight_.value_or(0));
}

void MessageListScreen::placePage() {
  const ui::Rect bounds = view()->bounds();
  // With a view 812 high and the composer's top at 728, the page is 728 high; with the composer
  // hidden it is 812. The limits keep the height between 0 and the view's own.
  const double bottom = inputBar_->isHidden() ? bounds.height : std::min(bounds.height, inputBar_->frame().y);
  page_->setFrame(ui::Rect{0, 0, bounds.width, std::max(0.0, bottom)});
}

void MessageListScreen::placeComposer() {
  const double height = inputBar_->frame().height;
  const double y = view()->bounds().height - height - keyboardHeight_.value_or(0) - bottomPadding_;
  inputBar_->setFrame(ui::Rect{0, y, ui::Screen::main().bounds().width, height});
}

void MessageListScreen::keyboardChanged(double height) {
  if (keyboardHeight_ && *keyboardHeight_ == height) return;
  // The new height is stored before layout is forced, because `viewDidLayoutSubviews` applies the
  // stored value again. That second application finds the covered height already recorded and adds
  // no further scroll.
  applyKeyboardHeight(height);
  view()->setNeedsLayout();
  ui::animate(0, [this] { view()->layoutIfNeeded(); });
}

void MessageListScreen::applyKeyboardHeight(double height) {
  // The old height is read before it is overwritten; the shrink check further down depends on it.
  const double old = keyboardHeight_.value_or(0);
  keyboardHeight_ = height;
  // The larger value counts, not the sum. With a padding of 34, a composer 50 high and a view 812
  // high, no keyboard gives a top of 728 and 84 covered; a keyboard of 300 gives 462 and 350.
  const double over = std::max(bottomPadding_, height);
  ui::Rect frame = inputBar_->frame();
  frame.y = view()->bounds().height - frame.height - over;
  inputBar_->setFrame(frame);
  const double covered = frame.height + over;

  const auto& scroll = page_->scrollView();
  const double extra = ui::Application::shared().safeArea().bottom > 0 ? kSafeAreaExtra : 0;
  scroll->setContentInset(ui::EdgeInsets{0, 0, headerHeight() + covered + extra, 0});
  // The page moves by the change in covered height both ways, so that opening and closing the
  // keyboard any number of times leaves the content where it was.
  ui::Point offset = scroll->contentOffset();
  // Going from 84 to 350 covered adds 266 to the offset, and going back subtracts 266. The first
  // call starts from 0, so it adds the whole covered height.
  offset.y += covered - lastAppliedOffsetBottom_;
  scroll->setContentOffset(offset);
  // Layout passes repeat the same height, so they do not trigger the script.
  if (height < old) page_->evaluateJavaScript(kScrollNudgeScript);
  lastAppliedOffsetBottom_ = covered;
  // The page is fitted last because its height is read from the composer's new position.
  placePage();
}

void MessageListScreen::applyDialog(const Dialog& dialog) {
  // Dialog "0" shows the composer whatever its type, unless a check below overrides that; other
  // dialogs show it only for "popup_chat". The two types checked next hide it even for dialog "0".
  bool hidden = dialog.id == "0" ? false : dialog.type != "popup_chat";
  if (dialog.type == "block_popup_small") hidden = true;
  if (dialog.type == "lead_bot") {
    std::shared_ptr<ActionMessage> action;
    if (dialog.partLast && dialog.partLast->actions && !dialog.partLast->actions->empty()) {
      // Only the first action of the last part is looked at, and it may be null, hence the check
      // before its type is read.
      action = dialog.partLast->actions->front();
    }
    // A property field uses the action's body as the placeholder, or the localized hint when there
    // is none. Otherwise only a "text" reply type sets one, and any other leaves the previous
    // placeholder in place.
    if (action && action->type == "property_field") {
      inputBar_->textView()->setPlaceholder(action->body.value_or(localizedBotAnswerHintText()));
    } else if (dialog.replyType == "text") {
      inputBar_->textView()->setPlaceholder(localizedWriteMessageText());
    }
    // Lead-bot dialogs are answered on the page itself.
    hidden = true;
  }
  inputBar_->setHidden(hidden);
  // `placePage` reads the hidden flag, so it has to run after the flag is set.
  placePage();
}

void MessageListScreen::scrollToEnd() {
  const auto& scroll = page_->scrollView();
  // Content 2000 high in a 700 high view with a bottom inset of 160 scrolls to 2000 - 700 + 160 =
  // 1460, which brings the last line above the covered area.
  const double y = scroll->contentSize().height - scroll->bounds().height + scroll->contentInset().bottom;
  scroll->setContentOffset(ui::Point{0, y}, true);
}

double MessageListScreen::headerHeight() const {
  // The chat header lies over the page; the platform bar stays with the controller off screen and
  // never covers anything.
  auto navigation = navigationController();
  auto header = navigation ? getWBNavigationBar(*navigation) : nullptr;
  return header ? header->frame().height : 0;
}

namespace {

/// The chat header of the chat navigation controller holding `screen`, if it has one.
std::shared_ptr<NavigationBar> chatHeaderOf(const ui::ViewController& screen) {
  auto navigation = getNavigationController(screen);
  if (!navigation) return nullptr;
  // A bar of another type becomes null here, and the three view makers below then return null as
  // well.
  return std::dynamic_pointer_cast<NavigationBar>(getWBNavigationBar(*navigation));
}

}  // namespace

std::shared_ptr<ui::View> MessageListScreen::makeLeftView() {
  auto header = chatHeaderOf(*this);
  return header ? header->makeMenuButton() : nullptr;
}

std::shared_ptr<ui::View> MessageListScreen::makeRightView() {
  auto header = chatHeaderOf(*this);
  return header ? header->makeCloseButton() : nullptr;
}

std::shared_ptr<ui::View> MessageListScreen::makeCenterView() {
  auto header = chatHeaderOf(*this);
  return header ? header->makeTitleView() : nullptr;
}

}  // namespace wombat
