#pragma once

#include "wombat/sdk/screen_factories.h"

namespace wombat {

/// The factories of the library's real screens, which the public entry point installs into the
/// shared runtime before its first use. Only this top-level target may name the screens.
ScreenFactories screenFactories();

}  // namespace wombat
