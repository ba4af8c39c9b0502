#include "wombat/platform/desktop/control_focus.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "wombat/platform/desktop/atk_accessible_elements.h"
#include "wombat/platform/desktop/atk_view_tree.h"
#include "wombat/platform/desktop/keyboard_owner.h"
#include "wombat/platform/desktop/screen_geometry.h"
#include "wombat/platform/ui/control.h"
#include "wombat/platform/ui/responder.h"
#include "wombat/platform/ui/touch_driver.h"
#include "wombat/platform/web/web_view.h"
#include "wombat/platform/web/webkit_web_engine.h"

namespace wombat::desktop {
namespace {

// How far the ring stands off the control, in points.
constexpr double kRingOutset = 3;
// How many controls pressed with the keys are remembered as places for a lost focus to go back to.
constexpr std::size_t kRememberedPresses = 8;

bool takesKeyboard(const ui::View& view) {
  for (const ui::View* v = &view; v; v = v->superview().get()) {
    if (!v->isUserInteractionEnabled()) return false;
  }
  if (isLivePage(view)) return true;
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

// The GTK widget of a live page's view, else null.
GtkWidget* pageWidgetOf(const ui::View& view) {
  auto* engine = liveEngine(view);
  return engine ? static_cast<GtkWidget*>(engine->nativeView()) : nullptr;
}

bool holds(GtkWidget* widget, GtkWidget* focus) {
  return widget && focus && (focus == widget || gtk_widget_is_ancestor(focus, widget));
}

bool holdsModalView(const ui::View& view) {
  if (view.isHidden() || view.alpha() <= kInvisible) return false;
  if (view.accessibilityViewIsModal()) return true;
  for (const auto& sub : view.subviews()) {
    if (holdsModalView(*sub)) return true;
  }
  return false;
}

// Whether `pointer` was ever given an object (it may have expired since).
bool assigned(const std::weak_ptr<ui::View>& pointer) {
  const std::weak_ptr<ui::View> none;
  return pointer.owner_before(none) || none.owner_before(pointer);
}

bool contains(const std::vector<std::shared_ptr<ui::View>>& views, const std::shared_ptr<ui::View>& view) {
  return view && std::find(views.begin(), views.end(), view) != views.end();
}

ui::Point middleOnScreen(const ui::View& view) {
  const ui::Rect rect = visibleScreenRect(view);
  return ui::Point{rect.x + rect.width / 2, rect.y + rect.height / 2};
}

// Gives `widget` a Tab press (Shift+Tab backward), which a page takes to focus its first (last) element.
void sendTab(GtkWidget* widget, GtkWidget* toplevel, bool backward, std::uint32_t time) {
  GdkDisplay* display = gtk_widget_get_display(widget);
  GdkKeymapKey* keys = nullptr;
  gint count = 0;
  guint16 code = 0;
  if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), GDK_KEY_Tab, &keys, &count) && count > 0) {
    code = static_cast<guint16>(keys[0].keycode);
  }
  g_free(keys);
  GdkWindow* window = gtk_widget_get_window(toplevel);
  if (!window) return;
  for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
    GdkEvent* event = gdk_event_new(type);
    event->key.window = GDK_WINDOW(g_object_ref(window));
    event->key.time = time;
    event->key.state = backward ? GDK_SHIFT_MASK : 0;
    event->key.keyval = backward ? GDK_KEY_ISO_Left_Tab : GDK_KEY_Tab;
    event->key.hardware_keycode = code;
    gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(display)));
    // After WebKit gave the focus away with a Tab it passes on the next key it gets unread (it was
    // to hand that Tab on): a page entered again takes the second.
    if (!gtk_widget_event(widget, event) && type == GDK_KEY_PRESS) gtk_widget_event(widget, event);
    gdk_event_free(event);
  }
}

