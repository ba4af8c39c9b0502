#pragma once

#include <functional>
#include <memory>

#include "wombat/platform/ui/text_view.h"
#include "wombat/platform/ui/window.h"

typedef struct _GtkWindow GtkWindow;
typedef struct _GtkWidget GtkWidget;

namespace wombat::desktop {

/// Gives a host's widget GTK's focus back; an entry keeps its caret and selection, since an entry
/// given the focus selects all its text and the next key would replace the user's draft.
void giveHostFocusBack(GtkWidget* widget);

/// Decides who has the keyboard of the host's window. While a library window that takes keys (any
/// but the pass-through window over the host's content) is the key window, it covers the host: the
/// host's focused widget loses GTK's focus (and gets it back when no such window is key any more),
/// the first editable text view of the window gets the keyboard, with its caret, once it appears,
/// and keys the views leave reach only the library's live pages, never the host's widgets.
class KeyboardOwner {
 public:
  /// `libraryLayer`: the widget holding the library's live pages. `giveKeyboard` makes a text view
  /// the first responder with the caret at its end (true when it took it).
  KeyboardOwner(GtkWindow* toplevel, GtkWidget* libraryLayer, std::shared_ptr<ui::Window> hostWindow,
                std::function<bool(const std::shared_ptr<ui::TextView>&)> giveKeyboard);
  /// Gives the host its focus back if a library window still held the keyboard.
  ~KeyboardOwner();
  KeyboardOwner(const KeyboardOwner&) = delete;
  KeyboardOwner& operator=(const KeyboardOwner&) = delete;

  /// Follows the key window; run after every change the display notices.
  void update();
  /// Whether a library window that takes keys is key now.
  bool libraryHasKeys() const { return covering_ != nullptr; }
  /// Whether GTK may deliver a key the library's views left: to the host's widgets only while no
  /// library window has the keys, to the library's own pages always.
  bool mayDeliverToGtk() const;

 private:
  void coverHost();
  void uncoverHost();
  void rememberHostFocus(GtkWidget* widget);

  GtkWindow* toplevel_;
  GtkWidget* libraryLayer_;
  std::weak_ptr<ui::Window> hostWindow_;
  std::function<bool(const std::shared_ptr<ui::TextView>&)> giveKeyboard_;
  // The covering window, compared only; it may be gone when next looked at.
  const ui::Window* covering_ = nullptr;
  // Whether the covering window's text got the keyboard once (later the user's clicks decide).
  bool keyboardGiven_ = false;
  // The host's focused widget before it was covered (weak: cleared when it is destroyed).
  GtkWidget* hostFocus_ = nullptr;
};

}  // namespace wombat::desktop
