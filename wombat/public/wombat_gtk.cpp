#include "wombat/public/wombat_gtk.h"

#include "wombat/composer/input_bar.h"
#include "wombat/platform/desktop/atk_view_tree.h"
#include "wombat/platform/desktop/gio_host_services.h"
#include "wombat/platform/desktop/gtk_display.h"
#include "wombat/platform/desktop/window_presenter.h"
#include "wombat/platform/ui/text_view.h"
#include "wombat/platform/ui/window.h"
#include "wombat/public/desktop_notifications.h"
#include "wombat/public/escape_key.h"
#include "wombat/public/wombat_sdk.h"

namespace wombat {
namespace {

std::shared_ptr<desktop::GtkDisplay>& attached() {
  static std::shared_ptr<desktop::GtkDisplay> display;
  return display;
}

// The notification centre that `attach` replaced, given back by `detach` (never destroyed at exit).
std::shared_ptr<notifications::NotificationCenter>& centreBeforeAttach() {
  static auto* centre = new std::shared_ptr<notifications::NotificationCenter>();
  return *centre;
}

// Return in the composer sends as its send button does, when the button takes taps.
bool sendFromComposer(ui::TextView& text) {
  for (auto view = text.superview(); view; view = view->superview()) {
    auto bar = std::dynamic_pointer_cast<InputBar>(view);
    if (!bar) continue;
    const auto& send = bar->sendButton();
    if (!send || !send->isUserInteractionEnabled() || !send->isEnabled()) return true;
    send->sendActions(ui::ControlEvents::touchUpInside);
    return true;
  }
  return false;
}

// Escape closes a pop-up, the button's open menu, or the chat, as their close buttons do.
bool closeOnEscape() {
  return closeTopmostOnEscape([] { WombatSdk::shared().closeChat(); });
}

}  // namespace

std::shared_ptr<HostView> WombatGtk::attach(GtkWindow* window) {
  if (attached()) return nullptr;
  WombatSdk::shared();  // the real screens are installed before any is made
  desktop::GtkDisplay::setAccessibleProvider([](GtkWidget* widget) {
    return desktop::makeAccessibleRoot(widget, [] { return ui::WindowList::shared().windows(); });
  });
  auto display = desktop::GtkDisplay::attach(window);
  if (!display) return nullptr;
  display->setReturnKeyHandler(&sendFromComposer);
  display->setEscapeHandler(&closeOnEscape);
  // Links open in the browser, files with their applications, alerts as dialogs over the window.
  desktop::installDesktopHostServices(window);
  attached() = display;
  centreBeforeAttach() = installDesktopNotificationCenter(desktop::windowPresenter(window));
  return display->hostWindow();
}

void WombatGtk::detach() {
  if (!attached()) return;
  WombatSdk::shared().closeChat();
  attached().reset();
  if (auto previous = std::exchange(centreBeforeAttach(), nullptr))
    notifications::NotificationCenter::install(previous);
}

bool WombatGtk::isAttached() { return attached() != nullptr; }

}  // namespace wombat
