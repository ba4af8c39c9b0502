#include "wombat/navigation/menu_button.h"

#include <string>

#include "wombat/platform/ui/bundle_image.h"
#include "wombat/screens_core/localized_texts.h"

namespace wombat {

std::shared_ptr<MenuButton> MenuButton::make(ui::Color tint) {
  auto button = std::make_shared<MenuButton>(Construction{}, tint);
  if (auto menu = ui::libraryImage("menu"))
    button->setImage(menu->withRenderingMode(ui::RenderingMode::alwaysTemplate));
  button->addSubview(button->backView);
  button->addSubview(button->counter);
  return button;
}

MenuButton::MenuButton(Construction, ui::Color tint) : ui::Button(ui::Rect{0, 0, 56, 52}) {
  setTintColor(tint);
  setImageEdgeInsets({14, 16, 14, 16});
  setAccessibilityLabel(localizedConversationsButtonName());
  setupCounter();
}

void MenuButton::setupCounter() {
  counter->setFont(ui::Font::systemFont(9, ui::FontWeight::bold));
  counter->setText("1");
  counter->setTextColor(ui::Color::white());
  counter->setTextAlignment(ui::TextAlignment::center);
  counter->layer()->setCornerRadius(counter->frame().width / 2);
  counter->layer()->setBackgroundColor(ui::Color::rgb255(255, 59, 48));
  backView->layer()->setCornerRadius(backView->frame().width / 2);
  backView->layer()->setBackgroundColor(ui::Color::white());
}

void MenuButton::setCount(long long count) {
  const bool hidden = count < 1;
  if (!hidden) counter->setText(count > 99 ? std::string("...") : std::to_string(count));
  counter->setHidden(hidden);
  backView->setHidden(hidden);
}

std::shared_ptr<CloseButton> CloseButton::make() {
  auto button = std::make_shared<CloseButton>(Construction{});
  button->setImage(ui::libraryImage("close_buuble_button"));
  return button;
}

CloseButton::CloseButton(Construction) : ui::Button(ui::Rect{0, 0, 56, 56}) {
  setImageEdgeInsets({imageInset, 2 * imageInset, imageInset, 0});
  setAccessibilityLabel(localizedCloseButtonName());
}

}  // namespace wombat
