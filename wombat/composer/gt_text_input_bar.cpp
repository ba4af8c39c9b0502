/*
 * Lays out a chat input strip around a text view and keeps the strip's height in step with the
 * text. The constructor creates the parts and `commonInit` connects them, after which the text
 * view's events reach the bar through a small adapter. A text change updates the placeholder, the
 * expected height and the right view before the delegate hears of it. A reported height goes to
 * the bar's constraints and frame, then to the keyboard observer and the delegate.
 * `layoutSubviews` works out the positions from the stored settings.
 */
#include "wombat/composer/gt_text_input_bar.h"

#include <algorithm>
#include <cmath>

#include "wombat/navigation/colors.h"
#include "wombat/navigation/image_helpers.h"
#include "wombat/platform/bundle/bundle.h"
#include "wombat/platform/ui/animation.h"
#include "wombat/platform/ui/bundle_image.h"
#include "wombat/platform/ui/label.h"
#include "wombat/platform/ui/screen.h"
#include "wombat/platform/ui/text_metrics.h"
#include "wombat/screens_core/localized_texts.h"

namespace wombat {

namespace {

constexpr double relayoutDuration = 0.2;

// The help icon: the library's own first, then one the host ships under the same name.
std::optional<ui::Image> helpIcon() {
  auto image = libraryImageNamed("question-circle-sm");
  if (!image) image = ui::imageNamed("question-circle-sm", bundle::mainBundle(), ui::Screen::main().scale());
  // Template rendering makes the icon take the button's tint instead of its own colours. With no
  // image in either place the button gets none.
  if (image) return image->withRenderingMode(ui::RenderingMode::alwaysTemplate);
  return std::nullopt;
}

}  // namespace

// Hands the text view's events to the bar. The bar owns it and outlives every call: the text view
// holds it weakly and is itself the bar's subview.
class GTTextInputBar::TextViewEvents : public GTTextViewDelegate {
 public:
  explicit TextViewEvents(GTTextInputBar& bar) : bar_(bar) {}
  void textViewHeightChanged(GTTextView& textView, double newHeight) override {
    bar_.textViewHeightChanged(textView, newHeight);
  }
  void textViewDidChange(ui::TextView& textView) override {
    // Forwards the view that sent the event, once it is known to be a `GTTextView`; the calls
    // below pass the bar's own text view instead.
    if (auto* view = dynamic_cast<GTTextView*>(&textView)) bar_.textViewDidChange(*view);
  }
  bool textViewShouldBeginEditing(ui::TextView&) override { return bar_.textViewShouldBeginEditing(*bar_.textView_); }
  bool textViewShouldEndEditing(ui::TextView&) override { return bar_.textViewShouldEndEditing(*bar_.textView_); }
  void textViewDidBeginEditing(ui::TextView&) override { bar_.textViewDidBeginEditing(*bar_.textView_); }
  void textViewDidEndEditing(ui::TextView&) override { bar_.textViewDidEndEditing(*bar_.textView_); }
  void textViewDidChangeSelection(ui::TextView&) override { bar_.textViewDidChangeSelection(*bar_.textView_); }
  bool shouldChangeTextIn(ui::TextView&, ui::TextRange range, const std::string& replacement) override {
    return bar_.shouldChangeTextIn(*bar_.textView_, range, replacement);
  }

