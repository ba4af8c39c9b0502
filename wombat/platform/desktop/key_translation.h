#pragma once

#include <optional>
#include <string>

#include "wombat/platform/desktop/text_editing.h"

namespace wombat::desktop {

/// What one key press asks of the library's views, read from GDK's key value and modifier state
/// (a press the input method did not take). Knows nothing of the views, so it is tested headless.
struct KeyCommand {
  enum class Kind {
    /// Not the views' key: the press goes on to the host's widgets and the pages.
    none,
    /// Closes what lies on top (a pop-up, an open menu, the chat).
    escape,
    /// Return or Enter: sends (the composer) unless Shift is held, which types a new line.
    enter,
    /// An editing key of the focused text view (`edit`, `extend` with Shift).
    edit,
    /// A character typed without an input method's help (`text`, UTF-8).
    text,
  };
  Kind kind = Kind::none;
  EditKey edit = EditKey::newline;
  /// Shift is held: an edit grows the selection, an Enter types a new line.
  bool shift = false;
  std::string text;

  friend bool operator==(const KeyCommand&, const KeyCommand&) = default;
};

/// Reads a key press: `keyval` is GDK's key value, `modifiers` GDK's modifier state (other
/// modifiers than Shift, Control, Alt and Super are ignored, so Caps Lock and Num Lock change nothing).
KeyCommand translateKey(unsigned keyval, unsigned modifiers);

}  // namespace wombat::desktop
