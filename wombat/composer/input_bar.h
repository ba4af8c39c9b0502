#pragma once

#include <memory>
#include <optional>
#include <string>

#include "wombat/composer/gt_text_input_bar.h"
#include "wombat/navigation/image_button.h"
#include "wombat/platform/rx/observable.h"
#include "wombat/platform/rx/unit.h"
#include "wombat/platform/ui/blur_view.h"

namespace wombat {

/// The message composer as its presenter drives it.
class InputBarProtocol {
 public:
  virtual ~InputBarProtocol() = default;
  /// One value per tap on the send button.
  virtual rx::Observable<rx::Unit> sendAction() = 0;
  /// The text: the current one on subscription, then the text after every edit, delivered on the
  /// main queue once the edit is over.
  virtual rx::Observable<std::optional<std::string>> textChangedAction() = 0;
  /// Tints the send icon with the bar's tint and lets it take taps, or greys it out and lets taps
  /// pass it by.
  virtual void setSendEnabled(bool enabled) = 0;
  /// Empties the text, as deleting it would: the placeholder returns and the bar shrinks.
  virtual void clearText() = 0;
};

/// The native composer under the chat page: a full-width growing input bar over a white frosted
/// backdrop (reaching down over the bottom safe area), with the localised placeholder and a send
/// button in the messenger's colour that always shows. It takes at most `kMaxMessageCharacters`
/// characters: of an edit that would go past them it takes the part that fits and shows a note
/// above the bar until the next edit that fits. Make one with `make`.
class InputBar : public GTTextInputBar, public InputBarProtocol {
 public:
  /// A composer in `messengerTint`, the messenger colour of its chat.
  static std::shared_ptr<InputBar> make(ui::Color messengerTint);
  InputBar(Construction, ui::Color messengerTint);

  const std::shared_ptr<ImageButton>& sendButton() const { return sendButton_; }
  /// The backdrop behind the bar.
  const std::shared_ptr<ui::BlurView>& backdrop() const { return backdrop_; }
  /// The note that says an edit went past the message's length; hidden until one does.
  const std::shared_ptr<ui::Label>& lengthNote() const { return lengthNote_; }

  rx::Observable<rx::Unit> sendAction() override;
  rx::Observable<std::optional<std::string>> textChangedAction() override;
  void setSendEnabled(bool enabled) override;
  void clearText() override;
  /// Return without Shift sends, as the send button does (nothing while it cannot send).
  bool pressKey(const ui::KeyPress& press) override;

  bool shouldChangeTextIn(GTTextView& textView, ui::TextRange range, const std::string& replacement) override;
  void layoutSubviews() override;

 private:
  void configure();

  ui::Color messengerTint_;
  std::shared_ptr<ImageButton> sendButton_;
  std::shared_ptr<ui::BlurView> backdrop_;
  std::shared_ptr<ui::Label> lengthNote_;
  std::optional<rx::Observable<rx::Unit>> sendAction_;
  std::optional<rx::Observable<std::optional<std::string>>> textChangedAction_;
};

}  // namespace wombat
