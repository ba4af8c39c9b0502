#pragma once

#include <memory>
#include <string>

#include "wombat/composer/gt_keyboard_observing_view.h"
#include "wombat/composer/gt_text_view.h"
#include "wombat/navigation/image_button.h"
#include "wombat/platform/ui/view.h"

namespace wombat {

/// Told of a growing text input bar's editing and of its height; every call is optional
/// (questions answer yes when not overridden).
class GTTextInputBarDelegate {
 public:
  virtual ~GTTextInputBarDelegate() = default;
  virtual bool textViewShouldBeginEditing(GTTextView& textView) { return true; }
  virtual bool textViewShouldEndEditing(GTTextView& textView) { return true; }
  virtual void textViewDidBeginEditing(GTTextView& textView) {}
  virtual void textViewDidEndEditing(GTTextView& textView) {}
  virtual void textViewDidChange(GTTextView& textView) {}
  virtual void textViewDidChangeSelection(GTTextView& textView) {}
  virtual bool shouldChangeTextIn(GTTextView& textView, ui::TextRange range, const std::string& replacement) {
    return true;
  }
  virtual void inputBarDidChangeHeight(double height) {}
};

/// The strip at the bottom of a chat screen: an optional left view, a growing text view, an
/// optional right view (which can slide in with the first character and out with the last), an
/// optional rounded border behind the text, and a hidden "sending blocked" overlay with a help
/// button. Every height the text view reports becomes the bar's height (frame and height
/// constraints) and goes on to the delegate. Make one with `make`.
class GTTextInputBar : public ui::View {
 protected:
  /// Only `make` (and subclasses' own `make`) build bars: wiring the text view needs the bar's
  /// shared pointer.
  struct Construction {
    explicit Construction() = default;
  };

 public:
  /// A bar with `frame`, fully wired.
  static std::shared_ptr<GTTextInputBar> make(const ui::Rect& frame = {});
  GTTextInputBar(Construction, const ui::Rect& frame);
  ~GTTextInputBar() override;

  std::shared_ptr<GTTextInputBarDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<GTTextInputBarDelegate> delegate) { delegate_ = std::move(delegate); }
  /// A keyboard observing view whose height constraints follow the bar's height.
  std::shared_ptr<GTKeyboardObservingView> keyboardObserver() const { return keyboardObserver_.lock(); }
  void setKeyboardObserver(std::weak_ptr<GTKeyboardObservingView> observer) { keyboardObserver_ = std::move(observer); }

  bool showTextViewBorder() const { return showTextViewBorder_; }
  void setShowTextViewBorder(bool show);
  ui::EdgeInsets textViewBorderPadding() const { return textViewBorderPadding_; }
  void setTextViewBorderPadding(const ui::EdgeInsets& padding) { textViewBorderPadding_ = padding; }
  double textViewCornerRadius() const { return textViewCornerRadius_; }
  void setTextViewCornerRadius(double radius);
  double textViewBorderWidth() const { return textViewBorderWidth_; }
  void setTextViewBorderWidth(double width);
  ui::Color textViewBorderColor() const { return textViewBorderColor_; }
  void setTextViewBorderColor(const ui::Color& color);
  ui::Color textViewBackgroundColor() const { return textViewBackgroundColor_; }
  void setTextViewBackgroundColor(const ui::Color& color);
  /// The bar's one-line height.
  double defaultHeight() const { return defaultHeight_; }
  void setDefaultHeight(double height) { defaultHeight_ = height; }
  bool alwaysShowRightButton() const { return alwaysShowRightButton_; }
  void setAlwaysShowRightButton(bool show) { alwaysShowRightButton_ = show; }
  double horizontalPadding() const { return horizontalPadding_; }
  void setHorizontalPadding(double padding) { horizontalPadding_ = padding; }
  double horizontalSpacing() const { return horizontalSpacing_; }
  void setHorizontalSpacing(double spacing) { horizontalSpacing_ = spacing; }

  const std::shared_ptr<ui::View>& leftView() const { return leftView_; }
  /// Replaces the left view; it is placed at the next layout pass.
  virtual void setLeftView(std::shared_ptr<ui::View> view);
  const std::shared_ptr<ui::View>& rightView() const { return rightView_; }
  /// Replaces the right view and, when there is one, lays the bar out at once.
  virtual void setRightView(std::shared_ptr<ui::View> view);

  /// The text view's text.
  const std::string& text() const;
  /// Sets the text view's text and runs the same handling as typing.
  virtual void setText(const std::string& text);

  const std::shared_ptr<GTTextView>& textView() const { return textView_; }
  const std::shared_ptr<ImageButton>& helpButton() const { return helpButton_; }
  /// The overlay that says sending is blocked; hidden unless the bar's owner shows it.
  const std::shared_ptr<ui::View>& disableView() const { return disableView_; }

  /// Lays the bar out now, in a 0.2 s animation when `animated`.
  virtual void updateViews(bool animated);

  // The text view's events, which the bar handles and forwards to its delegate.
  virtual void textViewHeightChanged(GTTextView& textView, double newHeight);
  virtual void textViewDidChange(GTTextView& textView);
  virtual bool textViewShouldBeginEditing(GTTextView& textView);
  virtual bool textViewShouldEndEditing(GTTextView& textView);
  virtual void textViewDidBeginEditing(GTTextView& textView);
  virtual void textViewDidEndEditing(GTTextView& textView);
  virtual void textViewDidChangeSelection(GTTextView& textView);
  virtual bool shouldChangeTextIn(GTTextView& textView, ui::TextRange range, const std::string& replacement);

  void layoutSubviews() override;
  ui::Size intrinsicContentSize() const override { return {ui::noIntrinsicMetric, defaultHeight_}; }

 protected:
  /// Adds the border, the text view and the overlay, and makes the bar the text view's delegate.
  virtual void commonInit();
  virtual std::shared_ptr<ui::View> createBorderView();

 private:
  class TextViewEvents;

  /// The one-line height of `textView`: its rounded-up line height (20 without a font) and insets.
  static double oneLineHeight(const GTTextView& textView);

  std::weak_ptr<GTTextInputBarDelegate> delegate_;
  std::weak_ptr<GTKeyboardObservingView> keyboardObserver_;
  bool showTextViewBorder_ = false;
  ui::EdgeInsets textViewBorderPadding_;
  double textViewCornerRadius_ = 4;
  double textViewBorderWidth_ = 1;
  ui::Color textViewBorderColor_ = ui::Color::white(0.9);
  ui::Color textViewBackgroundColor_ = ui::Color::white();
  double defaultHeight_ = 43.5;
  bool alwaysShowRightButton_ = false;
  double horizontalPadding_ = 15;
  double horizontalSpacing_ = 5;
  std::shared_ptr<ui::View> leftView_;
  std::shared_ptr<ui::View> rightView_;
  std::shared_ptr<GTTextView> textView_;
  std::shared_ptr<ImageButton> helpButton_;
  std::shared_ptr<ui::View> disableView_;
  std::shared_ptr<ui::Label> disableLabel_;
  bool showRightButton_ = false;
  std::shared_ptr<ui::View> textViewBorderView_;
  double lastCalculatedHeight_ = 0;
  std::shared_ptr<TextViewEvents> textViewEvents_;
};

}  // namespace wombat
