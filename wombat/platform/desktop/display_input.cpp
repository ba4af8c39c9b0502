/*
 * Decides for each GTK event whether the library's views take it, and if so turns it into touches,
 * scrolling, key presses or text edits. `claims` sorts by event type; a true result means GTK must
 * not deliver the event, a false one lets it go on to the host or a live page. Pointer and touch
 * owners are settled at the press and kept until the release, so one gesture never changes sides
 * halfway. Keys look up the edited text view anew each time and offer the key to the input method
 * first, whose result comes back through the `commit` signal.
 */
#include "wombat/platform/desktop/display_input.h"

#include <gtk/gtk.h>

#include <cstdint>
#include <string>

#include "wombat/platform/desktop/key_translation.h"
#include "wombat/platform/desktop/keyboard_owner.h"
#include "wombat/platform/desktop/screen_geometry.h"
#include "wombat/platform/ui/key_routing.h"
#include "wombat/platform/ui/responder.h"
#include "wombat/platform/ui/window.h"

namespace wombat::desktop {
namespace {

// Points a wheel notch scrolls the library's own scroll views.
constexpr double kWheelStep = 40;

class GtkClipboardAccess final : public ClipboardAccess {
 public:
  // The length is passed in bytes, and GTK keeps its own copy, so `text` need not outlive the
  // call.
  void setText(const std::string& text) override {
    gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), text.data(), static_cast<gint>(text.size()));
  }
  // The answer arrives later from the main loop, so `done` moves to the heap and travels as the
  // plain data pointer; a capturing lambda would not convert to GTK's C callback.
  void requestText(std::function<void(std::optional<std::string>)> done) override {
    auto* callback = new std::function<void(std::optional<std::string>)>(std::move(done));
    gtk_clipboard_request_text(
        gtk_clipboard_get(GDK_SELECTION_CLIPBOARD),
        [](GtkClipboard*, const gchar* text, gpointer data) {
          // Takes ownership back, so the function is freed once it has run. A null `text` means
          // the clipboard held nothing readable as text, and becomes `nullopt`.
          std::unique_ptr<std::function<void(std::optional<std::string>)>> own(
              static_cast<std::function<void(std::optional<std::string>)>*>(data));
          (*own)(text ? std::optional<std::string>(text) : std::nullopt);
        },
        callback);
  }
};

}  // namespace

// `keyboard` is kept by reference and the widgets as plain pointers, so they must outlive this
// object.
DisplayInput::DisplayInput(GtkWidget* toplevel, GtkWidget* overlay, const KeyboardOwner& keyboard,
                           std::function<void()> changed)
    : toplevel_(toplevel),
      overlay_(overlay),
      keyboard_(keyboard),
      changed_(std::move(changed)),
      im_(gtk_im_multicontext_new()),
      clipboard_(std::make_unique<GtkClipboardAccess>()) {
  g_signal_connect(im_, "commit", G_CALLBACK(&DisplayInput::committed), this);
  // Before the toplevel is realized it has no GDK window; `windowRealized` then sets it later.
  if (GdkWindow* window = gtk_widget_get_window(toplevel_)) gtk_im_context_set_client_window(im_, window);
}

DisplayInput::~DisplayInput() {
  touches_.cancelAll(0);
  // The handler carries a raw `this`, so it is disconnected before our reference goes: the context
  // could live on if something else holds one.
  g_signal_handlers_disconnect_by_data(im_, this);
  gtk_im_context_set_client_window(im_, nullptr);
  g_object_unref(im_);
}

void DisplayInput::windowRealized() { gtk_im_context_set_client_window(im_, gtk_widget_get_window(toplevel_)); }

void DisplayInput::windowFocusChanged(bool in) {
  if (in) {
    gtk_im_context_focus_in(im_);
  } else {
    gtk_im_context_focus_out(im_);
  }
}

bool DisplayInput::claims(GdkEvent* event) {
  switch (event->type) {
    case GDK_BUTTON_PRESS:
    case GDK_2BUTTON_PRESS:
    case GDK_3BUTTON_PRESS:
    case GDK_BUTTON_RELEASE:
    case GDK_MOTION_NOTIFY:
      // A touchscreen's emulated pointer repeats its touch events: they are taken as touches.
      if (gdk_event_get_pointer_emulated(event)) return false;
      return onPointer(event);
    case GDK_TOUCH_BEGIN:
    case GDK_TOUCH_UPDATE:
    case GDK_TOUCH_END:
    case GDK_TOUCH_CANCEL:
      return onTouch(event);
    case GDK_SCROLL:
      return onScroll(event);
    case GDK_KEY_PRESS:
    case GDK_KEY_RELEASE:
      return onKey(event);
    default:
      return false;
  }
}

// Read-only text views are returned too, which lets `onKey` copy from them; callers that change
// text by key check `isEditable` themselves.
std::shared_ptr<ui::TextView> DisplayInput::editedText() const {
  auto text = std::dynamic_pointer_cast<ui::TextView>(ui::Responder::currentFirstResponder());
  if (!text || !text->window() || !isShown(*text)) return nullptr;
  return text;
}

