#pragma once

#include <functional>

typedef struct _GtkWindow GtkWindow;

namespace wombat::desktop {

/// A call that brings `window` to the front (shown, raised, focused as the window manager
/// allows) while it exists, and does nothing once it is destroyed. Main thread only.
std::function<void()> windowPresenter(GtkWindow* window);

}  // namespace wombat::desktop
