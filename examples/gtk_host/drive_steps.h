#pragma once

#include <functional>
#include <memory>
#include <string>

#include "host_window.h"
#include "wombat/platform/app/host_view.h"

namespace wombat::local_service {
class LocalService;
}

namespace gtk_host {

/// What the walk needs besides the window and the stand-in.
struct DriveOptions {
  /// The folder the screenshots go to; none are taken when it is empty.
  std::string pictures;
  /// The file a fake browser writes the links it is handed to; the link step is left out when empty.
  std::string browserLog;
  /// The host's user as the stand-in knows it (its external id).
  std::string userId;
};

/// Walks through the chat in the real window as a user would, with real X input (XTest through
/// `xdotool`): clicks the host's own button beside the chat button, closes a pop-up campaign with
/// Escape, opens the chat button's menu and closes it with Escape, opens the chat with the open
/// button, types at once (the composer has the keyboard; Space and Return do not reach the host's
/// focused button under the chat) a message with a non-ASCII word and a paste and sends it with Enter, lets the
/// stand-in's operator answer and reads the answer on the live page, sends another with the send
/// button, scrolls the page with the wheel, clicks a link on the page (it must reach the fake
/// browser), opens the dialog list, and leaves with Escape, checking that the chat's screens are
/// released, the host's button has its focus back and the host's entry takes typing. The chat opened
/// again over a draft in the entry and closed with Escape gives the entry its focus back with the
/// draft unselected (typing adds to it). Then without a mouse: Tab from the entry reaches the chat button, Return opens
/// its menu (the arrow keys move to the item drawn in their direction, Tab stays in the menu) and the chat, which
/// stands at its newest message (Page_Up and Ctrl+End scroll it); Tab reaches the send button and the header's menu
/// button, whose dialog list's back button gives the focus back to it; Tab enters the list's page and Return on a row
/// opens its conversation; Escape closes and the chat button has the focus again. First of all the host's entry,
/// focused before the library attached, takes the first keys typed. Screenshots come from the X server. Each step
/// prints a line; `done` gets whether every step passed. Starts once GTK's loop runs.
void startDriving(HostWindow& host, std::shared_ptr<wombat::HostView> buttonView,
                  wombat::local_service::LocalService& service, DriveOptions options,
                  std::function<void(bool passed)> done);

}  // namespace gtk_host
