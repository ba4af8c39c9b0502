#pragma once

#include <memory>
#include <optional>
#include <string>

#include "wombat/platform/ui/label.h"
#include "wombat/platform/ui/text_view.h"

namespace wombat {

class GTTextView;

/// Told of the height a growing text view wants; the owner resizes the view (and itself).
class GTTextViewDelegate : public ui::TextViewDelegate {
 public:
  virtual void textViewHeightChanged(GTTextView& textView, double newHeight) = 0;
};

/// The composer's text field: a multi-line text view with a placeholder that works out, after
/// every content change, the height it wants (`expectedHeight`, capped at `maxNumberOfLines`
/// lines), scrolls only once the text no longer fits under that cap, keeps the caret in view and
/// reports each new height to its delegate. It never resizes itself: the delegate does.
class GTTextView : public ui::TextView {
 public:
  explicit GTTextView(const ui::Rect& frame = {});

  std::shared_ptr<GTTextViewDelegate> textViewDelegate() const { return textViewDelegate_.lock(); }
  /// Also makes `delegate` the text view's own delegate (clearing one clears both).
  virtual void setTextViewDelegate(std::weak_ptr<GTTextViewDelegate> delegate);

  const std::string& placeholder() const { return placeholder_; }
  /// Copies the text into the placeholder label; whether it shows is decided at the next layout
  /// pass or text change.
  virtual void setPlaceholder(const std::string& placeholder);
  ui::Color placeholderColor();
  virtual void setPlaceholderColor(const ui::Color& color);
  /// The label that shows the placeholder, made on first use.
  const std::shared_ptr<ui::Label>& placeholderLabel();

  /// The line cap of `expectedHeight`; 0 or less means no cap.
  double maxNumberOfLines() const { return maxNumberOfLines_; }
  void setMaxNumberOfLines(double lines) { maxNumberOfLines_ = lines; }
  /// The last height worked out by `updateExpectedHeight()`.
  double expectedHeight() const { return expectedHeight_; }
  void setExpectedHeight(double height) { expectedHeight_ = height; }
  /// The height of one line: the rounded-up line height (20 without a font) plus the insets.
  double minimumHeight() const;

  /// Works out the wanted height, switches scrolling on exactly when the text reached the cap,
  /// tells the delegate (every call, also when nothing changed) and brings the caret into view.
  virtual void updateExpectedHeight();
  /// The height the text needs in the current width, insets included; a text taller than the
  /// line cap is laid out only until it passes the cap, and reports at least the cap.
  virtual double measureTextHeight() const;
  /// Scrolls the caret into view once the current layout pass is over.
  virtual void scrollToCaret();

  void setFont(std::optional<ui::Font> font) override;
  void setTextAlignment(ui::TextAlignment alignment) override;
  void setContentSize(ui::Size size) override;
  void layoutSubviews() override;

 private:
  /// The font's line height, or 20 without a font.
  double lineHeight() const;
  /// The height of `maxNumberOfLines` lines with the insets (no cap: the largest double).
  double capHeight() const;

  std::weak_ptr<GTTextViewDelegate> textViewDelegate_;
  std::string placeholder_;
  std::shared_ptr<ui::Label> placeholderLabel_;
  double maxNumberOfLines_ = 0;
  double expectedHeight_ = 0;
};

/// The default line cap of the composer's text: 8 on a tablet, 4 on a phone whose screen is
/// under 568 points high, otherwise 6.
double defaultNumberOfLines();

}  // namespace wombat
