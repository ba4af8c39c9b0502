// Xlib's macros clash with the library's names: this file includes nothing else of ours.
#include "examples/gtk_host/x_keyboard.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <glib.h>

#include <vector>

namespace gtk_host {

void addKeysFor(const std::string& letters) {
  std::vector<KeySym> symbols;
  for (const char* p = letters.c_str(); *p; p = g_utf8_next_char(p)) {
    symbols.push_back(gdk_unicode_to_keyval(g_utf8_get_char(p)));
  }
  Display* display = gdk_x11_display_get_xdisplay(gdk_display_get_default());
  int minCode = 0, maxCode = 0;
  XDisplayKeycodes(display, &minCode, &maxCode);
  int perCode = 0;
  KeySym* map = XGetKeyboardMapping(display, static_cast<KeyCode>(minCode), maxCode - minCode + 1, &perCode);
  std::size_t next = 0;
  // Walks down from the highest key code and takes one only when all its perCode symbols are
  // NoSymbol, so keys in use keep their mapping. Letters left over when the free codes run out get
  // no key.
  for (int code = maxCode; code >= minCode && next < symbols.size(); --code) {
    bool unused = true;
    for (int i = 0; i < perCode; ++i) unused = unused && map[(code - minCode) * perCode + i] == NoSymbol;
    if (!unused) continue;
    // The same symbol on both levels gives the letter with or without Shift.
    KeySym both[2] = {symbols[next], symbols[next]};
    XChangeKeyboardMapping(display, code, 2, both, 1);
    ++next;
  }
  XFree(map);
  // Waits until the server has handled the changes, so they are in place on return.
  XSync(display, False);
}

}  // namespace gtk_host
