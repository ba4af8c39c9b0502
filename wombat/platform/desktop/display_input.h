#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "wombat/platform/desktop/pointer_touches.h"
#include "wombat/platform/desktop/text_editing.h"
#include "wombat/platform/ui/text_view.h"

typedef union _GdkEvent GdkEvent;
typedef struct _GtkWidget GtkWidget;
typedef struct _GtkIMContext GtkIMContext;

namespace wombat::desktop {

class KeyboardOwner;

/// The input of the host's window for the library's views: the mouse, touches and the wheel reach
/// them through hit testing where a library window claims the point; keys reach the edited text
/// view through an input method (`GtkIMContext`) and the key window's responder chain. Whatever
/// the views leave goes on to GTK (the host's widgets and the live pages) as usual.
class DisplayInput {
 public:
  /// `overlay`: the widget whose origin is the screen's; `changed` runs after every event the views
  /// took; `keyboard` says who owns the keys the views leave.
  DisplayInput(GtkWidget* toplevel, GtkWidget* overlay, const KeyboardOwner& keyboard, std::function<void()> changed);
  /// Ends every touch and lets go of the input method.
  ~DisplayInput();
  DisplayInput(const DisplayInput&) = delete;
  DisplayInput& operator=(const DisplayInput&) = delete;

  /// Whether the views take `event` (GTK then does not deliver it).
  bool claims(GdkEvent* event);
  /// The text view being edited: the first responder when it is a shown text view.
  std::shared_ptr<ui::TextView> editedText() const;
  /// Gives `text` the keyboard, with the caret at its end; true when it took it.
  bool giveKeyboard(const std::shared_ptr<ui::TextView>& text);
  /// The host's window got or lost the desktop's keyboard focus; it was realized.
  void windowFocusChanged(bool in);
  void windowRealized();

 private:
  bool onPointer(GdkEvent* event);
  bool onTouch(GdkEvent* event);
  bool onScroll(GdkEvent* event);
  bool onKey(GdkEvent* event);
  bool ownsPoint(ui::Point point) const;
  void focusTextOf(const std::shared_ptr<ui::View>& touched);
  bool applyEdit(ui::TextView& text, EditKey key, bool shift);
  void onCommit(const char* committed);
  std::optional<ui::Point> screenPointOf(GdkEvent* event) const;
  static void committed(GtkIMContext*, char* text, void* data);

  GtkWidget* toplevel_;
  GtkWidget* overlay_;
  const KeyboardOwner& keyboard_;
  std::function<void()> changed_;
  GtkIMContext* im_ = nullptr;
  PointerTouches touches_;
  TextEditing editing_;
  std::unique_ptr<ClipboardAccess> clipboard_;
  // Who took the mouse button that is down: the press decides for the whole click.
  std::optional<PointerOwner> mouseOwner_;
  std::map<int, PointerOwner> touchOwners_;
};

}  // namespace wombat::desktop
