#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace wombat::ui {
class TextView;
}

namespace wombat::desktop {

/// An editing key of a desktop keyboard, after the toolkit's key codes were read.
enum class EditKey { backspace, delete_, left, right, home, end, up, down, selectAll, copy, cut, paste, newline };

/// The system clipboard as far as editing needs it; the paste arrives later (clipboards answer
/// asynchronously), so it takes a callback.
class ClipboardAccess {
 public:
  virtual ~ClipboardAccess() = default;
  virtual void setText(const std::string& text) = 0;
  virtual void requestText(std::function<void(std::optional<std::string>)> done) = 0;
};

/// Keyboard editing of the focused text view: caret moves by character (whole UTF-8 sequences)
/// and to the line's ends, selection with Shift (from an anchor the editor keeps), deletion,
/// select-all and the clipboard. All typing goes through the text view's own calls
/// (`insertText`, `deleteBackward`, `replace`), so its delegate is asked as for any typing.
class TextEditing {
 public:
  /// Applies `key` to `view`; `extend` grows the selection (Shift held). False when the key did
  /// nothing to it (a caller may pass it on).
  bool apply(ui::TextView& view, EditKey key, bool extend, ClipboardAccess* clipboard);
  /// Types `text` (a key's character or an input method's commit) at the caret.
  bool type(ui::TextView& view, const std::string& text);

 private:
  std::size_t caretOf(const ui::TextView& view) const;
  void moveCaret(ui::TextView& view, std::size_t to, bool extend);

  // The fixed end of a Shift selection, for the view it was made in.
  bool anchoredIn(const ui::TextView& view) const;
  std::weak_ptr<const ui::TextView> anchorView_;
  std::size_t anchor_ = 0;
};

/// The byte position of the character boundary before and after `position` in `text`.
std::size_t previousBoundary(const std::string& text, std::size_t position);
std::size_t nextBoundary(const std::string& text, std::size_t position);

}  // namespace wombat::desktop
