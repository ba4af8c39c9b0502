#pragma once

#include <filesystem>

namespace wombat::local_service {
class LocalService;
}

namespace console_host {

/// The chat part of the demo, after the console steps, against the in-process stand-in: opens the
/// chat window (the real screens, with WebKitGTK drawing the widget pages on the display that
/// `VirtualDisplay` prepared), types a message into the composer and sends it, lets the stand-in's
/// operator answer and waits for the answer on the chat page, opens the dialog list from the
/// header's menu button, and writes a picture of the chat screen ("chat.png") and of the dialog
/// list ("dialogs.png") into `picturesFolder`. Steps are numbered from `firstStep`; the first
/// failure ends the program.
void runChatSteps(wombat::local_service::LocalService& service, int firstStep,
                  const std::filesystem::path& picturesFolder);

}  // namespace console_host
