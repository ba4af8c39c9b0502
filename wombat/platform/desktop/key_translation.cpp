/*
 * Sorts one key value and its modifiers into escape, enter, an edit action or typed text, tested
 * in that order, so a key matched early never arrives as text. Edit actions come from one of two
 * tables, chosen by whether Control is held. A key that fits no step yields a default-constructed
 * command. No state is kept between calls.
 */
#include "wombat/platform/desktop/key_translation.h"

#include <gdk/gdk.h>

namespace wombat::desktop {
namespace {

// Lowercasing first makes Shift and Caps Lock irrelevant: Control+Shift+C arrives as `C` and still
// copies.
std::optional<EditKey> controlEditKey(guint keyval) {
  switch (gdk_keyval_to_lower(keyval)) {
    case GDK_KEY_a:
      return EditKey::selectAll;
    case GDK_KEY_c:
      return EditKey::copy;
    case GDK_KEY_x:
      return EditKey::cut;
    case GDK_KEY_v:
      return EditKey::paste;
    case GDK_KEY_Insert:
    case GDK_KEY_KP_Insert:
      return EditKey::copy;
    default:
      return std::nullopt;
  }
}

// Keypad variants share the result of their main keys. Insert without Shift has no edit action.
std::optional<EditKey> plainEditKey(guint keyval, bool shift) {
  switch (keyval) {
    case GDK_KEY_BackSpace:
      return EditKey::backspace;
    case GDK_KEY_Delete:
    case GDK_KEY_KP_Delete:
      return shift ? EditKey::cut : EditKey::delete_;
    case GDK_KEY_Insert:
    case GDK_KEY_KP_Insert:
      return shift ? std::optional<EditKey>(EditKey::paste) : std::nullopt;
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left:
      return EditKey::left;
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right:
      return EditKey::right;
    case GDK_KEY_Up:
    case GDK_KEY_KP_Up:
      return EditKey::up;
    case GDK_KEY_Down:
    case GDK_KEY_KP_Down:
      return EditKey::down;
    case GDK_KEY_Home:
    case GDK_KEY_KP_Home:
      return EditKey::home;
    case GDK_KEY_End:
    case GDK_KEY_KP_End:
      return EditKey::end;
    default:
      return std::nullopt;
  }
}

}  // namespace

KeyCommand translateKey(unsigned keyval, unsigned modifiers) {
  const guint held = modifiers & (GDK_SHIFT_MASK | GDK_CONTROL_MASK | GDK_MOD1_MASK | GDK_SUPER_MASK);
  const bool shift = (held & GDK_SHIFT_MASK) != 0;
  const bool control = (held & GDK_CONTROL_MASK) != 0;
  // Alt and Super combinations are the desktop's and the host's shortcuts.
  if ((held & (GDK_MOD1_MASK | GDK_SUPER_MASK)) != 0) return {};
  KeyCommand command;
  command.shift = shift;
  if (keyval == GDK_KEY_Escape) {
    if (control || shift) return {};
    command.kind = KeyCommand::Kind::escape;
    return command;
  }
  if (keyval == GDK_KEY_Return || keyval == GDK_KEY_KP_Enter || keyval == GDK_KEY_ISO_Enter) {
    if (control) return {};
    command.kind = KeyCommand::Kind::enter;
    return command;
  }
  if (auto edit = control ? controlEditKey(keyval) : plainEditKey(keyval, shift)) {
    command.kind = KeyCommand::Kind::edit;
    command.edit = *edit;
    // Shift only extends a selection by a caret move; Shift+Delete and Shift+Insert are the
    // clipboard's keys.
    command.shift = shift && *edit != EditKey::cut && *edit != EditKey::paste && *edit != EditKey::copy;
    return command;
  }
  // Control combinations missing from the table, such as Control+Left, stop here instead of typing
  // a character.
  if (control) return {};
  const gunichar character = gdk_keyval_to_unicode(keyval);
  // Zero means the key has no character, as with F1.
  if (character == 0 || g_unichar_iscntrl(character)) return {};
  char utf8[8] = {};
  const int length = g_unichar_to_utf8(character, utf8);
  command.kind = KeyCommand::Kind::text;
  command.shift = false;
  // The length is passed because `g_unichar_to_utf8` writes no terminator: é gives 2 bytes. Shift
  // is already in the character, so Shift+a yields "A" with `shift` false.
  command.text.assign(utf8, static_cast<std::size_t>(length));
  return command;
}

}  // namespace wombat::desktop
