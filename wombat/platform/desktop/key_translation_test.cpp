/*
 * Feeds a table of key presses to `translateKey` and compares each returned `KeyCommand` with the
 * expected one. Small helpers build the expectations from a default `KeyCommand`, so whatever a
 * row does not name must come back at its default. A row with `{}` therefore stands for a press
 * that is left to others.
 */
#include "wombat/platform/desktop/key_translation.h"

#include <gdk/gdk.h>
#include <gtest/gtest.h>

namespace wombat::desktop {
namespace {

using Kind = KeyCommand::Kind;

// `shift` is expected only where a row asks for it. Shift+Delete expects a plain `cut` with
// `shift` false, because there Shift has already chosen the command.
KeyCommand command(Kind kind, bool shift = false) {
  KeyCommand c;
  c.kind = kind;
  c.shift = shift;
  return c;
}
KeyCommand edit(EditKey key, bool shift = false) {
  KeyCommand c = command(Kind::edit, shift);
  c.edit = key;
  return c;
}
// Leaves `shift` false for capitals too: Shift+A is expected as the text "A" alone.
KeyCommand typed(const std::string& text) {
  KeyCommand c = command(Kind::text);
  c.text = text;
  return c;
}

TEST(KeyTranslationTest, KeyPressesBecomeTheViewsCommands) {
  constexpr unsigned shift = GDK_SHIFT_MASK, control = GDK_CONTROL_MASK, alt = GDK_MOD1_MASK;
  constexpr unsigned capsAndNum = GDK_LOCK_MASK | GDK_MOD2_MASK;
  struct Case {
    const char* what;
    unsigned keyval;
    unsigned modifiers;
    KeyCommand expected;
  };
  // With Shift or Caps Lock the key value itself is the capital (`GDK_KEY_C`, `GDK_KEY_V`), so the
  // shortcuts have to match both cases of a letter.
  const Case cases[] = {
      {"Escape", GDK_KEY_Escape, 0, command(Kind::escape)},
      {"Escape with Num Lock on", GDK_KEY_Escape, capsAndNum, command(Kind::escape)},
      {"Shift+Escape is not the views'", GDK_KEY_Escape, shift, {}},
      {"Ctrl+Escape is not the views'", GDK_KEY_Escape, control, {}},
      {"Alt+Escape is the desktop's", GDK_KEY_Escape, alt, {}},
      {"Return", GDK_KEY_Return, 0, command(Kind::enter)},
      {"keypad Enter", GDK_KEY_KP_Enter, 0, command(Kind::enter)},
      {"Shift+Return", GDK_KEY_Return, shift, command(Kind::enter, true)},
      {"Ctrl+Return is the host's", GDK_KEY_Return, control, {}},
      {"BackSpace", GDK_KEY_BackSpace, 0, edit(EditKey::backspace)},
      {"Delete", GDK_KEY_Delete, 0, edit(EditKey::delete_)},
      {"keypad Delete", GDK_KEY_KP_Delete, 0, edit(EditKey::delete_)},
      {"Shift+Delete cuts", GDK_KEY_Delete, shift, edit(EditKey::cut)},
      {"Shift+Insert pastes", GDK_KEY_Insert, shift, edit(EditKey::paste)},
      {"Insert alone does nothing", GDK_KEY_Insert, 0, {}},
      {"Ctrl+Insert copies", GDK_KEY_Insert, control, edit(EditKey::copy)},
      {"Left", GDK_KEY_Left, 0, edit(EditKey::left)},
      {"Shift+Right extends", GDK_KEY_Right, shift, edit(EditKey::right, true)},
      {"Shift+Home extends", GDK_KEY_Home, shift, edit(EditKey::home, true)},
      {"keypad End", GDK_KEY_KP_End, 0, edit(EditKey::end)},
      {"Up", GDK_KEY_Up, 0, edit(EditKey::up)},
      {"Down with Caps Lock on", GDK_KEY_Down, capsAndNum, edit(EditKey::down)},
      {"Ctrl+A", GDK_KEY_a, control, edit(EditKey::selectAll)},
      {"Ctrl+C", GDK_KEY_c, control, edit(EditKey::copy)},
      {"Ctrl+Shift+C copies too", GDK_KEY_C, control | shift, edit(EditKey::copy)},
      {"Ctrl+X", GDK_KEY_x, control, edit(EditKey::cut)},
      {"Ctrl+V", GDK_KEY_v, control, edit(EditKey::paste)},
      {"Ctrl+V with Caps Lock on", GDK_KEY_V, control | capsAndNum, edit(EditKey::paste)},
      {"Ctrl+Z is not an editing key here", GDK_KEY_z, control, {}},
      {"Alt+V is the host's", GDK_KEY_v, alt, {}},
      {"a letter", GDK_KEY_a, 0, typed("a")},
      {"a capital letter", GDK_KEY_A, shift, typed("A")},
      {"a non-ASCII letter", GDK_KEY_udiaeresis, 0, typed("\xC3\xBC")},
      {"a Cyrillic letter", GDK_KEY_Cyrillic_zhe, 0, typed("\xD0\xB6")},
      {"the space bar", GDK_KEY_space, 0, typed(" ")},
      {"Tab is not typed", GDK_KEY_Tab, 0, {}},
      {"a function key", GDK_KEY_F5, 0, {}},
      {"a lone modifier", GDK_KEY_Shift_L, shift, {}},
      {"a dead key left over by the input method", GDK_KEY_dead_acute, 0, {}},
  };
  for (const auto& c : cases) {
    // Names the row in a failure message; the `EXPECT` checks do not stop the loop, so one run
    // reports every failing row.
    SCOPED_TRACE(c.what);
    const KeyCommand got = translateKey(c.keyval, c.modifiers);
    EXPECT_EQ(got.kind, c.expected.kind);
    EXPECT_EQ(got.shift, c.expected.shift);
    // For the other kinds `edit` carries no meaning, so its value is not checked there.
    if (c.expected.kind == Kind::edit) {
      EXPECT_EQ(got.edit, c.expected.edit);
    }
    // Checked for every kind: Ctrl+A has to give `selectAll` with an empty text, not an "a"
    // besides.
    EXPECT_EQ(got.text, c.expected.text);
  }
}

}  // namespace
}  // namespace wombat::desktop
