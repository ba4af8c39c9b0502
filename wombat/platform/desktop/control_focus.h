#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "wombat/platform/ui/text_view.h"
#include "wombat/platform/ui/window.h"

typedef union _GdkEvent GdkEvent;
typedef struct _GtkWidget GtkWidget;
typedef struct _GtkWindow GtkWindow;

namespace wombat::desktop {

class KeyboardOwner;

/// The library's controls in the host window's keyboard focus chain, as GTK's widgets are: the views
/// a screen reader offers as buttons or editable text, in its reading order. While the host has the
/// keys they come after the host's widgets (Tab and Shift+Tab reach them, the views layer then holds
/// GTK's focus); while a library window covers the host, Tab and Shift+Tab cycle through that
/// window's alone. A focused button shows a focus ring, Return or Space taps it, and the arrow keys
/// move among the controls without leaving them (a menu's items); a text view that gets the focus
/// becomes the first responder with its caret. Focus that a covering window took from a control
/// goes back to it when the window goes.
class ControlFocus {
 public:
  enum class Direction { forward, backward };

  /// `overlay` holds the host's content (`hostChild`) and `viewsLayer`; `giveKeyboard` makes a text
  /// view the first responder with its caret; `changed` asks for a redraw.
  ControlFocus(GtkWindow* toplevel, GtkWidget* overlay, GtkWidget* hostChild, GtkWidget* viewsLayer,
               const KeyboardOwner& keyboard, std::function<bool(const std::shared_ptr<ui::TextView>&)> giveKeyboard,
               std::function<void()> changed);
  ~ControlFocus();
  ControlFocus(const ControlFocus&) = delete;
  ControlFocus& operator=(const ControlFocus&) = delete;

  /// The views of `windows` that take the keyboard focus, in the order Tab visits them.
  static std::vector<std::shared_ptr<ui::View>> chain(const std::vector<std::shared_ptr<ui::Window>>& windows);

  /// Whether the focus keys take `event` (GTK then does not deliver it).
  bool claims(GdkEvent* event);
  /// Follows a library window covering the host or going; run after the keyboard's owner updated.
  void update();
  /// The control with the focus ring, while it is shown.
  std::shared_ptr<ui::View> focused() const;
  /// The screen areas to redraw since the last call because the ring moved.
  std::vector<ui::Rect> takeRingDamage();
  /// Where the ring is drawn on the screen, if anywhere.
  std::optional<ui::Rect> ringArea() const;

 private:
  std::vector<std::shared_ptr<ui::View>> currentChain() const;
  bool move(Direction direction, bool wrap);
  void focusView(const std::shared_ptr<ui::View>& view);
  bool activate();
  static int onOverlayFocus(GtkWidget* overlay, int direction, void* data);
  static void onSetFocus(GtkWindow* window, GtkWidget* widget, void* data);

  GtkWindow* toplevel_;
  GtkWidget* overlay_;
  GtkWidget* hostChild_;
  GtkWidget* viewsLayer_;
  const KeyboardOwner& keyboard_;
  std::function<bool(const std::shared_ptr<ui::TextView>&)> giveKeyboard_;
  std::function<void()> changed_;
  unsigned long overlayHandler_ = 0;
  unsigned long setFocusHandler_ = 0;
  std::weak_ptr<ui::View> focused_;
  // The control that had the focus when a library window covered the host, to give it back.
  std::weak_ptr<ui::View> beforeCover_;
  bool covered_ = false;
  std::optional<ui::Rect> lastRing_;
};

}  // namespace wombat::desktop
