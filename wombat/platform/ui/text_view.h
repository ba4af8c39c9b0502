#pragma once

#include <memory>
#include <optional>
#include <string>

#include "wombat/platform/rx/cell.h"
#include "wombat/platform/rx/unit.h"
#include "wombat/platform/ui/label.h"
#include "wombat/platform/ui/scroll_view.h"
#include "wombat/platform/ui/text_block_layout.h"

namespace wombat::ui {

class TextView;

/// A range of the text in bytes of its UTF-8 form.
struct TextRange {
  std::size_t location = 0;
  std::size_t length = 0;
  std::size_t end() const { return location + length; }
  friend bool operator==(const TextRange&, const TextRange&) = default;
};

/// Told of a text view's editing; every callback is optional (questions answer yes by default).
class TextViewDelegate : public ScrollViewDelegate {
 public:
  virtual bool textViewShouldBeginEditing(TextView&) { return true; }
  virtual bool textViewShouldEndEditing(TextView&) { return true; }
  virtual void textViewDidBeginEditing(TextView&) {}
  virtual void textViewDidEndEditing(TextView&) {}
  virtual void textViewDidChange(TextView&) {}
  virtual void textViewDidChangeSelection(TextView&) {}
  virtual bool shouldChangeTextIn(TextView&, TextRange range, const std::string& replacement) { return true; }
};

/// An editable, scrolling multi-line text. Typing (`insertText`, `deleteBackward`, `replace`) asks the
/// delegate first, then changes the text, signals `editProcessed`, recomputes the content size through
/// the overridable `setContentSize`, and tells the delegate of the selection and the change. Setting
/// `text` in code skips the question and the did-change call. The text is laid out in blocks
/// (`TextBlockLayout`): an edit costs the blocks it touches, and a long text is laid out only near
/// the top, around the caret and where it is drawn.
class TextView : public ScrollView {
 public:
  explicit TextView(const Rect& frame = {});

  const std::string& text() const { return text_; }
  void setText(const std::string& text);
  /// The font; none until one is set (measurements then count no text height).
  const std::optional<Font>& font() const { return font_; }
  virtual void setFont(std::optional<Font> font);
  const std::optional<Color>& textColor() const { return textColor_; }
  void setTextColor(std::optional<Color> color) {
    textColor_ = color;
    setNeedsDisplay();
  }
  TextAlignment textAlignment() const { return textAlignment_; }
  virtual void setTextAlignment(TextAlignment alignment);
  EdgeInsets textContainerInset() const { return textContainerInset_; }
  void setTextContainerInset(const EdgeInsets& inset);
  double lineFragmentPadding() const { return lineFragmentPadding_; }
  void setLineFragmentPadding(double padding);
  bool isEditable() const { return editable_; }
  void setEditable(bool v) { editable_ = v; }
  bool isSelectable() const { return selectable_; }
  void setSelectable(bool v) { selectable_ = v; }

  /// The selection; none while the view is neither editing nor has a selection.
  const std::optional<TextRange>& selectedRange() const { return selectedRange_; }
  void setSelectedRange(std::optional<TextRange> range);
  /// The caret's rectangle at byte `position`, in the view's content coordinates.
  Rect caretRect(std::size_t position) const;
  /// The height the text takes in the view's width with its font (0 without a font), laid out
  /// from the top only until it reaches `limit`.
  double textHeightUpTo(double limit) const;
  /// The text's blocks that meet `rect` (in content coordinates), placed below the top inset.
  std::vector<TextBlockLayout::Placed> textBlocksIn(const Rect& rect) const;

  std::shared_ptr<TextViewDelegate> delegate() const { return textDelegate_.lock(); }
  /// Also makes it the scroll delegate.
  void setDelegate(std::weak_ptr<TextViewDelegate> delegate);

  // Typing, as the keyboard would do it.
  /// Replaces the selection (or inserts at the caret; at the end without a selection).
  bool insertText(const std::string& text);
  /// Deletes the selection, or the character before the caret.
  bool deleteBackward();
  /// Replaces `range` with `text` as typing does; false when the delegate refused.
  bool replace(TextRange range, const std::string& text);
  /// Fires after each edit has been laid out, before the content size is recomputed.
  rx::Observable<rx::Unit> editProcessed() const { return editProcessed_.asObservable(); }

  bool canBecomeFirstResponder() const override { return editable_ || selectable_; }
  bool becomeFirstResponder() override;
  bool resignFirstResponder() override;

  /// The size the content takes: the bounds width, and the text height plus the insets (one line at
  /// least). Past the first `kMeasuredContentBytes` the height of a text not yet laid out is estimated.
  Size measuredContentSize() const;
  static constexpr std::size_t kMeasuredContentBytes = 64 * 1024;

 protected:
  void boundsSizeDidChange(Size oldSize) override;
  /// Sets the content size again when the measured one differs (laying out the caret's part of a
  /// long text replaces estimates with measured heights).
  void updateContentSize();

 private:
  void textDidChangeInternally(bool fromTyping);
  /// The block layout, in the view's current font, width and text metrics.
  TextBlockLayout& layout() const;

  std::string text_;
  std::optional<Font> font_;
  std::optional<Color> textColor_;
  TextAlignment textAlignment_ = TextAlignment::natural;
  EdgeInsets textContainerInset_{8, 0, 8, 0};
  double lineFragmentPadding_ = 5;
  bool editable_ = true;
  bool selectable_ = true;
  std::optional<TextRange> selectedRange_;
  std::weak_ptr<TextViewDelegate> textDelegate_;
  rx::EventStream<rx::Unit> editProcessed_;
  // A cache of measurements, filled by the const questions about the text's geometry.
  mutable TextBlockLayout layout_;
};

}  // namespace wombat::ui
