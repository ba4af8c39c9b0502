#include "wombat/composer/input_bar.h"

#include "wombat/navigation/colors.h"
#include "wombat/navigation/image_helpers.h"
#include "wombat/platform/rx/time.h"
#include "wombat/platform/ui/application.h"
#include "wombat/screens_core/localized_texts.h"

namespace wombat {

namespace {

std::optional<ui::Image> sendIcon() {
  auto image = libraryImageNamed("paperplane");
  if (image) return image->withRenderingMode(ui::RenderingMode::alwaysTemplate);
  return std::nullopt;
}

}  // namespace

std::shared_ptr<InputBar> InputBar::make(ui::Color messengerTint) {
  auto bar = std::make_shared<InputBar>(Construction{}, messengerTint);
  bar->commonInit();
  bar->configure();
  return bar;
}

InputBar::InputBar(Construction construction, ui::Color messengerTint)
    : GTTextInputBar(construction, ui::Rect{}),
      messengerTint_(messengerTint),
      sendButton_(std::make_shared<ImageButton>(sendIcon(), messengerTint_)) {}

void InputBar::configure() {
  setTintColor(messengerTint_);

  // The backdrop follows the bar's size and hangs below it by the bottom safe area.
  ui::Rect area = frame();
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
  bringSubviewToFront(sendButton_);
  sendButton_->setUserInteractionEnabled(true);
}

rx::Observable<rx::Unit> InputBar::sendAction() {
  if (!sendAction_) sendAction_ = sendButton_->controlEvent(ui::ControlEvents::touchUpInside);
  return *sendAction_;
}

rx::Observable<std::optional<std::string>> InputBar::textChangedAction() {
  using TextStream = rx::Observable<std::optional<std::string>>;
  if (!textChangedAction_) {
    std::weak_ptr<GTTextView> weak = textView();
    textChangedAction_ = TextStream::deferred([weak]() -> TextStream {
      auto view = weak.lock();
      if (!view) return TextStream::empty();
      // The text is taken when the edit is processed and handed on once the edit is over, so two
      // quick edits arrive as two texts.
      return view->editProcessed()
          .compactMap([weak](const rx::Unit&) -> std::optional<std::optional<std::string>> {
            auto alive = weak.lock();
            if (!alive) return std::nullopt;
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

void InputBar::clearText() { setText(""); }

bool InputBar::pressKey(const ui::KeyPress& press) {
  if (press.key != ui::KeyPress::Key::enter || press.shift) return GTTextInputBar::pressKey(press);
  if (sendButton_ && sendButton_->isUserInteractionEnabled() && sendButton_->isEnabled()) {
    sendButton_->sendActions(ui::ControlEvents::touchUpInside);
  }
  return true;
}

}  // namespace wombat
