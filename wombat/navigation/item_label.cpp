/*
 * Outlines the label's lines by rebuilding one path from the current line fragments on each draw,
 * handing it to a single stroke layer and then letting the base class draw the text.
 */
#include "wombat/navigation/item_label.h"

namespace wombat {

void ItemLabel::draw(const ui::Rect& rect) {
  outlines_.clear();
  ui::Path path;
  for (const ui::LineFragment& line : lineFragments()) {
    const ui::Rect& used = line.usedRect;
    // The frame starts 12 points before the line's text and sits 1 point inside it vertically.
    const ui::Rect outline{used.x - 12, used.y + 1, used.width, used.height - 2};
    outlines_.push_back(outline);
    path.append(ui::Path::roundedRect(outline, outlineCornerRadius));
  }
  // Created once and reused, so later draws replace the path instead of stacking up layers.
  if (!outlineLayer_) {
    outlineLayer_ = ui::ShapeLayer::create();
    outlineLayer_->setFillColor(std::nullopt);
    outlineLayer_->setStrokeColor(ui::Color::green());
    outlineLayer_->setLineWidth(outlineLineWidth);
    layer()->addSublayer(outlineLayer_);
  }
  outlineLayer_->setFrame(bounds());
  outlineLayer_->setPath(std::move(path));
  ui::Label::draw(rect);
}

void ItemLabel::layoutSubviews() {
  ui::Label::layoutSubviews();
  setNeedsDisplay();
}

}  // namespace wombat
