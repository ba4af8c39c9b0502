#include "wombat/navigation/message_counter.h"

namespace wombat {

MessageCounter::MessageCounter() : ui::Label(ui::Rect{0, 0, 20, 20}) { setup(); }

void MessageCounter::setup() {
  setFont(ui::Font::systemFont(12, ui::FontWeight::bold));
  setText("1");
  setTextColor(ui::Color::white());
  setTextAlignment(ui::TextAlignment::center);
  layer()->setCornerRadius(frame().width / 2);
  layer()->setBackgroundColor(ui::Color::rgb255(255, 59, 48));
}

}  // namespace wombat
