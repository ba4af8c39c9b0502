#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "wombat/platform/ui/view.h"

namespace wombat::ui {

class DamageTracker;

/// The stacking level of a window: higher levels lie above lower ones.
struct WindowLevel {
  static constexpr double normal = 0;
  static constexpr double statusBar = 1000;
  static constexpr double alert = 2000;
};

/// The appearance a window asks its contents for: the system's, or always light or dark.
enum class UserInterfaceStyle { unspecified, light, dark };

/// A root view on the screen: the top of a view tree with a level, a key state and safe-area insets.
/// Its frame is in screen coordinates. Windows start hidden; a visible window is in `WindowList`.
class Window : public View {
 public:
  explicit Window(const Rect& frame = {});
  ~Window() override;

  double windowLevel() const { return level_; }
  void setWindowLevel(double level);
  /// Shows the window and makes it the key window.
  void makeKeyAndVisible();
  void makeKey();
  bool isKeyWindow() const;
  void setHidden(bool hidden) override;
  /// Insets of the areas covered by bars and rounded corners, set by the host or a test.
  EdgeInsets safeAreaInsets() const override { return safeAreaInsets_; }
  void setSafeAreaInsets(const EdgeInsets& insets);
  /// The appearance the window keeps whatever the system uses; `unspecified` follows the system.
  UserInterfaceStyle overrideUserInterfaceStyle() const { return interfaceStyle_; }
  void setOverrideUserInterfaceStyle(UserInterfaceStyle style) { interfaceStyle_ = style; }

  /// Hooks for the key state; subclasses (and the controllers' windows) react here.
  virtual void becomeKeyWindow() {}
  virtual void resignKeyWindow() {}

  /// Screen coordinates into the window's own, and back, through its frame and transform.
  Point convertFromScreen(Point p) const { return pointFromSuperview(p); }
  Point convertToScreen(Point p) const { return pointToSuperview(p); }

  /// Delivers one touch event to the views: recognisers first, then the touched views' handlers.
  void sendEvent(const TouchSet& changed, const Event& event);

  // Damage, for a display that redraws only what changed. Tracking starts with the first call.
  /// Runs on the main queue after a layout-and-display pass that changed the window's drawing, once
  /// until the damage is taken.
  void setDamageHandler(std::function<void()> handler);
  /// The areas whose drawing changed since the last call, in the bounds' coordinates (whole points,
  /// merged into a few rectangles, inside the bounds); the first call answers the whole bounds.
  std::vector<Rect> takeDamage();
  /// Whether `takeDamage` would answer anything now.
  bool hasDamage();

 private:
  DamageTracker& damageTracker();

  double level_ = WindowLevel::normal;
  EdgeInsets safeAreaInsets_;
  UserInterfaceStyle interfaceStyle_ = UserInterfaceStyle::unspecified;
  std::function<void()> damageHandler_;
  std::unique_ptr<DamageTracker> damage_;
};

/// The visible windows of the process in screen order, and the key window.
class WindowList {
 public:
  static WindowList& shared();

  /// Visible windows from the bottom to the top: by level, then in the order they were shown.
  std::vector<std::shared_ptr<Window>> windows() const;
  std::shared_ptr<Window> keyWindow() const;
  /// The topmost visible window whose hit test answers for `screenPoint`, with the view it hit.
  std::pair<std::shared_ptr<Window>, std::shared_ptr<View>> hitTest(Point screenPoint,
                                                                    const Event* event = nullptr) const;

  // Called by windows.
  void windowDidShow(const std::shared_ptr<Window>& window);
  void windowDidHide(Window& window);
  void windowDidChangeLevel(Window& window);
  /// Makes `window` key; the previous key window resigns.
  void makeKey(const std::shared_ptr<Window>& window);
  /// Drops a key window that hid or went away; key status goes back to the latest visible one before it.
  void resignKey(Window& window);
  /// Forgets every window (tests).
  void reset();

 private:
  struct Entry {
    std::weak_ptr<Window> window;
    Window* raw;
    std::uint64_t order;
  };
  void prune();
  std::vector<Entry> visible_;
  std::vector<std::weak_ptr<Window>> keyHistory_;
  std::uint64_t nextOrder_ = 0;
  Window* currentKey_ = nullptr;
};

}  // namespace wombat::ui
