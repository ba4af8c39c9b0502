#pragma once

#include <memory>

#include "wombat/platform/ui/font.h"
#include "wombat/platform/ui/view_controller.h"
#include "wombat/platform/ui/window.h"

namespace wombat {

class Hoverix;
class HoverixViewController;

/// The window that hosts a floating action button above the application. While the button is
/// closed it claims only the points on the button and on its shown items, so every other touch
/// reaches the application's windows below; while open it claims the whole screen.
class HoverixWindow : public ui::Window {
 public:
  explicit HoverixWindow(const ui::Rect& frame);
  bool pointInside(ui::Point point, const ui::Event* event) const override;
};

/// The root controller of the button window: its view holds one floating action button.
class HoverixViewController : public ui::ViewController {
 public:
  HoverixViewController();
  const std::shared_ptr<Hoverix>& hoverix() const { return hoverix_; }
  void viewDidLoad() override;

 private:
  std::shared_ptr<Hoverix> hoverix_;
};

/// The process-wide settings of the floating buttons (right-to-left mode, font) and a window of
/// its own that shows one button for the host, made on first use and kept for the process.
class HoverixManager {
 public:
  /// The process's manager (also reached as `Hoverix::global()`), made once.
  static HoverixManager& shared();
  HoverixManager();

  /// The window's button; makes the controller, not the window.
  std::shared_ptr<Hoverix> button();
  const ui::Font& font() const { return font_; }
  void setFont(const ui::Font& font) { font_ = font; }
  /// Mirrors the buttons, their items and bubbles for right-to-left languages.
  bool rtlMode() const { return rtlMode_; }
  void setRtlMode(bool on) { rtlMode_ = on; }

  /// Shows the window fully opaque, fading in over 0.3 s when `animated`.
  virtual void show(bool animated);
  /// Hides the window, after fading it out over 0.3 s when `animated`.
  virtual void hide(bool animated);
  virtual void toggle(bool animated);
  bool hidden();

  const std::shared_ptr<HoverixWindow>& hoverixWindow();
  const std::shared_ptr<HoverixViewController>& hoverixController();

  virtual ~HoverixManager() = default;
  HoverixManager(const HoverixManager&) = delete;
  HoverixManager& operator=(const HoverixManager&) = delete;

 private:
  std::shared_ptr<HoverixWindow> window_;
  std::shared_ptr<HoverixViewController> controller_;
  ui::Font font_ = ui::Font::systemFont(20);
  bool rtlMode_ = false;
};

}  // namespace wombat