// What a scrolling key does to a page, as a script; null for other keys.
const char* scrollScript(guint keyval) {
  switch (keyval) {
    case GDK_KEY_Page_Down:
    case GDK_KEY_KP_Page_Down:
      return "window.scrollBy(0, window.innerHeight * 0.9)";
    case GDK_KEY_Page_Up:
    case GDK_KEY_KP_Page_Up:
      return "window.scrollBy(0, -window.innerHeight * 0.9)";
    case GDK_KEY_Down:
    case GDK_KEY_KP_Down:
      return "window.scrollBy(0, 40)";
    case GDK_KEY_Up:
    case GDK_KEY_KP_Up:
      return "window.scrollBy(0, -40)";
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right:
      return "window.scrollBy(40, 0)";
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left:
      return "window.scrollBy(-40, 0)";
    case GDK_KEY_End:
    case GDK_KEY_KP_End:
      return "window.scrollTo(0, document.documentElement.scrollHeight)";
    case GDK_KEY_Home:
    case GDK_KEY_KP_Home:
      return "window.scrollTo(0, 0)";
    default:
      return nullptr;
  }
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

std::shared_ptr<ui::View> ControlFocus::nearestToward(const std::vector<std::shared_ptr<ui::View>>& views,
                                                      const ui::View& from, Arrow arrow) {
  const ui::Point at = middleOnScreen(from);
  std::shared_ptr<ui::View> nearest;
  double best = std::numeric_limits<double>::infinity();
  for (const auto& view : views) {
    // A page takes the arrow keys itself: they never move into one.
    if (view.get() == &from || isLivePage(*view)) continue;
    const ui::Point to = middleOnScreen(*view);
    const double dx = to.x - at.x;
    const double dy = to.y - at.y;
    const bool vertical = arrow == Arrow::up || arrow == Arrow::down;
    const double along = arrow == Arrow::up ? -dy : arrow == Arrow::down ? dy : arrow == Arrow::left ? -dx : dx;
    const double across = std::abs(vertical ? dx : dy);
    if (along < 1) continue;
    // Straight ahead counts before off to the side.
    const double distance = along + 2 * across;
    if (distance < best) {
      best = distance;
      nearest = view;
    }
  }
  return nearest;
}

std::vector<std::shared_ptr<ui::View>> ControlFocus::currentChain() const {
  if (!keyboard_.libraryHasKeys()) return chain(ui::WindowList::shared().windows());
  auto key = ui::WindowList::shared().keyWindow();
  return key ? chain({key}) : std::vector<std::shared_ptr<ui::View>>{};
}

// Tab cycles in the chain under a covering window and under a modal view (an open menu) over the host.
bool ControlFocus::cyclesInChain() const {
  if (keyboard_.libraryHasKeys()) return true;
  for (const auto& window : ui::WindowList::shared().windows()) {
    if (holdsModalView(*window)) return true;
  }
  return false;
}

std::shared_ptr<ui::View> ControlFocus::pageHolding(GtkWidget* gtkFocus) const {
  if (!gtkFocus || gtkFocus == viewsLayer_ || !gtk_widget_is_ancestor(gtkFocus, viewsLayer_)) return nullptr;
  for (const auto& view : chain(ui::WindowList::shared().windows())) {
    if (holds(pageWidgetOf(*view), gtkFocus)) return view;
  }
  return nullptr;
}

std::shared_ptr<ui::View> ControlFocus::focused() const {
  auto view = focused_.lock();
  if (!view || !view->window() || !isShown(*view)) return nullptr;
  GtkWidget* gtkFocus = gtk_window_get_focus(toplevel_);
  // A page has the focus while GTK's is inside it.
  if (GtkWidget* page = pageWidgetOf(*view)) return holds(page, gtkFocus) ? view : nullptr;
  // Over the host, the control has the focus only while the views layer holds GTK's.
  if (!keyboard_.libraryHasKeys() && gtkFocus != viewsLayer_) return nullptr;
  return view;
}

std::optional<ui::Rect> ControlFocus::ringArea() const {
  auto view = focused();
  // A page shows its own element's focus.
  if (!view || isLivePage(*view)) return std::nullopt;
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
      const bool hadFocus = assigned(beforeCover_);
      auto back = beforeCover_.lock();
      beforeCover_.reset();
      focused_.reset();
      const auto views = currentChain();
      if (!contains(views, back)) back.reset();
      // A control that went with the covering window (a menu's item) gives way to the one that opened it.
      for (auto it = pressed_.rbegin(); hadFocus && !back && it != pressed_.rend(); ++it) {
        if (auto earlier = it->lock(); contains(views, earlier)) back = earlier;
      }
      if (back && !isLivePage(*back)) {
        focused_ = back;
        if (!gtk_window_get_focus(toplevel_)) gtk_widget_grab_focus(viewsLayer_);
      }
    }
    changed_();
    noteReaderFocus();
    return;
  }
  // A text view that took the keyboard (a click) has the focus now.
  if (!focused_.expired() && editingText()) focused_.reset();
  refocusIfGone();
  noteReaderFocus();
}

// Readers hear of the view with the keys: the control with the ring, else the edited text while
// the library's layer holds the keys (not a page, not the host).
void ControlFocus::noteReaderFocus() {
  GtkWidget* gtkFocus = gtk_window_get_focus(toplevel_);
  const bool layerHasKeys = gtkFocus == viewsLayer_ || (keyboard_.libraryHasKeys() && gtkFocus == nullptr);
  auto withKeys = focused();
  if (!withKeys && layerHasKeys) withKeys = editingText();
  noteKeyboardFocus(viewsLayer_, withKeys);
}

