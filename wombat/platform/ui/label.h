#pragma once

#include <optional>
#include <string>
#include <vector>

#include "wombat/platform/ui/attributed_string.h"
#include "wombat/platform/ui/font.h"
#include "wombat/platform/ui/text_metrics.h"
#include "wombat/platform/ui/view.h"

namespace wombat::ui {

/// Horizontal alignment of text.
enum class TextAlignment { natural, left, center, right, justified };

/// A view that shows a read-only text: plain or attributed, in a font and colour, on one line or many,
/// measured through the process text metrics.
class Label : public View {
 public:
  explicit Label(const Rect& frame = {});

  /// The plain text; setting it replaces the attributed text with an unstyled one.
  const std::optional<std::string>& text() const { return text_; }
  void setText(std::optional<std::string> text);
  /// The attributed text; setting it also sets `text` to its string.
  const std::optional<AttributedString>& attributedText() const { return attributedText_; }
  void setAttributedText(std::optional<AttributedString> text);
  const Font& font() const { return font_; }
  void setFont(const Font& font);
  const Color& textColor() const { return textColor_; }
  void setTextColor(const Color& color);
  TextAlignment textAlignment() const { return textAlignment_; }
  void setTextAlignment(TextAlignment alignment);
  /// Lines at most; 0 means as many as the text needs.
  int numberOfLines() const { return numberOfLines_; }
  void setNumberOfLines(int lines);
  LineBreakMode lineBreakMode() const { return lineBreakMode_; }
  void setLineBreakMode(LineBreakMode mode);
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled);
  /// The width at which multi-line text wraps for the intrinsic size; 0 uses the bounds.
  double preferredMaxLayoutWidth() const { return preferredMaxLayoutWidth_; }
  void setPreferredMaxLayoutWidth(double width);

  /// The text's size for a width of `size.width` (the line cap applied), rounded up to whole points.
  Size sizeThatFits(Size size) const override;
  Size intrinsicContentSize() const override;
  /// The laid-out lines of the text in the current bounds, with the label's line cap and break mode.
  std::vector<LineFragment> lineFragments() const;
  /// The rectangle the text is drawn in for `bounds` and `lines`: vertically centred, as a label draws.
  virtual Rect textRect(const Rect& bounds, int lines) const;
  /// Draws the text into `rect`; the renderer does the drawing, so this only records the rectangle.
  virtual void drawText(const Rect& rect) { lastTextRect_ = rect; }
  void draw(const Rect& rect) override { drawText(rect); }
  /// The rectangle of the last `drawText` call (for tests).
  const std::optional<Rect>& lastTextRect() const { return lastTextRect_; }

 private:
  std::string measuredText() const;
  void textDidChange();

  std::optional<std::string> text_;
  std::optional<AttributedString> attributedText_;
  Font font_ = Font::systemFont(17);
  Color textColor_ = Color::black();
  TextAlignment textAlignment_ = TextAlignment::natural;
  int numberOfLines_ = 1;
  LineBreakMode lineBreakMode_ = LineBreakMode::byTruncatingTail;
  bool enabled_ = true;
  double preferredMaxLayoutWidth_ = 0;
  std::optional<Rect> lastTextRect_;
};

}  // namespace wombat::ui
