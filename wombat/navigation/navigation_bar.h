#pragma once

#include <memory>
#include <string>

#include "wombat/model/person.h"
#include "wombat/navigation/avatar.h"
#include "wombat/navigation/menu_button.h"
#include "wombat/navigation/wb_navigation_bar.h"
#include "wombat/platform/rx/disposable.h"
#include "wombat/platform/rx/observable.h"
#include "wombat/platform/rx/unit.h"
#include "wombat/platform/ui/button.h"
#include "wombat/platform/ui/label.h"

namespace wombat {

class DialogRepository;

/// A header that shows an operator and tells its two buttons' taps.
class NavigationBarProtocol {
 public:
  virtual ~NavigationBarProtocol() = default;
  virtual void setupAvatar(const Person& person) = 0;
  virtual void setupTitle(const std::string& text) = 0;
  /// One value per tap on the close button.
  virtual rx::Observable<rx::Unit> closeAction() = 0;
  /// One value per tap on the menu button.
  virtual rx::Observable<rx::Unit> leftButtonAction() = 0;
};

/// The chat window's header: the menu button with the unread-conversations badge on the left, the
/// operator's avatar and name in the centre, the close button on the right. The buttons are 4 pt
/// wider than their slots, each overflowing towards the centre; the slots let the overflow take taps.
class NavigationBar : public WBNavigationBar, public NavigationBarProtocol {
 public:
  /// A header whose badge counts the unread conversations of `dialogs` and whose buttons and
  /// avatar take `tint` (the messenger colour of its chat).
  static std::shared_ptr<NavigationBar> make(DialogRepository& dialogs, ui::Color tint);

  const double buttonWidth = 56;
  const std::shared_ptr<ui::Button>& closeButton() const { return closeButton_; }
  const std::shared_ptr<MenuButton>& menuButton() const { return menuButton_; }
  const std::shared_ptr<Avatar>& avatar() const { return avatar_; }
  const std::shared_ptr<ui::Label>& title() const { return title_; }

  /// The menu button at x = 0; made (and bound to the badge count) on the first call.
  std::shared_ptr<MenuButton> makeMenuButton();
  /// The close button with its right edge on its slot's; made on the first call.
  std::shared_ptr<ui::Button> makeCloseButton();
  /// A new screen-wide view holding the avatar and the title (they move into it).
  std::shared_ptr<ui::View> makeTitleView();

  void setupAvatar(const Person& person) override;
  void setupTitle(const std::string& text) override;
  rx::Observable<rx::Unit> closeAction() override;
  rx::Observable<rx::Unit> leftButtonAction() override;

  /// The avatar at the centre slot's left edge, 8 pt down; the name 6 pt after it, 16 pt down.
  void layoutSubviews() override;

  NavigationBar(Construction, DialogRepository& dialogs, ui::Color tint);

 private:
  DialogRepository& dialogs_;
  ui::Color tint_;
  std::shared_ptr<ui::Button> closeButton_;
  std::shared_ptr<MenuButton> menuButton_;
  std::shared_ptr<Avatar> avatar_;
  std::shared_ptr<ui::Label> title_;
  std::optional<rx::Observable<rx::Unit>> closeAction_;
  std::optional<rx::Observable<rx::Unit>> leftButtonAction_;
  rx::DisposeBag disposeBag_;
};

}  // namespace wombat