// The focus never lands nowhere: when the focused control goes away (a menu folds, its screen is
// popped, a page closes) the control whose press led there gets it, else the first one.
void ControlFocus::refocusIfGone() {
  if (!assigned(focused_)) return;
  const auto views = currentChain();
  auto view = focused_.lock();
  if (contains(views, view)) return;
  focused_.reset();
  // A text view with the keyboard is where the next key goes.
  if (editingText()) {
    changed_();
    return;
  }
  GtkWidget* gtkFocus = gtk_window_get_focus(toplevel_);
  // Over the host a host widget that took GTK's focus keeps it.
  const bool ours = keyboard_.libraryHasKeys() || !gtkFocus || holds(viewsLayer_, gtkFocus);
  std::shared_ptr<ui::View> next;
  for (auto it = pressed_.rbegin(); ours && !next && it != pressed_.rend(); ++it) {
    if (auto earlier = it->lock(); contains(views, earlier)) next = earlier;
  }
  if (ours && !next && !views.empty()) next = views.front();
  if (next) {
    focusView(next);
  } else {
    changed_();
  }
}

bool ControlFocus::claims(GdkEvent* event) {
  if (event->type != GDK_KEY_PRESS) return false;
  const guint state = event->key.state;
  if ((state & (GDK_MOD1_MASK | GDK_SUPER_MASK | GDK_META_MASK)) != 0) return false;
  const bool control = (state & GDK_CONTROL_MASK) != 0;
  const bool covered = keyboard_.libraryHasKeys();
  GtkWidget* gtkFocus = gtk_window_get_focus(toplevel_);
  const bool inPage = gtkFocus && gtkFocus != viewsLayer_ && gtk_widget_is_ancestor(gtkFocus, viewsLayer_);
  switch (event->key.keyval) {
    case GDK_KEY_Tab:
    case GDK_KEY_KP_Tab:
    case GDK_KEY_ISO_Left_Tab: {
      if (control) return false;
      // WebKit gave the focus away for this Tab already (`onOverlayFocus`) and hands the same Tab
      // back through GTK's dispatch, where it must not move the focus a second time.
      if (pageTabSpent_ && event->key.time == pageTab_) {
        pageTabSpent_ = false;
        return true;
      }
      if (inPage) {
        // The page moves its own focus; after its last element WebKit gives the focus away and
        // hands this Tab on to GTK, which must not move it again (`onOverlayFocus`).
        pageTab_ = event->key.time;
        pageTabSpent_ = false;
        return false;
      }
      // Over the host GTK moves the focus (through `onOverlayFocus`).
      if (!covered) return false;
      const bool back = event->key.keyval == GDK_KEY_ISO_Left_Tab || (state & GDK_SHIFT_MASK);
      move(back ? Direction::backward : Direction::forward, true);
      return true;
    }
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
    case GDK_KEY_space:
    case GDK_KEY_KP_Space:
      // A page presses its own links and buttons.
      if (control || inPage) return false;
      return activate();
    case GDK_KEY_Up:
    case GDK_KEY_KP_Up:
    case GDK_KEY_Down:
    case GDK_KEY_KP_Down:
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left:
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right: {
      if (control || inPage) return false;
      if (auto view = focused()) {
        const guint key = event->key.keyval;
        const Arrow arrow = key == GDK_KEY_Up || key == GDK_KEY_KP_Up       ? Arrow::up
                            : key == GDK_KEY_Down || key == GDK_KEY_KP_Down ? Arrow::down
                            : key == GDK_KEY_Left || key == GDK_KEY_KP_Left ? Arrow::left
                                                                            : Arrow::right;
        if (auto next = nearestToward(currentChain(), *view, arrow)) focusView(next);
        return true;
      }
      // No control takes them: they scroll the covering window's page.
      return covered && !editingText() && scrollPage(event);
    }
    case GDK_KEY_Page_Up:
    case GDK_KEY_KP_Page_Up:
    case GDK_KEY_Page_Down:
    case GDK_KEY_KP_Page_Down:
      return !control && !inPage && covered && scrollPage(event);
    case GDK_KEY_Home:
    case GDK_KEY_KP_Home:
    case GDK_KEY_End:
    case GDK_KEY_KP_End:
      // Without Control they move the edited text's caret.
      if (inPage || !covered || (!control && (editingText() || focused()))) return false;
      return scrollPage(event);
    default:
      return false;
  }
}

