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

/// Walks through the chat in the real window as a user would, with real X input (XTest through
/// `xdotool`): clicks the host's own button beside the chat button, opens the chat button's menu
/// and closes it with Escape, opens the chat with its item, types a message with a non-ASCII word
/// and a paste and sends it with Enter, lets the stand-in's operator answer and reads the answer
/// on the live page, sends another with the send button, scrolls the page with the wheel, clicks
/// a link on the page, opens the dialog list, and leaves with Escape, checking that the chat's
/// screens are released. Screenshots come from the X server (into `pictures`, or
/// nowhere when it is empty). When `browserLog` names the file a fake browser writes the links it
/// is handed to, a link clicked on the live page must arrive there. Each step prints a line;
/// `done` gets whether every step passed. Starts once GTK's loop runs.
void startDriving(HostWindow& host, std::shared_ptr<wombat::HostView> buttonView,
                  wombat::local_service::LocalService& service, std::string pictures, std::string browserLog,
                  std::function<void(bool passed)> done);

}  // namespace gtk_host