 private:
  GTTextInputBar& bar_;
};

// Built in two steps because `commonInit` is virtual and calls the virtual `createBorderView`:
// from the constructor a subclass's overrides would not run, and no shared pointer to the bar
// would exist yet.
std::shared_ptr<GTTextInputBar> GTTextInputBar::make(const ui::Rect& frame) {
  auto bar = std::make_shared<GTTextInputBar>(Construction{}, frame);
  bar->commonInit();
  return bar;
}

GTTextInputBar::GTTextInputBar(Construction, const ui::Rect& frame) : ui::View(frame) {
  textView_ = std::make_shared<GTTextView>();
  // The insets add 6 + 6 = 12 to the text's height, so a line height of 17.9, rounded up to 18,
  // gives a one-line text view of 30.
  textView_->setTextContainerInset({6, 8, 6, 0});
  textView_->setLineFragmentPadding(0);
  textView_->setMaxNumberOfLines(defaultNumberOfLines());
  textView_->setPlaceholder("Type here");
  textView_->setPlaceholderColor(ui::Color::lightGray());
  textView_->setFont(ui::Font::systemFont(15));
  textView_->setTextColor(ui::Color::black());
  textView_->setBackgroundColor(ui::Color::clear());
  textView_->setTintColor(ui::Color::lightGray());
  textView_->setScrollEnabled(true);
  textView_->setUserInteractionEnabled(true);
  textView_->setShowsVerticalScrollIndicator(true);

  helpButton_ = std::make_shared<ImageButton>(helpIcon(), colors::helpButtonTint());
  helpButton_->setIconSize(18);
  helpButton_->setTopPadding(5);
  helpButton_->setRightPadding(5);
  helpButton_->setAccessibilityLabel(localizedHelpButtonName());
  const ui::Rect help = helpButton_->frame();
  // Starts at x 190, where the 190-wide label below ends, so the button follows the text directly.
  helpButton_->setFrame({190, 0, help.width, help.height});

  disableView_ = std::make_shared<ui::View>();
  disableView_->setHidden(true);
  disableLabel_ = std::make_shared<ui::Label>(ui::Rect{0, 3, 190, 20});
  disableLabel_->setText(localizedSendingBlockedText());
  disableLabel_->setTextColor(colors::sendingBlockedLabel());
  disableLabel_->setFont(ui::Font::systemFont(15));

  // Keeps just a reference to the bar, so it can be made here, before a shared pointer to the bar
  // exists.
  textViewEvents_ = std::make_shared<TextViewEvents>(*this);
}

GTTextInputBar::~GTTextInputBar() {
  // The text view may outlive the bar in someone else's hands: it must not call back into it.
  textView_->setTextViewDelegate({});
}

// The order of the subviews is their stacking: the border lies behind the text and the overlay
// above it.
void GTTextInputBar::commonInit() {
  textViewBorderView_ = createBorderView();
  addSubview(textViewBorderView_);
  addSubview(textView_);
  addSubview(disableView_);
  disableView_->addSubview(disableLabel_);
  disableView_->addSubview(helpButton_);
  textViewBorderView_->setHidden(!showTextViewBorder_);
  textView_->setTextViewDelegate(textViewEvents_);
  setBackgroundColor(ui::Color::groupTableViewBackground());
}

// Reads the stored style, so values set before this runs are not lost. The setters below store a
// value and also pass it to the border view when there is one.
std::shared_ptr<ui::View> GTTextInputBar::createBorderView() {
  auto border = std::make_shared<ui::View>();
  border->setBackgroundColor(textViewBackgroundColor_);
  border->layer()->setBorderColor(textViewBorderColor_);
  border->layer()->setBorderWidth(textViewBorderWidth_);
  border->layer()->setCornerRadius(textViewCornerRadius_);
  return border;
}

// Besides hiding the border, the flag decides whether `layoutSubviews` insets the text by the
// border padding, which takes effect at the next layout pass.
void GTTextInputBar::setShowTextViewBorder(bool show) {
  showTextViewBorder_ = show;
  if (textViewBorderView_) textViewBorderView_->setHidden(!show);
}

void GTTextInputBar::setTextViewCornerRadius(double radius) {
  textViewCornerRadius_ = radius;
  if (textViewBorderView_) textViewBorderView_->layer()->setCornerRadius(radius);
}

void GTTextInputBar::setTextViewBorderWidth(double width) {
  textViewBorderWidth_ = width;
  if (textViewBorderView_) textViewBorderView_->layer()->setBorderWidth(width);
}

void GTTextInputBar::setTextViewBorderColor(const ui::Color& color) {
  textViewBorderColor_ = color;
  if (textViewBorderView_) textViewBorderView_->layer()->setBorderColor(color);
}

void GTTextInputBar::setTextViewBackgroundColor(const ui::Color& color) {
  textViewBackgroundColor_ = color;
  if (textViewBorderView_) textViewBorderView_->setBackgroundColor(color);
}

void GTTextInputBar::setLeftView(std::shared_ptr<ui::View> view) {
  if (leftView_) leftView_->removeFromSuperview();
  leftView_ = std::move(view);
  if (leftView_) addSubview(leftView_);
}

void GTTextInputBar::setRightView(std::shared_ptr<ui::View> view) {
  if (rightView_) rightView_->removeFromSuperview();
  rightView_ = std::move(view);
  if (rightView_) {
    addSubview(rightView_);
    // Puts the new view in its place at once: inside the bar when it is to be shown, otherwise
    // just beyond the right edge, from where it can slide in.
    layoutSubviews();
  }
}

const std::string& GTTextInputBar::text() const { return textView_->text(); }

void GTTextInputBar::setText(const std::string& text) {
  textView_->setText(text);
  // Goes through the text view's delegate, so the placeholder, height, right view and the bar's
  // delegate follow as they do for typing. Before `commonInit` there is no delegate and just the
  // text is set.
  if (auto delegate = textView_->delegate()) delegate->textViewDidChange(*textView_);
}

void GTTextInputBar::updateViews(bool animated) {
  // Marking the layout as needed makes `layoutIfNeeded` run a pass now, inside the animation block
  // when there is one, so that the frame changes are animated.
  auto relayout = [this] {
    setNeedsLayout();
    layoutIfNeeded();
  };
  if (animated) {
    ui::animate(relayoutDuration, relayout);
  } else {
    relayout();
  }
}

double GTTextInputBar::oneLineHeight(const GTTextView& textView) { return textView.minimumHeight(); }

// Takes the side views' widths off the text's width. In a bar 375 wide with the default padding 15
// and spacing 5, a left view 30 wide moves the text to x 50 and leaves it 345 - 35 = 310. A shown
// right view 40 wide starts at 320 and cuts the text to 265, so it ends at 315, one spacing before
// it.
void GTTextInputBar::layoutSubviews() {
  ui::View::layoutSubviews();
  const double width = frame().width;
  const double height = std::floor(frame().height);
  const double d = defaultHeight_;
  const double p = horizontalPadding_;
  const double s = horizontalSpacing_;
  const bool showRight = showRightButton_ || alwaysShowRightButton_;

  // Side views are centred in the bottom strip of the one-line height.
  double leftWidth = 0;
  if (leftView_) {
    const ui::Size size = leftView_->bounds().size();
    leftWidth = size.width;
    // With a bar height of 43.5, floored to 43, and a view 30 high, y is ceil(43 - (6.75 + 30)) =
    // 7. Measuring from the bottom keeps the view beside the last line as the bar grows.
    const ui::Rect place{p, std::ceil(height - ((d - size.height) / 2 + size.height)), size.width, size.height};
    // Keeps the left view out of an animation that `updateViews` may be running, while the right
    // view's frame is set normally and can slide.
    ui::Animator::shared().performWithoutAnimation([&] { leftView_->setFrame(place); });
  }
  double rightWidth = 0;
  if (rightView_) {
    const ui::Size size = rightView_->bounds().size();
    rightWidth = size.width;
    const double y = std::ceil(height - ((d - size.height) / 2 + size.height));
    const double x = showRight ? width - (p + size.width) : width;  // hidden just beyond the right edge
    rightView_->setFrame({x, y, size.width, size.height});
  }

  const double oneLine = oneLineHeight(*textView_);
  // The top margin comes from the one-line height, not the current one: (43.5 - 30) / 2 = 6.75
  // however many lines there are.
  ui::Rect text{p, (d - oneLine) / 2, width - 2 * p, 0};
  if (leftWidth > 0) {
    text.x += leftWidth + s;
    text.width -= leftWidth + s;
  }
  if (showTextViewBorder_) {
    text.x += textViewBorderPadding_.left;
    text.width -= textViewBorderPadding_.left + textViewBorderPadding_.right;
  }
  if (rightWidth > 0 && showRight) text.width -= rightWidth + s;
  text.width = std::max(0.0, text.width);  // a bar narrower than its side views (before its first frame)
  // The text stays anchored to the top of the bar while the bar grows.
  text.height = frame().height > textView_->expectedHeight() ? textView_->expectedHeight() : frame().height;
  textView_->setFrame(text);
  // The overlay covers exactly the text's area, so showing it needs no layout of its own.
  disableView_->setFrame(text);
  // The border reaches out from the text by the padding. Its left and right parts were taken off
  // the text above when the border is shown, so the border fills the width the text would have
  // had.
  const auto& pad = textViewBorderPadding_;
  textViewBorderView_->setFrame(
      {text.x - pad.left, text.y - pad.top, text.width + pad.left + pad.right, text.height + pad.top + pad.bottom});
}

// Keeps the space around the text constant: with a default height of 43.5 and a one-line height of
// 30, a text height of 48 gives a bar of 13.5 + 48 = 61.5.
void GTTextInputBar::textViewHeightChanged(GTTextView& textView, double newHeight) {
  // A repeated height changes nothing and is not passed on. The stored value starts at 0, so the
  // first real height gets through.
  if (newHeight == lastCalculatedHeight_) return;
  const double barHeight = defaultHeight_ - oneLineHeight(textView) + newHeight;
  for (const auto& constraint : constraints()) {
    if (constraint->firstAttribute == ui::LayoutAttribute::height && constraint->firstItem.lock().get() == this) {
      // A constraint does not go below the default height, even for a text height under one line.
      constraint->constant = std::max(defaultHeight_, barHeight);
    }
  }
  const ui::Rect bar = frame();
  setFrame({bar.x, bar.y, bar.width, barHeight});
  if (auto observer = keyboardObserver()) observer->updateHeight(barHeight);
  // Called once the bar's frame, its constraints and the observer are up to date, but before the
  // text view gets its new frame.
  if (auto delegate = this->delegate()) delegate->inputBarDidChangeHeight(barHeight);
  // Read after the delegate has run, so a layout pass it caused is taken into account and just the
  // height is replaced.
  const ui::Rect text = textView.frame();
  textView.setFrame({text.x, text.y, text.width, newHeight});
  lastCalculatedHeight_ = newHeight;
}

void GTTextInputBar::textViewDidChange(GTTextView& textView) {
  const auto& label = textView_->placeholderLabel();
  label->setHidden(textView_->placeholder().empty() || !textView_->text().empty());
  // Comes before `updateViews`, whose layout pass reads the expected height.
  textView_->updateExpectedHeight();
  const bool hasText = !textView.text().empty();
  // Acts just when the text turns from empty to not empty or back: the first character shows the
  // right view, the second changes nothing, and deleting the last hides it. A right view that is
  // always shown leaves the flag alone.
  if (hasText != showRightButton_ && !alwaysShowRightButton_) {
    showRightButton_ = hasText;
    updateViews(true);  // slides the right view in or out
  }
  if (auto delegate = this->delegate()) delegate->textViewDidChange(*textView_);
}

bool GTTextInputBar::textViewShouldBeginEditing(GTTextView& textView) {
  auto delegate = this->delegate();
  // The local shared pointer keeps the delegate alive during the call. Without a delegate, editing
  // may begin.
  return delegate ? delegate->textViewShouldBeginEditing(*textView_) : true;
}

bool GTTextInputBar::textViewShouldEndEditing(GTTextView& textView) {
  auto delegate = this->delegate();
  return delegate ? delegate->textViewShouldEndEditing(*textView_) : true;
}

void GTTextInputBar::textViewDidBeginEditing(GTTextView& textView) {
  if (auto delegate = this->delegate()) delegate->textViewDidBeginEditing(*textView_);
}

void GTTextInputBar::textViewDidEndEditing(GTTextView& textView) {
  if (auto delegate = this->delegate()) delegate->textViewDidEndEditing(*textView_);
}

void GTTextInputBar::textViewDidChangeSelection(GTTextView& textView) {
  if (auto delegate = this->delegate()) delegate->textViewDidChangeSelection(*textView_);
}

bool GTTextInputBar::shouldChangeTextIn(GTTextView& textView, ui::TextRange range, const std::string& replacement) {
  auto delegate = this->delegate();
  // Without a delegate every replacement is accepted.
  return delegate ? delegate->shouldChangeTextIn(*textView_, range, replacement) : true;
}

}  // namespace wombat