std::optional<ui::Point> DisplayInput::screenPointOf(GdkEvent* event) const {
  gdouble rootX = 0, rootY = 0;
  if (!gdk_event_get_root_coords(event, &rootX, &rootY)) return std::nullopt;
  GdkWindow* window = gtk_widget_get_window(overlay_);
  if (!window) return std::nullopt;
  gint originX = 0, originY = 0;
  gdk_window_get_origin(window, &originX, &originY);
  // A widget without its own GDK window reports its parent's, so its offset inside that window is
  // added. With root (500, 300), window origin (100, 50) and allocation (0, 40) the result is
  // (400, 210).
  if (!gtk_widget_get_has_window(overlay_)) {
    GtkAllocation allocation;
    gtk_widget_get_allocation(overlay_, &allocation);
    originX += allocation.x;
    originY += allocation.y;
  }
  return ui::Point{rootX - originX, rootY - originY};
}

// The pointer and touches ---------------------------------------------------------------------

bool DisplayInput::onPointer(GdkEvent* event) {
  const auto point = screenPointOf(event);
  if (!point) return false;
  // GDK counts in milliseconds, the touches in seconds: 1500 becomes 1.5.
  const double time = gdk_event_get_time(event) / 1000.0;
  switch (event->type) {
    case GDK_BUTTON_PRESS: {
      if (event->button.button != 1) return ownsPoint(*point) && !mouseOwner_;
      // A press while the last one still counts as down means its release never came here; the old
      // touch is ended before a new one starts under the same id 0.
      if (mouseOwner_ == PointerOwner::views) touches_.release(0, *point, time);
      mouseOwner_ = touches_.press(0, *point, time, &isLivePage);
      if (*mouseOwner_ == PointerOwner::views) {
        changed_();
        return true;
      }
      // A click into a page or the host ends the views' editing, as a tap outside would.
      if (auto text = editedText()) text->resignFirstResponder();
      return false;
    }
    case GDK_2BUTTON_PRESS:
    case GDK_3BUTTON_PRESS:
      // GDK sends these in addition to the ordinary press, which has already set the owner, so
      // they only follow it and start no second touch.
      return mouseOwner_ == PointerOwner::views;
    case GDK_MOTION_NOTIFY:
      if (mouseOwner_ == PointerOwner::views) {
        touches_.move(0, *point, time);
        changed_();
        return true;
      }
      return false;
    case GDK_BUTTON_RELEASE: {
      if (event->button.button != 1) return ownsPoint(*point) && !mouseOwner_;
      const auto owner = mouseOwner_;
      mouseOwner_.reset();
      if (owner != PointerOwner::views) return false;
      // Read while the touch still exists, since the release ends it.
      auto touched = touches_.touchedView(0);
      touches_.release(0, *point, time);
      focusTextOf(touched);
      changed_();
      return true;
    }
    default:
      return false;
  }
}

bool DisplayInput::onTouch(GdkEvent* event) {
  const auto point = screenPointOf(event);
  if (!point) return false;
  const double time = gdk_event_get_time(event) / 1000.0;
  // Sequence 0 is the mouse; a touch's sequence pointer is unique while the finger is down.
  const int sequence = static_cast<int>(reinterpret_cast<std::uintptr_t>(event->touch.sequence) & 0x7fffffff) | 1;
  switch (event->type) {
    case GDK_TOUCH_BEGIN: {
      // Forcing the low bit of the id to 1 keeps it from being the mouse's 0: 0x1000 becomes
      // 0x1001.
      const auto owner = touches_.press(sequence, *point, time, &isLivePage);
      touchOwners_[sequence] = owner;
      if (owner != PointerOwner::views) return false;
      changed_();
      return true;
    }
    case GDK_TOUCH_UPDATE:
      if (touchOwners_[sequence] != PointerOwner::views) return false;
      touches_.move(sequence, *point, time);
      changed_();
      return true;
    case GDK_TOUCH_END:
    case GDK_TOUCH_CANCEL: {
      const auto owner = touchOwners_[sequence];
      touchOwners_.erase(sequence);
      if (owner != PointerOwner::views) return false;
      auto touched = touches_.touchedView(sequence);
      touches_.release(sequence, *point, time);
      // A cancelled touch moves no keyboard focus, as it was not a finished tap.
      if (event->type == GDK_TOUCH_END) focusTextOf(touched);
      changed_();
      return true;
    }
    default:
      return false;
  }
}

