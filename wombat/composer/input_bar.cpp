/*
 * Builds the chat composer and holds each edit to the message limit. An edit passes through
 * shouldChangeTextIn, which asks fitMessageLength how much fits, then either lets the base class
 * decide or inserts the fitting start itself and shows the length note. layoutSubviews places that
 * note whenever it is visible. Taps on the send button and the Enter key end in the same control
 * event, so a subscriber of sendAction sees no difference between them.
 */
#include "wombat/composer/input_bar.h"

#include <algorithm>
#include <cmath>

#include "wombat/composer/message_length.h"
#include "wombat/navigation/colors.h"
#include "wombat/navigation/image_helpers.h"
#include "wombat/platform/rx/time.h"
#include "wombat/platform/ui/application.h"
#include "wombat/platform/ui/text_metrics.h"
#include "wombat/screens_core/localized_texts.h"

namespace wombat {

namespace {

// Template rendering lets the tint decide the icon's colour, which setSendEnabled relies on.
// Without the image the button is built with no icon image.
std::optional<ui::Image> sendIcon() {
  auto image = libraryImageNamed("paperplane");
  if (image) return image->withRenderingMode(ui::RenderingMode::alwaysTemplate);
  return std::nullopt;
}

}  // namespace

// Set-up runs after construction because a virtual call made from a base constructor would not
// reach InputBar's overrides. configure() dereferences textView(), so that must exist by then.
std::shared_ptr<InputBar> InputBar::make(ui::Color messengerTint) {
  auto bar = std::make_shared<InputBar>(Construction{}, messengerTint);
  bar->commonInit();
  bar->configure();
  return bar;
}

// sendButton_ is initialised from messengerTint_, so messengerTint_ must stay declared before it
// in the class.
InputBar::InputBar(Construction construction, ui::Color messengerTint)
    : GTTextInputBar(construction, ui::Rect{}),
      messengerTint_(messengerTint),
      sendButton_(std::make_shared<ImageButton>(sendIcon(), messengerTint_)) {}

void InputBar::configure() {
  // setSendEnabled reads this tint back through tintColor() when it restores the enabled colour.
  setTintColor(messengerTint_);

  // The backdrop follows the bar's size and hangs below it by the bottom safe area.
  ui::Rect area = frame();
  // The safe area is read once, here; the flexible width and height then keep the difference. With
  // 34 at the bottom, a bar grown to 61.5 has a backdrop 95.5 high.
  area.height += ui::Application::shared().safeArea().bottom;
  backdrop_ = std::make_shared<ui::BlurView>(std::nullopt, area);
  backdrop_->setColorTint(ui::Color::white());
  backdrop_->setColorTintAlpha(0.9);
  backdrop_->setBlurRadius(20);
  backdrop_->setAutoresizingMask({ui::AutoresizingMask::flexibleWidth | ui::AutoresizingMask::flexibleHeight});
  insertSubview(backdrop_, 0);

  sendButton_->setIconSize(20);
  sendButton_->setAccessibilityLabel(localizedSendButtonName());
  setRightView(sendButton_);
  setAlwaysShowRightButton(true);
  setHorizontalSpacing(0);
  setHorizontalPadding(0);
  textView()->setPlaceholder(localizedWriteMessageText());
  textView()->setAccessibilityLabel(localizedMessageFieldName());
  textView()->setPlaceholderColor(colors::inputPlaceholder());
  setBackgroundColor(ui::Color::clear());
  textView()->setBackgroundColor(ui::Color::clear());
  sendButton_->setUserInteractionEnabled(true);

  lengthNote_ = std::make_shared<ui::Label>();
  lengthNote_->setText(localizedMessageTooLongText());
  // layoutSubviews measures the note with this same font and size; change both together or the
  // text will not match its frame.
  lengthNote_->setFont(ui::Font::systemFont(13));
  lengthNote_->setTextColor(ui::Color::rgb255(192, 40, 40));
  lengthNote_->setBackgroundColor(ui::Color::white(1, 0.95));
  lengthNote_->setNumberOfLines(0);
  lengthNote_->setTextAlignment(ui::TextAlignment::center);
  lengthNote_->setUserInteractionEnabled(false);
  lengthNote_->setHidden(true);
  addSubview(lengthNote_);
  // The send button stays in front; the note lies above the bar and covers nothing of it.
  bringSubviewToFront(sendButton_);
}

// With 9,998 characters held, pasting "abc" at the end leaves room for 2: "ab" is inserted here
// and false refuses the original edit. The nested replace comes back through this method with a
// text that fits whole, so the recursion stops there.
bool InputBar::shouldChangeTextIn(GTTextView& textView, ui::TextRange range, const std::string& replacement) {
  const FittedEdit fitted = fitMessageLength(textView.text(), range, replacement);
  if (fitted.whole) {
    lengthNote_->setHidden(true);
    return GTTextInputBar::shouldChangeTextIn(textView, range, replacement);
  }
  // The part that fits goes in as its own edit (asked and told as any other); the rest is refused.
  if (fitted.acceptedBytes > 0) textView.replace(range, replacement.substr(0, fitted.acceptedBytes));
  // The note is set only after the replace above, since that accepted edit hides it on its way
  // through.
  lengthNote_->setText(fitted.characterTooLong ? localizedCharacterTooLongText() : localizedMessageTooLongText());
  lengthNote_->setHidden(false);
  // Hidden notes are skipped by layoutSubviews, so the frame may be missing or sized for the other
  // text.
  setNeedsLayout();
  return false;
}

void InputBar::layoutSubviews() {
  GTTextInputBar::layoutSubviews();
  if (!lengthNote_ || lengthNote_->isHidden()) return;  // also while `configure` builds the bar
  // Just above the bar, over the page: the bar itself is full with the text.
  constexpr double margin = 8;
  // A bar 375 wide gives a note 359 wide whose text is measured at 343. The lower bound keeps the
  // width from going negative before the bar has a size.
  const double width = std::max(0.0, frame().width - 2 * margin);
  const auto metrics = ui::TextMetrics::current();
  const double textHeight =
      metrics->boundingRect(lengthNote_->text().value_or(""), ui::Font::systemFont(13), width - 2 * margin).height;
  // A text height of 15.5 becomes 16 + 8 = 24, and the note's top is then at -28, leaving a gap of
  // 4 above the bar.
  const double height = std::ceil(textHeight) + 2 * 4;
  lengthNote_->setFrame({margin, -height - 4, width, height});
}

rx::Observable<rx::Unit> InputBar::sendAction() {
  if (!sendAction_) sendAction_ = sendButton_->controlEvent(ui::ControlEvents::touchUpInside);
  return *sendAction_;
}

rx::Observable<std::optional<std::string>> InputBar::textChangedAction() {
  using TextStream = rx::Observable<std::optional<std::string>>;
  if (!textChangedAction_) {
    std::weak_ptr<GTTextView> weak = textView();
    // Deferring makes each subscription start with the text of that moment, although the stream
    // itself is cached. The weak pointer keeps the stream from holding the text view alive; a view
    // already gone gives an empty stream.
    textChangedAction_ = TextStream::deferred([weak]() -> TextStream {
      auto view = weak.lock();
      if (!view) return TextStream::empty();
      // The text is taken when the edit is processed and handed on once the edit is over, so two
      // quick edits arrive as two texts.
      return view->editProcessed()
          .compactMap([weak](const rx::Unit&) -> std::optional<std::optional<std::string>> {
            auto alive = weak.lock();
            if (!alive) return std::nullopt;
            // The inner optional is the value and the outer one tells compactMap whether to keep
            // it, so an empty text still gets through.
            return std::optional<std::string>(alive->text());
          })
          .observeOnMainAsync()
          .filter([weak](const std::optional<std::string>&) { return !weak.expired(); })
          .startWith(std::optional<std::string>(view->text()));
    });
  }
  return *textChangedAction_;
}

void InputBar::setSendEnabled(bool enabled) {
  sendButton_->icon()->setTintColor(enabled ? tintColor() : colors::sendDisabledTint());
  sendButton_->setUserInteractionEnabled(enabled);
}

void InputBar::clearText() {
  setText("");
  // Hidden here directly, so that clearing does not depend on setText passing through
  // shouldChangeTextIn.
  lengthNote_->setHidden(true);
}

bool InputBar::pressKey(const ui::KeyPress& press) {
  if (press.key != ui::KeyPress::Key::enter || press.shift) return GTTextInputBar::pressKey(press);
  // The event is sent from code rather than by a touch, so the state that setSendEnabled switches
  // has to be checked by hand.
  if (sendButton_ && sendButton_->isUserInteractionEnabled() && sendButton_->isEnabled()) {
    sendButton_->sendActions(ui::ControlEvents::touchUpInside);
  }
  // Reported as handled even when nothing was sent, so a plain Enter never reaches the base class.
  return true;
}

}  // namespace wombat
