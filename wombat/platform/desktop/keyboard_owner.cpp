/*
 * Moves GTK's focus away from the host's widgets while a library window takes the keys, and back
 * afterwards. `update` compares the key window with `covering_` and covers or uncovers the host
 * only when going between no such window and one. The same `covering_` decides in
 * `mayDeliverToGtk` whether GTK may have a key.
 */
#include "wombat/platform/desktop/keyboard_owner.h"

#include <gtk/gtk.h>

#include "wombat/platform/desktop/screen_geometry.h"
#include "wombat/platform/ui/responder.h"

namespace wombat::desktop {

void giveHostFocusBack(GtkWidget* widget) {
  if (GTK_IS_ENTRY(widget)) {
    gtk_entry_grab_focus_without_selecting(GTK_ENTRY(widget));
  } else {
    gtk_widget_grab_focus(widget);
  }
}
namespace {

// The first shown, editable text view in `view`'s subtree that can take the keyboard.
std::shared_ptr<ui::TextView> firstEditableText(const std::shared_ptr<ui::View>& view) {
  // A hidden, transparent or disabled view rules out its whole subtree, while a text view that
  // merely cannot be edited still has its subviews searched.
  if (view->isHidden() || view->alpha() <= kInvisible || !view->isUserInteractionEnabled()) return nullptr;
  if (auto text = std::dynamic_pointer_cast<ui::TextView>(view)) {
    if (text->isEditable() && text->canBecomeFirstResponder()) return text;
  }
  for (const auto& sub : view->subviews()) {
    if (auto text = firstEditableText(sub)) return text;
  }
  return nullptr;
}

}  // namespace

KeyboardOwner::KeyboardOwner(GtkWindow* toplevel, GtkWidget* libraryLayer, std::shared_ptr<ui::Window> hostWindow,
                             std::function<bool(const std::shared_ptr<ui::TextView>&)> giveKeyboard)
    : toplevel_(toplevel),
      libraryLayer_(libraryLayer),
      hostWindow_(hostWindow),
      giveKeyboard_(std::move(giveKeyboard)) {}

KeyboardOwner::~KeyboardOwner() {
  // Uses `toplevel_`, which is held without a reference, so the window must still exist here.
  if (covering_) uncoverHost();
  // Unregisters the weak pointer; otherwise GLib would write to `hostFocus_` after this object is
  // gone.
  rememberHostFocus(nullptr);
}

void KeyboardOwner::update() {
  auto key = ui::WindowList::shared().keyWindow();
  const bool takesKeys = key && key != hostWindow_.lock() && !key->isHidden() && key->isUserInteractionEnabled();
  const ui::Window* now = takesKeys ? key.get() : nullptr;
  if (now != covering_) {
    // Going from one library window straight to another runs neither call, so the host widget
    // remembered at the first stays remembered; only the offer of the keyboard starts over.
    if (now && !covering_) coverHost();
    if (!now && covering_) uncoverHost();
    covering_ = now;
    keyboardGiven_ = false;
  }
  if (!now || keyboardGiven_) return;
  auto first = std::dynamic_pointer_cast<ui::View>(ui::Responder::currentFirstResponder());
  // A first responder already inside the window counts as given, so it is not replaced by the
  // first text view.
  if (first && first->isDescendant(*key)) {
    keyboardGiven_ = true;
  } else if (auto text = firstEditableText(key)) {
    // When no text view is found or it refuses, the flag stays false and the next `update` tries
    // again.
    keyboardGiven_ = giveKeyboard_(text);
  }
}

bool KeyboardOwner::mayDeliverToGtk() const {
  if (!covering_) return true;
  GtkWidget* focus = gtk_window_get_focus(toplevel_);
  return focus && (focus == libraryLayer_ || gtk_widget_is_ancestor(focus, libraryLayer_));
}

void KeyboardOwner::coverHost() {
  GtkWidget* focus = gtk_window_get_focus(toplevel_);
  // A live page of the library that had the focus is no host widget to give it back to.
  const bool hosts = focus && focus != libraryLayer_ && !gtk_widget_is_ancestor(focus, libraryLayer_);
  // Has to come before the focus is cleared, which would lose the widget to remember.
  rememberHostFocus(hosts ? focus : nullptr);
  if (focus) gtk_window_set_focus(toplevel_, nullptr);
}

void KeyboardOwner::uncoverHost() {
  // Copied first, because `rememberHostFocus(nullptr)` clears the field.
  GtkWidget* focus = hostFocus_;
  rememberHostFocus(nullptr);
  // The widget may have left this window while it was covered; then it is not focused.
  if (focus && gtk_widget_get_toplevel(focus) == GTK_WIDGET(toplevel_)) {
    giveHostFocusBack(focus);
  } else {
    // A library page may still hold GTK's focus: the host's window gets its default focus back.
    GtkWidget* current = gtk_window_get_focus(toplevel_);
    if (current && (current == libraryLayer_ || gtk_widget_is_ancestor(current, libraryLayer_))) {
      gtk_window_set_focus(toplevel_, nullptr);
    }
  }
}

void KeyboardOwner::rememberHostFocus(GtkWidget* widget) {
  // The registration is tied to the field's address and the old widget, so it is removed before
  // the field changes.
  if (hostFocus_) g_object_remove_weak_pointer(G_OBJECT(hostFocus_), reinterpret_cast<gpointer*>(&hostFocus_));
  hostFocus_ = widget;
  if (hostFocus_) g_object_add_weak_pointer(G_OBJECT(hostFocus_), reinterpret_cast<gpointer*>(&hostFocus_));
}

}  // namespace wombat::desktop