bool DisplayInput::onScroll(GdkEvent* event) {
  const auto point = screenPointOf(event);
  if (!point) return false;
  double dx = 0, dy = 0;
  switch (event->scroll.direction) {
    case GDK_SCROLL_UP:
      dy = -kWheelStep;
      break;
    case GDK_SCROLL_DOWN:
      dy = kWheelStep;
      break;
    case GDK_SCROLL_LEFT:
      dx = -kWheelStep;
      break;
    case GDK_SCROLL_RIGHT:
      dx = kWheelStep;
      break;
    case GDK_SCROLL_SMOOTH:
      // Smooth deltas are fractions of a notch: 0.5 scrolls 20 points.
      dx = event->scroll.delta_x * kWheelStep;
      dy = event->scroll.delta_y * kWheelStep;
      break;
  }
  auto [window, hit] = ui::WindowList::shared().hitTest(*point);
  if (!window) return false;
  for (auto view = hit; view; view = view->superview()) {
    if (isLivePage(*view)) return false;  // the page scrolls itself
  }
  if (scrollViewsAt(*point, dx, dy, &isLivePage)) changed_();
  // Claimed even when nothing scrolled, so the wheel does not reach the host beneath a library
  // window.
  return true;
}

bool DisplayInput::ownsPoint(ui::Point point) const {
  auto [window, hit] = ui::WindowList::shared().hitTest(point);
  if (!window) return false;
  for (auto view = hit; view; view = view->superview()) {
    if (isLivePage(*view)) return false;
  }
  return true;
}

// A click that ends on a text view gives it the keyboard, with the caret at the end.
void DisplayInput::focusTextOf(const std::shared_ptr<ui::View>& touched) {
  for (auto view = touched; view; view = view->superview()) {
    auto text = std::dynamic_pointer_cast<ui::TextView>(view);
    if (!text) continue;
    // The nearest enclosing text view decides: if it cannot be edited, the search stops rather
    // than trying one further out.
    if (!text->isEditable() || !text->canBecomeFirstResponder()) return;
    // A view that already has the keyboard keeps its caret where it is.
    if (ui::Responder::currentFirstResponder() != text) giveKeyboard(text);
    return;
  }
}

bool DisplayInput::giveKeyboard(const std::shared_ptr<ui::TextView>& text) {
  if (!text->becomeFirstResponder()) return false;
  // An empty range after the last character: a text of size 5 gets {5, 0}.
  text->setSelectedRange(ui::TextRange{text->text().size(), 0});
  gtk_im_context_focus_in(im_);
  // Drops a half-composed character left from the view edited before.
  gtk_im_context_reset(im_);
  changed_();
  return true;
}

// Keys ------------------------------------------------------------------------------------------

bool DisplayInput::onKey(GdkEvent* event) {
  // What the views leave goes to GTK unless a library window covering the host has the keys.
  const bool leave = keyboard_.mayDeliverToGtk();
  auto text = editedText();
  const bool canEdit = text && text->isEditable();
  // Releases are offered too, since input methods may track them. A plain letter is often
  // committed inside this call, so `onCommit` has already inserted it; returning here keeps it
  // from being typed twice below.
  if (canEdit && gtk_im_context_filter_keypress(im_, &event->key)) {
    changed_();
    return true;
  }
  if (event->type != GDK_KEY_PRESS) return canEdit || !leave;
  const KeyCommand command = translateKey(event->key.keyval, event->key.state);
  switch (command.kind) {
    case KeyCommand::Kind::none:
      return !leave;
    case KeyCommand::Kind::escape:
      if (ui::sendKeyToKeyWindow(ui::KeyPress{ui::KeyPress::Key::escape, command.shift})) {
        changed_();
        return true;
      }
      return !leave;
    case KeyCommand::Kind::enter:
      if (!canEdit) return !leave;
      // The key window's responders come first; a newline is inserted only if none of them used
      // the key.
      if (ui::sendKeyToKeyWindow(ui::KeyPress{ui::KeyPress::Key::enter, command.shift})) {
        changed_();
        return true;
      }
      applyEdit(*text, EditKey::newline, false);
      return true;
    case KeyCommand::Kind::edit: {
      if (!text) return !leave;
      // Edit keys other than copy and cut are claimed even if they changed nothing, so they do not
      // also act on the host.
      const bool used = applyEdit(*text, command.edit, command.shift);
      // Copying with nothing selected here lets a page with a selection copy its own.
      return used || (command.edit != EditKey::copy && command.edit != EditKey::cut) || !leave;
    }
    case KeyCommand::Kind::text:
      if (!canEdit) return !leave;
      editing_.type(*text, command.text);
      changed_();
      return true;
  }
  return !leave;
}

bool DisplayInput::applyEdit(ui::TextView& text, EditKey key, bool shift) {
  const bool used = editing_.apply(text, key, shift, clipboard_.get());
  changed_();
  return used;
}

void DisplayInput::onCommit(const char* committed) {
  // A commit can also come outside a key press, so the target is looked up now; with no edited
  // text or an empty string it is dropped.
  if (auto text = editedText(); text && committed && *committed) {
    editing_.type(*text, committed);
    changed_();
  }
}

void DisplayInput::committed(GtkIMContext*, char* text, void* data) {
  static_cast<DisplayInput*>(data)->onCommit(text);
}

}  // namespace wombat::desktop
