#include "wombat/platform/desktop/control_focus.h"

#include <gtk/gtk.h>

#include <algorithm>

#include "wombat/platform/desktop/atk_accessible_elements.h"
#include "wombat/platform/desktop/atk_view_tree.h"
#include "wombat/platform/desktop/keyboard_owner.h"
#include "wombat/platform/desktop/screen_geometry.h"
#include "wombat/platform/ui/control.h"
#include "wombat/platform/ui/responder.h"
#include "wombat/platform/ui/touch_driver.h"

namespace wombat::desktop {
namespace {

// How far the ring stands off the control, in points.
constexpr double kRingOutset = 3;

bool takesKeyboard(const ui::View& view) {
  for (const ui::View* v = &view; v; v = v->superview().get()) {
    if (!v->isUserInteractionEnabled()) return false;
  }
  if (const auto* text = dynamic_cast<const ui::TextView*>(&view)) {
    return text->isEditable() && text->canBecomeFirstResponder();
  }
  const auto traits = view.accessibilityTraits();
  if (!traits.contains(ui::AccessibilityTraits::button) || traits.contains(ui::AccessibilityTraits::notEnabled)) {
    return false;
  }
  const auto* control = dynamic_cast<const ui::Control*>(&view);
  return !control || control->isEnabled();
}

std::shared_ptr<ui::TextView> editingText() {
  auto text = std::dynamic_pointer_cast<ui::TextView>(ui::Responder::currentFirstResponder());
  return text && text->window() && isShown(*text) ? text : nullptr;
}

bool plainOrShifted(guint state) {
  return (state & (GDK_CONTROL_MASK | GDK_MOD1_MASK | GDK_SUPER_MASK | GDK_META_MASK)) == 0;
}

}  // namespace

ControlFocus::ControlFocus(GtkWindow* toplevel, GtkWidget* overlay, GtkWidget* hostChild, GtkWidget* viewsLayer,
                           const KeyboardOwner& keyboard,
                           std::function<bool(const std::shared_ptr<ui::TextView>&)> giveKeyboard,
                           std::function<void()> changed)
    : toplevel_(toplevel),
      overlay_(overlay),
      hostChild_(hostChild),
      viewsLayer_(viewsLayer),
      keyboard_(keyboard),
      giveKeyboard_(std::move(giveKeyboard)),
      changed_(std::move(changed)) {
  // The layer holds GTK's focus while one of the library's controls has it.
  gtk_widget_set_can_focus(viewsLayer_, TRUE);
  overlayHandler_ = g_signal_connect(overlay_, "focus", G_CALLBACK(&ControlFocus::onOverlayFocus), this);
  setFocusHandler_ = g_signal_connect(toplevel_, "set-focus", G_CALLBACK(&ControlFocus::onSetFocus), this);
}

ControlFocus::~ControlFocus() {
  g_signal_handler_disconnect(overlay_, overlayHandler_);
  g_signal_handler_disconnect(toplevel_, setFocusHandler_);
  if (gtk_window_get_focus(toplevel_) == viewsLayer_) gtk_window_set_focus(toplevel_, nullptr);
  gtk_widget_set_can_focus(viewsLayer_, FALSE);
}

std::vector<std::shared_ptr<ui::View>> ControlFocus::chain(const std::vector<std::shared_ptr<ui::Window>>& windows) {
  std::vector<std::shared_ptr<ui::View>> views;
  for (auto& element : accessibleElements(windows)) {
    if (takesKeyboard(*element)) views.push_back(std::move(element));
  }
  return views;
}

std::vector<std::shared_ptr<ui::View>> ControlFocus::currentChain() const {
  if (!keyboard_.libraryHasKeys()) return chain(ui::WindowList::shared().windows());
  auto key = ui::WindowList::shared().keyWindow();
  return key ? chain({key}) : std::vector<std::shared_ptr<ui::View>>{};
}

std::shared_ptr<ui::View> ControlFocus::focused() const {
  auto view = focused_.lock();
  if (!view || !view->window() || !isShown(*view)) return nullptr;
  // Over the host, the control has the focus only while the views layer holds GTK's.
  if (!keyboard_.libraryHasKeys() && gtk_window_get_focus(toplevel_) != viewsLayer_) return nullptr;
  return view;
}

std::optional<ui::Rect> ControlFocus::ringArea() const {
  auto view = focused();
  if (!view) return std::nullopt;
  const ui::Rect shown = visibleScreenRect(*view);
  if (shown.width <= 0 || shown.height <= 0) return std::nullopt;
  return shown.insetBy(-kRingOutset, -kRingOutset);
}

std::vector<ui::Rect> ControlFocus::takeRingDamage() {
  const auto now = ringArea();
  std::vector<ui::Rect> damage;
  if (now == lastRing_) return damage;
  // The ring's stroke reaches a point past its rectangle.
  if (lastRing_) damage.push_back(lastRing_->insetBy(-2, -2));
  if (now) damage.push_back(now->insetBy(-2, -2));
  lastRing_ = now;
  return damage;
}

void ControlFocus::update() {
  const bool covered = keyboard_.libraryHasKeys();
  if (covered != covered_) {
    covered_ = covered;
    if (covered) {
      beforeCover_ = focused_;
      focused_.reset();
    } else {
      auto back = beforeCover_.lock();
      beforeCover_.reset();
      focused_.reset();
      const auto views = currentChain();
      if (back && std::find(views.begin(), views.end(), back) != views.end()) {
        focused_ = back;
        if (!gtk_window_get_focus(toplevel_)) gtk_widget_grab_focus(viewsLayer_);
      }
    }
    changed_();
  }
  // A text view that took the keyboard (a click) has the focus now.
  if (!focused_.expired() && editingText()) focused_.reset();
  // Readers hear of the view with the keys: the control with the ring, else the edited text while
  // the library's layer holds the keys (not a page, not the host).
  GtkWidget* gtkFocus = gtk_window_get_focus(toplevel_);
  const bool layerHasKeys = gtkFocus == viewsLayer_ || (keyboard_.libraryHasKeys() && gtkFocus == nullptr);
  auto withKeys = focused();
  if (!withKeys && layerHasKeys) withKeys = editingText();
  noteKeyboardFocus(viewsLayer_, withKeys);
}

bool ControlFocus::claims(GdkEvent* event) {
  if (event->type != GDK_KEY_PRESS || !plainOrShifted(event->key.state)) return false;
  const bool covered = keyboard_.libraryHasKeys();
  GtkWidget* gtkFocus = gtk_window_get_focus(toplevel_);
  const bool inPage = gtkFocus && gtkFocus != viewsLayer_ && gtk_widget_is_ancestor(gtkFocus, viewsLayer_);
  switch (event->key.keyval) {
    case GDK_KEY_Tab:
    case GDK_KEY_KP_Tab:
    case GDK_KEY_ISO_Left_Tab: {
      // Over the host GTK moves the focus (through `onOverlayFocus`); a live page moves its own.
      if (!covered || inPage) return false;
      const bool back = event->key.keyval == GDK_KEY_ISO_Left_Tab || (event->key.state & GDK_SHIFT_MASK);
      move(back ? Direction::backward : Direction::forward, true);
      return true;
    }
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
    case GDK_KEY_space:
    case GDK_KEY_KP_Space:
      return activate();
    case GDK_KEY_Up:
    case GDK_KEY_KP_Up:
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left:
      if (!focused()) return false;
      move(Direction::backward, false);
      return true;
    case GDK_KEY_Down:
    case GDK_KEY_KP_Down:
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right:
      if (!focused()) return false;
      move(Direction::forward, false);
      return true;
    default:
      return false;
  }
}

bool ControlFocus::move(Direction direction, bool wrap) {
  const auto views = currentChain();
  if (views.empty()) return false;
  std::shared_ptr<ui::View> from = focused_.lock();
  if (!from) from = editingText();
  const auto at = std::find(views.begin(), views.end(), from);
  const auto count = static_cast<std::ptrdiff_t>(views.size());
  std::ptrdiff_t next = 0;
  if (at == views.end()) {
    next = direction == Direction::forward ? 0 : count - 1;
  } else {
    next = (at - views.begin()) + (direction == Direction::forward ? 1 : -1);
    if (next < 0 || next >= count) {
      if (!wrap) return false;
      next = (next + count) % count;
    }
  }
  focusView(views[static_cast<std::size_t>(next)]);
  return true;
}

void ControlFocus::focusView(const std::shared_ptr<ui::View>& view) {
  GtkWidget* gtkFocus = gtk_window_get_focus(toplevel_);
  if (keyboard_.libraryHasKeys()) {
    // A live page lets the keys go; no host widget gets them while the library covers it.
    if (gtkFocus) gtk_window_set_focus(toplevel_, nullptr);
  } else if (gtkFocus != viewsLayer_) {
    gtk_widget_grab_focus(viewsLayer_);
  }
  if (auto text = std::dynamic_pointer_cast<ui::TextView>(view)) {
    focused_.reset();
    if (editingText() != text) giveKeyboard_(text);
  } else {
    if (auto edited = editingText()) edited->resignFirstResponder();
    focused_ = view;
  }
  changed_();
}

// Presses the focused control as a click on its middle does.
bool ControlFocus::activate() {
  auto view = focused();
  if (!view) return false;
  auto window = view->window();
  const ui::Rect rect = view->convert(view->bounds(), window.get());
  ui::tap(window, ui::Point{rect.x + rect.width / 2, rect.y + rect.height / 2});
  changed_();
  return true;
}

// GTK asks the host window's content to move the focus: the host's widgets come first, then the
// library's controls; under a covering library window only the latter.
int ControlFocus::onOverlayFocus(GtkWidget* overlay, int direction, void* data) {
  auto* self = static_cast<ControlFocus*>(data);
  GtkWidget* gtkFocus = gtk_window_get_focus(self->toplevel_);
  if (gtkFocus && gtkFocus != self->viewsLayer_ && gtk_widget_is_ancestor(gtkFocus, self->viewsLayer_) &&
      !self->keyboard_.libraryHasKeys()) {
    return FALSE;  // a live page over the host: GTK's own order
  }
  const auto hostMoves = [&] {
    return self->hostChild_ && gtk_widget_child_focus(self->hostChild_, static_cast<GtkDirectionType>(direction));
  };
  const auto way = direction == GTK_DIR_TAB_FORWARD ? Direction::forward : Direction::backward;
  gboolean moved = FALSE;
  if (direction != GTK_DIR_TAB_FORWARD && direction != GTK_DIR_TAB_BACKWARD) {
    // The arrow keys move among the host's widgets only (the library's take them in `claims`).
    moved = !self->keyboard_.libraryHasKeys() && gtkFocus != self->viewsLayer_ && hostMoves();
  } else if (self->keyboard_.libraryHasKeys()) {
    self->move(way, true);
    moved = TRUE;
  } else if (gtkFocus == self->viewsLayer_) {
    moved = self->move(way, false);
    if (!moved) {
      self->focused_.reset();
      self->changed_();
      // Forward the window starts over at its first widget; backward the host's last is next.
      if (way == Direction::backward) moved = hostMoves();
    }
  } else {
    self->focused_.reset();
    if (way == Direction::forward || gtkFocus) moved = hostMoves();
    if (!moved && (way == Direction::forward || !gtkFocus)) moved = self->move(way, false);
    if (!moved && way == Direction::backward && !gtkFocus) moved = hostMoves();
  }
  g_signal_stop_emission_by_name(overlay, "focus");
  return moved;
}

void ControlFocus::onSetFocus(GtkWindow*, GtkWidget* widget, void* data) {
  auto* self = static_cast<ControlFocus*>(data);
  // A click into a host widget or a live page takes the focus from the library's control.
  if (widget && widget != self->viewsLayer_ && !self->focused_.expired()) {
    self->focused_.reset();
    self->changed_();
  }
}

}  // namespace wombat::desktop
