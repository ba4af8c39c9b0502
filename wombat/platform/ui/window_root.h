#pragma once

#include <memory>

namespace wombat::ui {

class ViewController;
class Window;

/// The controller that fills `window`, if one was set.
std::shared_ptr<ViewController> rootViewController(const Window& window);

/// Makes `controller` the root of `window` (null: none). The window keeps it; its view fills the
/// window under the views added later. The previous root leaves the window (disappearing if it was
/// shown); the new one appears at once when the window is visible, else once it is shown.
void setRootViewController(Window& window, std::shared_ptr<ViewController> controller);

/// Lets go of the root of a window that is being destroyed, at once: a root left in the table
/// until its next use would keep the controller and all it holds alive. A root that was shown
/// disappears first. Called by the window's destructor.
void windowWillBeDestroyed(const Window& window);

/// Brings the root controller's appearance (and that of what it presents) in line with the window's
/// visibility. Runs after a window is shown or hidden, and after it goes away.
void windowVisibilityDidChange(Window& window);

}  // namespace wombat::ui
