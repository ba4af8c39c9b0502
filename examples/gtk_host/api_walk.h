#pragma once

#include <functional>
#include <memory>

#include "wombat/platform/app/host_view.h"

namespace gtk_host {

/// Walks through the chat with the library's API only, no input events, so that it runs on any
/// GDK backend (Wayland has no XTest): waits for the chat button over the window, opens the chat
/// with `openChat`, waits until its page has loaded and shows the service's welcome, closes it with
/// `closeChat` and checks that its screens are released. Each step prints a line; `done` gets
/// whether every step passed. Starts once GTK's loop runs.
void startApiWalk(std::shared_ptr<wombat::HostView> buttonView, std::function<void(bool passed)> done);

}  // namespace gtk_host
