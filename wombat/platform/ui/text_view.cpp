/*
 * Keeps an editable text, its selection and a cached block layout in step, and derives the content
 * size and the caret's place from them. Typing and deleting both go through `replace`, which asks
 * the delegate, changes the text, tells the layout what changed and then sends the notifications.
 * Questions about geometry reach the layout through `layout()`, which first hands it the current
 * font, width and metrics. Text changes go to `layout_` directly, and must do so before anything
 * measures again.
 */
#include "wombat/platform/ui/text_view.h"

#include <algorithm>
#include <cmath>

namespace wombat::ui {

TextView::TextView(const Rect& frame) : ScrollView(frame) {
  setIsAccessibilityElement(true);
  updateContentSize();
}

void TextView::setText(const std::string& text) {
  text_ = text;
  layout_.reset(text_);
  // Old offsets may lie past the new text, so an existing selection becomes a caret at the end;
  // none stays none.
  if (selectedRange_) selectedRange_ = TextRange{text_.size(), 0};
  textDidChangeInternally(false);
}

void TextView::setFont(std::optional<Font> font) {
  font_ = std::move(font);
  updateContentSize();
  setNeedsDisplay();
}

void TextView::setTextAlignment(TextAlignment alignment) {
  textAlignment_ = alignment;
  setNeedsDisplay();
}

void TextView::setTextContainerInset(const EdgeInsets& inset) {
  textContainerInset_ = inset;
  updateContentSize();
}

void TextView::setLineFragmentPadding(double padding) {
  lineFragmentPadding_ = padding;
  updateContentSize();
}

void TextView::setSelectedRange(std::optional<TextRange> range) {
  if (range) {
    // The location is clamped first so that the subtraction below cannot wrap: in a 10-byte text
    // {8, 5} becomes {8, 2} and {20, 3} becomes {10, 0}.
    range->location = std::min(range->location, text_.size());
    range->length = std::min(range->length, text_.size() - range->location);
  }
  if (range == selectedRange_) return;
  selectedRange_ = range;
  if (auto d = delegate()) d->textViewDidChangeSelection(*this);
}

void TextView::setDelegate(std::weak_ptr<TextViewDelegate> delegate) {
  textDelegate_ = delegate;
  ScrollView::setDelegate(std::weak_ptr<ScrollViewDelegate>(delegate.lock()));
}

// Setters and resizes need not drop measured heights themselves: the geometry is handed over on
// each call, and the layout forgets its heights only when it differs.
TextBlockLayout& TextView::layout() const {
  TextBlockLayout::Geometry geometry;
  geometry.metrics = TextMetrics::current();
  geometry.font = font_.value_or(Font::systemFont(12));
  geometry.width = std::max(0.0, bounds().width - textContainerInset_.left - textContainerInset_.right);
  geometry.lineFragmentPadding = lineFragmentPadding_;
  layout_.setGeometry(geometry);
  return layout_;
}

double TextView::textHeightUpTo(double limit) const {
  if (!font_ || text_.empty()) return 0;
  return layout().heightUpTo(text_, limit);
}

std::vector<TextBlockLayout::Placed> TextView::textBlocksIn(const Rect& rect) const {
  if (text_.empty()) return {};
  // The layout counts y from the top of the text, so the inset is taken off here and added back
  // below.
  auto blocks = layout().blocksIn(text_, rect.y - textContainerInset_.top, rect.maxY() - textContainerInset_.top);
  for (auto& block : blocks) block.y += textContainerInset_.top;
  return blocks;
}

Size TextView::measuredContentSize() const {
  double width = bounds().width;
  double lineHeight = TextMetrics::current()->lineHeight(font_.value_or(Font::systemFont(12)));
  const double text = font_ && !text_.empty() ? layout().contentHeight(text_, kMeasuredContentBytes) : 0;
  double h = std::max(text, lineHeight);
  // One 18-point line with insets of 8 and 8 gives 34; a fractional height is rounded up.
  return {width, std::ceil(h + textContainerInset_.top + textContainerInset_.bottom)};
}

void TextView::updateContentSize() {
  Size s = measuredContentSize();
  if (s != contentSize()) setContentSize(s);
}

void TextView::boundsSizeDidChange(Size oldSize) {
  ScrollView::boundsSizeDidChange(oldSize);
  // Lines wrap by width alone, so a change of height leaves the content size as it is.
  if (oldSize.width != bounds().width) updateContentSize();
}

void TextView::textDidChangeInternally(bool fromTyping) {
  editProcessed_.accept(rx::Unit{});
  updateContentSize();
  setNeedsDisplay();
  setNeedsLayout();
  if (!fromTyping) return;
  if (auto d = delegate()) {
    d->textViewDidChangeSelection(*this);
    d->textViewDidChange(*this);
  }
}

bool TextView::replace(TextRange range, const std::string& replacement) {
  range.location = std::min(range.location, text_.size());
  range.length = std::min(range.length, text_.size() - range.location);
  if (auto d = delegate()) {
    if (!d->shouldChangeTextIn(*this, range, replacement)) return false;
  }
  text_.replace(range.location, range.length, replacement);
  // The layout expects the text as it is after the edit and the clamped range, so this follows the
  // replacement and precedes any measuring.
  layout_.edited(text_, range.location, range.length, replacement.size());
  selectedRange_ = TextRange{range.location + replacement.size(), 0};
  textDidChangeInternally(true);
  return true;
}

bool TextView::insertText(const std::string& text) {
  TextRange at = selectedRange_.value_or(TextRange{text_.size(), 0});
  return replace(at, text);
}

bool TextView::deleteBackward() {
  TextRange at = selectedRange_.value_or(TextRange{text_.size(), 0});
  if (at.length == 0) {
    if (at.location == 0) return false;
    // Steps back over UTF-8 continuation bytes: with the caret at 3 in "aж", `start` goes from 2
    // to 1 and both bytes of "ж" are deleted.
    std::size_t start = at.location - 1;
    while (start > 0 && (static_cast<unsigned char>(text_[start]) & 0xC0) == 0x80) --start;  // whole code point
    at = {start, at.location - start};
  }
  return replace(at, "");
}

Rect TextView::caretRect(std::size_t position) const {
  position = std::min(position, text_.size());
  Font font = font_.value_or(Font::systemFont(12));
  auto metrics = TextMetrics::current();
  double lineHeight = metrics->lineHeight(font);
  double x = lineFragmentPadding_;
  double y = 0;
  if (!text_.empty()) {
    // Only the caret's block is laid out, with the blocks a view's height above it.
    TextBlockLayout& blocks = layout();
    const auto block = blocks.blockAt(text_, position, bounds().height);
    const std::size_t local = std::min(position - block.start, block.length);
    y = block.y;
    for (const auto& line : blocks.lines(text_, block)) {
      if (local >= line.start && local <= line.start + line.length) {
        std::string before = text_.substr(block.start + line.start, local - line.start);
        // A caret just after a newline belongs at the start of the next line, so this one is
        // passed over.
        if (!before.empty() && before.back() == '\n') continue;
        // Unbounded width keeps the text before the caret on one line, so its width is the caret's
        // offset.
        x = line.usedRect.x + metrics->boundingRect(before, font, std::numeric_limits<double>::max()).width;
        y = block.y + line.rect.y;
        break;
      }
      y = block.y + line.rect.maxY();
    }
  }
  return {textContainerInset_.left + x, textContainerInset_.top + y, 2, lineHeight};
}

bool TextView::becomeFirstResponder() {
  if (isFirstResponder()) return true;
  if (auto d = delegate()) {
    if (!d->textViewShouldBeginEditing(*this)) return false;
  }
  if (!ScrollView::becomeFirstResponder()) return false;
  // Set before the delegate is told, so that it finds a selection when editing begins.
  if (!selectedRange_) selectedRange_ = TextRange{text_.size(), 0};
  if (auto d = delegate()) d->textViewDidBeginEditing(*this);
  return true;
}

bool TextView::resignFirstResponder() {
  if (!isFirstResponder()) return true;
  if (auto d = delegate()) {
    if (!d->textViewShouldEndEditing(*this)) return false;
  }
  if (!ScrollView::resignFirstResponder()) return false;
  if (auto d = delegate()) d->textViewDidEndEditing(*this);
  return true;
}

}  // namespace wombat::ui
