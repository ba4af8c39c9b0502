#include "wombat/composer/gt_text_view.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "wombat/navigation/colors.h"
#include "wombat/platform/runloop/main_queue.h"
#include "wombat/platform/ui/animation.h"
#include "wombat/platform/ui/screen.h"
#include "wombat/platform/ui/text_metrics.h"

namespace wombat {

namespace {
// The line height every formula of the composer counts with while the text view has no font.
constexpr double fallbackLineHeight = 20;
}  // namespace

GTTextView::GTTextView(const ui::Rect& frame) : ui::TextView(frame) { setScrollEnabled(false); }

void GTTextView::setTextViewDelegate(std::weak_ptr<GTTextViewDelegate> delegate) {
  textViewDelegate_ = delegate;
  setDelegate(std::weak_ptr<ui::TextViewDelegate>(delegate.lock()));
}

void GTTextView::setPlaceholder(const std::string& placeholder) {
  placeholder_ = placeholder;
  placeholderLabel()->setText(placeholder_);
}

ui::Color GTTextView::placeholderColor() { return placeholderLabel()->textColor(); }

void GTTextView::setPlaceholderColor(const ui::Color& color) { placeholderLabel()->setTextColor(color); }

const std::shared_ptr<ui::Label>& GTTextView::placeholderLabel() {
  if (!placeholderLabel_) {
    auto label = std::make_shared<ui::Label>();
    label->setClipsToBounds(false);
    label->setAutoresizesSubviews(false);
    label->setNumberOfLines(1);
    if (font()) label->setFont(*font());
    label->setBackgroundColor(ui::Color::clear());
    label->setTextColor(colors::textViewPlaceholder());
    label->setHidden(true);
    placeholderLabel_ = label;
    addSubview(label);
  }
  return placeholderLabel_;
}

double GTTextView::lineHeight() const {
  return font() ? ui::TextMetrics::current()->lineHeight(*font()) : fallbackLineHeight;
}

double GTTextView::minimumHeight() const {
  const auto inset = textContainerInset();
  return std::ceil(lineHeight()) + inset.top + inset.bottom;
}

double GTTextView::capHeight() const {
  const auto inset = textContainerInset();
  return maxNumberOfLines_ > 0 ? std::ceil(lineHeight()) * maxNumberOfLines_ + inset.top + inset.bottom
                               : std::numeric_limits<double>::max();
}

double GTTextView::measureTextHeight() const {
  const auto inset = textContainerInset();
  double h = 0;
  if (font()) {
    // The view never grows past its cap, so the text is laid out no further than that.
    h = std::ceil(textHeightUpTo(capHeight() - inset.top - inset.bottom));
    // A text lower than one line (the empty text) still takes one line, counted unrounded.
    h = std::max(h, lineHeight());
  }
  return h + inset.top + inset.bottom;
}

void GTTextView::updateExpectedHeight() {
  const double cap = capHeight();
  const double h = measureTextHeight();
  if (h >= cap) {
    expectedHeight_ = cap;
    setScrollEnabled(true);
  } else {
    expectedHeight_ = h;
    setScrollEnabled(false);
  }
  if (auto delegate = textViewDelegate()) delegate->textViewHeightChanged(*this, expectedHeight_);
  scrollToCaret();
}

void GTTextView::scrollToCaret() {
  const auto range = selectedRange();
  if (!range) return;
  // After the layout pass that the new height causes, so the caret is measured in the new size.
  runloop::MainQueue::shared().post([weak = weak_from_this(), range = *range] {
    auto view = std::dynamic_pointer_cast<GTTextView>(weak.lock());
    if (!view) return;
    // The text may have got shorter since the task was queued: keep the caret inside it.
    const std::size_t end = std::min(range.end(), view->text().size());
    const ui::Rect caret = view->caretRect(end);
    // Laying out the caret's part of a long text may have replaced estimated heights.
    view->updateContentSize();
    ui::Animator::shared().performWithoutAnimation([&] { view->scrollRectToVisible(caret, false); });
  });
}

void GTTextView::setFont(std::optional<ui::Font> font) {
  ui::TextView::setFont(font);
  if (font) placeholderLabel()->setFont(*font);
}

void GTTextView::setTextAlignment(ui::TextAlignment alignment) {
  ui::TextView::setTextAlignment(alignment);
  placeholderLabel()->setTextAlignment(alignment);
}

void GTTextView::setContentSize(ui::Size size) {
  ui::TextView::setContentSize(size);
  updateExpectedHeight();
}

void GTTextView::layoutSubviews() {
  ui::TextView::layoutSubviews();
  const auto& label = placeholderLabel();
  label->setHidden(placeholder_.empty() || !text().empty());
  if (label->isHidden()) return;
  const ui::Rect b = bounds();
  const double p = lineFragmentPadding();
  const auto inset = textContainerInset();
  label->setFrame({b.x + inset.left + p, b.y + inset.top, b.width - (inset.left + inset.right) - 2 * p,
                   b.height - (inset.top + inset.bottom)});
  sendSubviewToBack(label);
}

double defaultNumberOfLines() {
  switch (ui::Device::current().userInterfaceIdiom()) {
    case ui::UserInterfaceIdiom::pad:
      return 8;
    case ui::UserInterfaceIdiom::phone:
      return ui::Screen::main().bounds().height < 568 ? 4 : 6;
    default:
      return 6;
  }
}

}  // namespace wombat
