#pragma once

// Tests' keys through GDK's own queue, as the X server's would arrive.

#include <gtk/gtk.h>

namespace wombat::desktop::test {

/// Presses and releases `keyval` with `state` in `toplevel`'s window, on the hardware key that types
/// `keyOf` (`keyval` when 0), so GTK dispatches it as a real key: ATK's listeners, snoopers, widgets.
inline void pressKeyThroughGdk(GtkWidget* toplevel, guint keyval, guint state = 0, guint keyOf = 0) {
  GdkDisplay* gdkDisplay = gdk_display_get_default();
  GdkKeymapKey* keys = nullptr;
  gint count = 0;
  guint16 code = 0;
  if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdkDisplay), keyOf ? keyOf : keyval, &keys,
                                        &count) &&
      count > 0) {
    code = static_cast<guint16>(keys[0].keycode);
  }
  g_free(keys);
  for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
    GdkEvent* event = gdk_event_new(type);
    event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(toplevel)));
    event->key.time = GDK_CURRENT_TIME;
    event->key.state = state;
    event->key.keyval = keyval;
    event->key.hardware_keycode = code;
    gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdkDisplay)));
    gdk_display_put_event(gdkDisplay, event);
    gdk_event_free(event);
  }
}

}  // namespace wombat::desktop::test
