#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "wombat/platform/ui/geometry.h"

namespace wombat::ui {

class Window;

/// Where a scene is in its life.
enum class SceneActivationState { unattached, foregroundActive, foregroundInactive, background };

/// A scene the host runs the application's windows in, when its platform has scenes; a window
/// scene gives its windows its bounds.
struct Scene {
  std::string identifier;
  SceneActivationState activationState = SceneActivationState::unattached;
  bool isWindowScene = true;
  Rect bounds;
};

/// The running application as the view layer sees it: its windows and key window, the host's
/// scenes (none unless the host has them), the status bar's frame, the safe area, and opening URLs
/// outside the application through the host services.
class Application {
 public:
  static Application& shared();

  /// The key window, if any.
  std::shared_ptr<Window> keyWindow() const;
  /// The visible windows, bottom first.
  std::vector<std::shared_ptr<Window>> windows() const;

  /// The connected scenes in the host's order; empty when the host has none.
  const std::vector<Scene>& connectedScenes() const { return scenes_; }
  void setConnectedScenes(std::vector<Scene> scenes) { scenes_ = std::move(scenes); }

  /// The status bar's frame (zero when the host has none); the host sets it.
  Rect statusBarFrame() const { return statusBarFrame_; }
  void setStatusBarFrame(const Rect& frame) { statusBarFrame_ = frame; }

  /// The key window's safe-area insets; without a key window, the status bar's height on top.
  EdgeInsets safeArea() const;

  /// Whether `url` may be opened outside the application: http, https and the messengers' own
  /// schemes (Viber's "viber"), compared without regard to case.
  static bool canOpenURL(std::string_view url);
  /// Hands `url` to the host to open outside the application; refuses (false, with a log line)
  /// what `canOpenURL` does not accept, and is false when the host could not open it.
  bool open(const std::string& url);

 private:
  std::vector<Scene> scenes_;
  Rect statusBarFrame_;
};

}  // namespace wombat::ui
