#pragma once

#include <cstdint>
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
/// a screen reader offers as buttons or editable text, and the live pages, in its reading order.
/// While the host has the keys they come after the host's widgets (Tab and Shift+Tab reach them, the
/// views layer then holds GTK's focus); while a library window covers the host, or a modal view (an
/// open menu) is shown over it, Tab and Shift+Tab cycle through that window's or view's alone. A
/// focused button shows a focus ring, Return or Space taps it, and the arrow keys move to the nearest
/// control on screen in their direction (a menu's items); a text view that gets the focus becomes
/// the first responder with its caret. Tab enters a live page at its first element (Shift+Tab at its
/// last), the page moves among its elements itself and hands the focus back after its last. Keys
/// for scrolling that no control takes scroll the covering window's page. Focus that a covering
/// window took from a control goes back to it when the window goes; when the focused control goes
/// away (a menu folds, a screen is popped) the focus moves to the control whose press led there,
/// else to the first one.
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

  /// The four arrow keys' directions on screen.
  enum class Arrow { up, down, left, right };

  /// The control of `views` nearest to `from` on screen in `arrow`'s direction, if any.
  static std::shared_ptr<ui::View> nearestToward(const std::vector<std::shared_ptr<ui::View>>& views,
                                                 const ui::View& from, Arrow arrow);

 private:
  std::vector<std::shared_ptr<ui::View>> currentChain() const;
  bool cyclesInChain() const;
  bool move(Direction direction, bool wrap);
  void focusView(const std::shared_ptr<ui::View>& view, Direction direction = Direction::forward);
  void enterPage(const std::shared_ptr<ui::View>& page, GtkWidget* widget, Direction direction);
  std::shared_ptr<ui::View> pageHolding(GtkWidget* gtkFocus) const;
  void refocusIfGone();
  void noteReaderFocus();
  bool activate();
  bool scrollPage(GdkEvent* event);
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
  // The controls last pressed with the keys, newest last: where the focus goes when it is lost.
  std::vector<std::weak_ptr<ui::View>> pressed_;
  // The time of the Tab a page took: WebKit hands it on to GTK after it gave the focus away.
  std::optional<std::uint32_t> pageTab_;
  bool pageTabSpent_ = false;
  bool covered_ = false;
  std::optional<ui::Rect> lastRing_;
};

}  // namespace wombat::desktop