// Scrolls the covering window's largest shown page as the key asks.
bool ControlFocus::scrollPage(GdkEvent* event) {
  const char* script = scrollScript(event->key.keyval);
  if (!script) return false;
  std::shared_ptr<ui::View> largest;
  double largestArea = 0;
  for (const auto& view : currentChain()) {
    if (!isLivePage(*view)) continue;
    const ui::Rect shown = visibleScreenRect(*view);
    if (shown.width * shown.height > largestArea) {
      largestArea = shown.width * shown.height;
      largest = view;
    }
  }
  auto* engine = largest ? liveEngine(*largest) : nullptr;
  if (!engine) return false;
  engine->evaluateScript(script);
  return true;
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
  focusView(views[static_cast<std::size_t>(next)], direction);
  return true;
}

void ControlFocus::focusView(const std::shared_ptr<ui::View>& view, Direction direction) {
  if (GtkWidget* page = pageWidgetOf(*view); page && gtk_widget_is_ancestor(page, viewsLayer_)) {
    enterPage(view, page, direction);
    changed_();
    return;
  }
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

// Gives a page GTK's focus and lets the engine put it on its first element (its last backward), in
// its own order; a page without one hands the focus on at once.
void ControlFocus::enterPage(const std::shared_ptr<ui::View>& page, GtkWidget* widget, Direction direction) {
  if (auto edited = editingText()) edited->resignFirstResponder();
  focused_ = page;
  gtk_widget_grab_focus(widget);
  const std::uint32_t time = gtk_get_current_event_time();
  pageTab_ = time;
  pageTabSpent_ = false;
  sendTab(widget, GTK_WIDGET(toplevel_), direction == Direction::backward, time);
}

// Presses the focused control as a click on its middle does.
bool ControlFocus::activate() {
  auto view = focused();
  if (!view || isLivePage(*view)) return false;
  std::erase_if(pressed_, [&](const std::weak_ptr<ui::View>& p) { return p.expired() || p.lock() == view; });
  pressed_.push_back(view);
  if (pressed_.size() > kRememberedPresses) pressed_.erase(pressed_.begin());
  auto window = view->window();
  const ui::Rect rect = view->convert(view->bounds(), window.get());
  ui::tap(window, ui::Point{rect.x + rect.width / 2, rect.y + rect.height / 2});
  changed_();
  return true;
}

// GTK asks the host window's content to move the focus: the host's widgets come first, then the
// library's controls; under a covering library window or an open menu only the latter.
int ControlFocus::onOverlayFocus(GtkWidget* overlay, int direction, void* data) {
  auto* self = static_cast<ControlFocus*>(data);
  g_signal_stop_emission_by_name(overlay, "focus");
  GtkWidget* gtkFocus = gtk_window_get_focus(self->toplevel_);
  std::optional<std::uint32_t> keyTime;
  if (GdkEvent* current = gtk_get_current_event()) {
    if (current->type == GDK_KEY_PRESS) keyTime = current->key.time;
    gdk_event_free(current);
  }
  // WebKit moved the focus out of its page for this Tab already and then handed the Tab to GTK.
  if (self->pageTabSpent_ && keyTime && keyTime == self->pageTab_) {
    self->pageTabSpent_ = false;
    return TRUE;
  }
  const auto fromPage = self->pageHolding(gtkFocus);
  if (fromPage) {
    // Outside any key event it is WebKit giving the focus away after the page's last element.
    if (!keyTime) self->pageTabSpent_ = true;
    self->focused_ = fromPage;
  }
  const bool inLibrary = gtkFocus == self->viewsLayer_ || fromPage;
  const auto hostMoves = [&] {
    return self->hostChild_ && gtk_widget_child_focus(self->hostChild_, static_cast<GtkDirectionType>(direction));
  };
  const auto way = direction == GTK_DIR_TAB_FORWARD ? Direction::forward : Direction::backward;
  gboolean moved = FALSE;
  if (direction != GTK_DIR_TAB_FORWARD && direction != GTK_DIR_TAB_BACKWARD) {
    // The arrow keys move among the host's widgets only (the library's take them in `claims`).
    moved = !self->keyboard_.libraryHasKeys() && !inLibrary && hostMoves();
  } else if (self->cyclesInChain()) {
    self->move(way, true);
    moved = TRUE;
  } else if (inLibrary) {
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
  return moved;
}

void ControlFocus::onSetFocus(GtkWindow*, GtkWidget* widget, void* data) {
  auto* self = static_cast<ControlFocus*>(data);
  if (!widget || widget == self->viewsLayer_) return;
  // GTK's focus inside a page (a click, WebKit's own move) gives that page the focus.
  if (auto page = self->pageHolding(widget)) {
    if (self->focused_.lock() != page) {
      self->focused_ = page;
      self->changed_();
    }
    return;
  }
  // A click into a host widget takes the focus from the library's control.
  if (!self->focused_.expired()) {
    self->focused_.reset();
    self->changed_();
  }
}

}  // namespace wombat::desktop
