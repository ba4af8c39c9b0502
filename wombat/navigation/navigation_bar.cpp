#include "wombat/navigation/navigation_bar.h"

#include <algorithm>

#include "wombat/platform/ui/bundle_image.h"
#include "wombat/platform/ui/screen.h"
#include "wombat/screens_core/localized_texts.h"
#include "wombat/state/dialog_repository.h"

namespace wombat {

std::shared_ptr<NavigationBar> NavigationBar::make(DialogRepository& dialogs, ui::Color tint) {
  auto bar = std::make_shared<NavigationBar>(Construction{}, dialogs, tint);
  bar->installBaseSubviews();
  bar->leftView()->addSubview(bar->makeMenuButton());
  bar->rightView()->addSubview(bar->makeCloseButton());
  bar->centerView()->addSubview(bar->makeTitleView());
  return bar;
}

NavigationBar::NavigationBar(Construction construction, DialogRepository& dialogs, ui::Color tint)
    : WBNavigationBar(construction, 52), dialogs_(dialogs), tint_(tint) {
  avatar_ = std::make_shared<Avatar>(ui::Rect{0, 0, 36, 36}, tint_);
  title_ = std::make_shared<ui::Label>();
  title_->setFont(ui::Font::systemFont(17, ui::FontWeight::bold));
  title_->setText("");
}

std::shared_ptr<MenuButton> NavigationBar::makeMenuButton() {
  if (menuButton_) {
    ui::Rect frame = menuButton_->frame();
    frame.x = 0;
    menuButton_->setFrame(frame);
    return menuButton_;
  }
  menuButton_ = MenuButton::make(tint_);
  // The list replays, so the badge is right as soon as the button exists.
  dialogs_.dialogs()
      .asObservable()
      .subscribe([weak = std::weak_ptr<MenuButton>(menuButton_)](const ListedDialogs& dialogs) {
        auto button = weak.lock();
        if (!button) return;
        button->setCount(std::count_if(dialogs.begin(), dialogs.end(),
                                       [](const Dialog& dialog) { return dialog.userUnreadCount > 0; }));
      })
      .disposed(disposeBag_);
  return menuButton_;
}

std::shared_ptr<ui::Button> NavigationBar::makeCloseButton() {
  // The button is wider than its slot at the screen's right edge: it overflows to the left, so
  // that its whole box (and what a screen reader reports of it) stays on screen.
  const double x = height() - buttonWidth;
  if (closeButton_) {
    ui::Rect frame = closeButton_->frame();
    frame.x = x;
    closeButton_->setFrame(frame);
    return closeButton_;
  }
  closeButton_ = std::make_shared<ui::Button>(ui::Rect{x, 0, buttonWidth, height()});
  if (auto image = ui::libraryImage("times-small")) {
    closeButton_->setImage(image->withRenderingMode(ui::RenderingMode::alwaysTemplate));
  }
  closeButton_->setTintColor(tint_);
  closeButton_->setImageEdgeInsets({14, 16, 14, 16});
  closeButton_->setAccessibilityLabel(localizedCloseChatButtonName());
  return closeButton_;
}

std::shared_ptr<ui::View> NavigationBar::makeTitleView() {
  auto view = std::make_shared<ui::View>(ui::Rect{0, 0, ui::Screen::main().bounds().width, height()});
  // It spreads over the menu button's overflow; touches pass through it to the buttons.
  view->setUserInteractionEnabled(false);
  view->addSubview(avatar_);
  view->addSubview(title_);
  return view;
}

void NavigationBar::setupAvatar(const Person& person) { avatar_->setup(person); }

void NavigationBar::setupTitle(const std::string& text) {
  title_->setText(text);
  setNeedsLayout();
}

rx::Observable<rx::Unit> NavigationBar::closeAction() {
  if (!closeAction_) closeAction_ = closeButton_->controlEvent(ui::ControlEvents::touchUpInside);
  return *closeAction_;
}

rx::Observable<rx::Unit> NavigationBar::leftButtonAction() {
  if (!leftButtonAction_) leftButtonAction_ = menuButton_->controlEvent(ui::ControlEvents::touchUpInside);
  return *leftButtonAction_;
}

void NavigationBar::layoutSubviews() {
  WBNavigationBar::layoutSubviews();
  const double cw = centerView()->frame().width;
  const double aw = avatar_->frame().width;
  title_->sizeToFit();
  ui::Rect title = title_->frame();
  title.width = cw - aw;
  title.x = aw + 6;
  title.y = 16;
  title_->setFrame(title);
  ui::Rect avatar = avatar_->frame();
  avatar.x = 0;
  avatar.y = 8;
  avatar_->setFrame(avatar);
}

}  // namespace wombat
