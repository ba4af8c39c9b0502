/*
 * Turns editing keys into caret moves, selections and edits of a text view. Positions are byte
 * offsets into UTF-8 text and are kept on character boundaries by `previousBoundary` and
 * `nextBoundary`. For a caret key, `apply` gets the caret from `caretOf`, works out the target and
 * passes it to `moveCaret`, which sets the selection. The view holds the selection; the editor
 * keeps only the anchor and a weak reference to the view it belongs to. Edits drop that reference
 * before they change the text, since the old offset may no longer fit.
 */
#include "wombat/platform/desktop/text_editing.h"

#include <algorithm>
#include <memory>

#include "wombat/platform/text/utf8.h"
#include "wombat/platform/ui/text_view.h"

namespace wombat::desktop {

// In \"aé\" the é takes bytes 1 and 2. From position 3 the search starts at byte 2, a continuation
// byte, and ends at 1.
std::size_t previousBoundary(const std::string& text, std::size_t position) {
  position = std::min(position, text.size());
  if (position == 0) return 0;
  std::size_t i = position - 1;
  // Step back over continuation bytes to the sequence's first byte.
  while (i > 0 && wombat::text::isUtf8ContinuationByte(text[i])) --i;
  return i;
}

std::size_t nextBoundary(const std::string& text, std::size_t position) {
  if (position >= text.size()) return text.size();
  const std::size_t length = text::utf8SequenceLength(text, position);
  // Advances by at least one byte, because loops such as the column count would otherwise never
  // end. The upper limit keeps a cut-off sequence at the end of the text within it.
  return std::min(text.size(), position + std::max<std::size_t>(length, 1));
}

namespace {

std::size_t lineStart(const std::string& text, std::size_t position) {
  if (position == 0) return 0;
  // The search starts one byte before the caret, so a newline right at the caret still ends this
  // line. In \"ab\\ncd\", position 2 gives 0 and position 3 gives 3.
  const auto found = text.rfind('\n', position - 1);
  return found == std::string::npos ? 0 : found + 1;
}

std::size_t lineEnd(const std::string& text, std::size_t position) {
  const auto found = text.find('\n', position);
  return found == std::string::npos ? text.size() : found;
}

// The same column (in characters) of the line above or below, or the text's end.
std::size_t verticalMove(const std::string& text, std::size_t position, bool down) {
  const std::size_t start = lineStart(text, position);
  std::size_t column = 0;
  for (std::size_t i = start; i < position; i = nextBoundary(text, i)) ++column;
  std::size_t target;
  if (down) {
    const std::size_t end = lineEnd(text, position);
    if (end == text.size()) return text.size();
    target = end + 1;
  } else {
    if (start == 0) return 0;
    // `start - 1` is the newline that ends the line above, so its line start is the start of that
    // line.
    target = lineStart(text, start - 1);
  }
  const std::size_t targetEnd = lineEnd(text, target);
  // A shorter line stops the caret at its end. In \"abc\\nde\", down from 3 has column 3, starts
  // at 4 and stops at 6 with one column left over. That column is not remembered for the next
  // move.
  while (column > 0 && target < targetEnd) {
    target = nextBoundary(text, target);
    --column;
  }
  return target;
}

}  // namespace

// Once the anchored view is gone the lock gives null, which matches no view.
bool TextEditing::anchoredIn(const ui::TextView& view) const { return anchorView_.lock().get() == &view; }

// With bytes 2 to 5 selected, an anchor at 2 puts the caret at 5, and an anchor at 5 puts it at 2.
// Without a selected range the caret counts as being at the text's end.
std::size_t TextEditing::caretOf(const ui::TextView& view) const {
  const auto& range = view.selectedRange();
  if (!range) return view.text().size();
  // The moving end of a Shift selection is the end away from the anchor.
  if (anchoredIn(view) && range->length > 0 && range->location == anchor_) return range->end();
  return range->location;
}

void TextEditing::moveCaret(ui::TextView& view, std::size_t to, bool extend) {
  to = std::min(to, view.text().size());
  if (!extend) {
    anchorView_ = std::static_pointer_cast<const ui::TextView>(view.sharedView());
    anchor_ = to;
    view.setSelectedRange(ui::TextRange{to, 0});
    return;
  }
  // The first Shift move in a view fixes the anchor at the start of the current selection. Later
  // ones keep it, so the selection can shrink and grow again.
  if (!anchoredIn(view)) {
    anchorView_ = std::static_pointer_cast<const ui::TextView>(view.sharedView());
    const auto& range = view.selectedRange();
    anchor_ = range ? range->location : view.text().size();
  }
  // The target may lie on either side of the anchor: anchor 5 and target 2 select location 2 with
  // length 3.
  const std::size_t from = std::min(anchor_, to);
  view.setSelectedRange(ui::TextRange{from, std::max(anchor_, to) - from});
}

bool TextEditing::type(ui::TextView& view, const std::string& text) {
  if (!view.isEditable() || text.empty()) return false;
  anchorView_.reset();
  return view.insertText(text);
}

bool TextEditing::apply(ui::TextView& view, EditKey key, bool extend, ClipboardAccess* clipboard) {
  const std::string& text = view.text();
  const auto range = view.selectedRange().value_or(ui::TextRange{text.size(), 0});
  const std::size_t caret = caretOf(view);
  switch (key) {
    case EditKey::backspace:
      // An empty selection at the very start has nothing before it to delete, so the key is left
      // to the caller.
      if (!view.isEditable() || (range.length == 0 && range.location == 0)) return false;
      anchorView_.reset();
      return view.deleteBackward();
    case EditKey::delete_: {
      if (!view.isEditable()) return false;
      anchorView_.reset();
      if (range.length > 0) return view.replace(range, "");
      if (range.location >= text.size()) return false;
      // Without a selection one whole character goes, for instance both bytes of an é.
      const std::size_t next = nextBoundary(text, range.location);
      return view.replace(ui::TextRange{range.location, next - range.location}, "");
    }
    case EditKey::left:
      // Without Shift, a selection collapses to its start.
      moveCaret(view, !extend && range.length > 0 ? range.location : previousBoundary(text, caret), extend);
      return true;
    case EditKey::right:
      // Without Shift, a selection collapses to its end, the mirror of the left key.
      moveCaret(view, !extend && range.length > 0 ? range.end() : nextBoundary(text, caret), extend);
      return true;
    case EditKey::home:
      moveCaret(view, lineStart(text, caret), extend);
      return true;
    case EditKey::end:
      moveCaret(view, lineEnd(text, caret), extend);
      return true;
    case EditKey::up:
    case EditKey::down:
      moveCaret(view, verticalMove(text, caret, key == EditKey::down), extend);
      return true;
    case EditKey::selectAll:
      anchorView_ = std::static_pointer_cast<const ui::TextView>(view.sharedView());
      // Anchoring at 0 puts the caret at the text's end, so a following Shift+Left shortens the
      // selection from there.
      anchor_ = 0;
      view.setSelectedRange(ui::TextRange{0, text.size()});
      return true;
    case EditKey::copy:
    case EditKey::cut:
      if (range.length == 0 || !clipboard) return false;
      clipboard->setText(text.substr(range.location, range.length));
      // In a view that cannot be edited, a cut only copies and still counts as handled.
      if (key == EditKey::cut && view.isEditable()) {
        anchorView_.reset();
        view.replace(range, "");
      }
      return true;
    case EditKey::paste: {
      if (!view.isEditable() || !clipboard) return false;
      anchorView_.reset();
      // The editor may be gone when the clipboard answers: the paste holds only the view, weakly.
      std::weak_ptr<ui::View> weak = view.sharedView();
      clipboard->requestText([weak](std::optional<std::string> pasted) {
        auto alive = std::dynamic_pointer_cast<ui::TextView>(weak.lock());
        // The view may have become read-only while the clipboard was answering, so this is checked
        // again. A missing or empty answer changes nothing.
        if (alive && pasted && !pasted->empty() && alive->isEditable()) alive->insertText(*pasted);
      });
      // The key counts as handled once the request is made, whatever the clipboard answers.
      return true;
    }
    case EditKey::newline:
      return type(view, "\n");
  }
  return false;
}

}  // namespace wombat::desktop
