#include "wombat/public/wombat_gtk.h"

#include <optional>

#include "wombat/platform/desktop/atk_view_tree.h"
#include "wombat/platform/desktop/gio_host_services.h"
#include "wombat/platform/desktop/gtk_display.h"
#include "wombat/platform/desktop/window_presenter.h"
#include "wombat/platform/ui/host_services.h"
#include "wombat/platform/ui/window.h"
#include "wombat/public/desktop_notifications.h"
#include "wombat/public/wombat_sdk.h"
#include "wombat/sdk/wombat.h"

namespace wombat {
namespace {

// The library shown in a host's window for one facade's runtime, and what showing it changed in
// the process, given back when it ends.
struct Attachment {
  std::shared_ptr<desktop::GtkDisplay> display;
  // Whose chat the display closes when it goes.
  Wombat* facade = nullptr;
  // Process state that attaching replaced.
  std::shared_ptr<ui::HostServices> hostServices;
  // The notification centre before the desktop's took its place; null when none was installed.
  std::shared_ptr<notifications::NotificationCenter> notificationCenter;
};

// Never destroyed: `detach` or the window's destruction ends the attachment, never the exit.
std::optional<Attachment>& attachment() {
  static auto* slot = new std::optional<Attachment>();
  return *slot;
}

// Closes the runtime's chat, gives the window back and puts back the process state, in that order.
void endAttachment() {
  if (!attachment()) return;
  Attachment ending = std::move(*attachment());
  attachment().reset();
  ending.facade->closeChat();
  ending.display->detach();
  ui::HostServices::install(std::move(ending.hostServices));
  if (ending.notificationCenter) notifications::NotificationCenter::install(std::move(ending.notificationCenter));
}

std::shared_ptr<HostView> attachFor(GtkWindow* window, Wombat& facade) {
  if (attachment()) return nullptr;
  desktop::GtkDisplay::setAccessibleProvider([](GtkWidget* widget) {
    return desktop::makeAccessibleRoot(widget, [] { return ui::WindowList::shared().windows(); });
  });
  auto display = desktop::GtkDisplay::attach(window);
  if (!display) return nullptr;
  Attachment made;
  made.display = display;
  made.facade = &facade;
  // Links open in the browser, files with their applications, alerts as dialogs over the window.
  made.hostServices = ui::HostServices::install(std::make_shared<desktop::GioHostServices>(window));
  // Notifications go to the desktop's service; a click on one also brings the window forward.
  made.notificationCenter = installDesktopNotificationCenter(desktop::windowPresenter(window));
  attachment() = std::move(made);
  display->setWindowDestroyedHandler(&endAttachment);
  return display->hostWindow();
}

}  // namespace

std::shared_ptr<HostView> WombatGtk::attach(GtkWindow* window) {
  WombatSdk::shared();  // the real screens are installed before any is made
  return attachFor(window, Wombat::shared());
}

void WombatGtk::detach() { endAttachment(); }

bool WombatGtk::isAttached() { return attachment().has_value(); }

}  // namespace wombat
