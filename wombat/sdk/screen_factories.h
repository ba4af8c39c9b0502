#pragma once

#include <memory>

#include "wombat/sdk/chat_button.h"
#include "wombat/sdk/chat_ui.h"

namespace wombat {

/// The factories of the chat's screens and of the floating button that the process-wide runtime
/// (`SdkApp::shared()`) and facade (`Wombat::shared()`) are built with. The sdk layer sits below
/// the screens and never includes them; the library's top-level target installs the real
/// factories here before the first use, and headless ones serve where nothing is installed.
struct ScreenFactories {
  std::shared_ptr<ChatUiFactory> ui;
  std::shared_ptr<ChatButtonFactory> buttons;
};

/// Sets the factories that the shared runtime and facade take when they are first made; an empty
/// member leaves the headless default. Instances made before the call keep what they have.
void installScreenFactories(ScreenFactories factories);

/// The installed factories, each member the headless one where none was installed.
ScreenFactories installedScreenFactories();

}  // namespace wombat
