#pragma once

#include <memory>
#include <optional>
#include <string>

#include "wombat/platform/ui/geometry.h"

namespace wombat::ui {

class ActivityViewController;
class AlertController;
class ImageViewerController;
class View;

/// What the system shows on its own on a phone and a desktop host must decide how to show: alerts
/// and action sheets, the share sheet, the full-screen image viewer, the toast activity indicator,
/// and opening a URL outside the application, and the pasteboard. A desktop host gets services over
/// its desktop (installed by the library's display wiring); without one, the services are absent:
/// each request is logged and reports failure. Tests install recording services.
class HostServices {
 public:
  virtual ~HostServices() = default;

  /// The installed services (absent ones until the host or the display wiring installs its own).
  static HostServices& current();
  /// Installs `services` (null: absent ones); returns the previous ones.
  static std::shared_ptr<HostServices> install(std::shared_ptr<HostServices> services);

  /// Shows `alert`; the host calls `alert->chooseAction(index)` when the user picks a button.
  virtual void showAlert(const std::shared_ptr<AlertController>& alert) = 0;
  /// Takes away an alert that is dismissed in code (or after a choice).
  virtual void hideAlert(const AlertController& alert) = 0;
  /// Shows the share sheet; the host calls `sheet->finish()` when the user is done.
  virtual void showShareSheet(const std::shared_ptr<ActivityViewController>& sheet) = 0;
  virtual void hideShareSheet(const ActivityViewController& sheet) = 0;
  /// Shows the image viewer; the host calls `viewer->close()` when the user closes it.
  virtual void showImageViewer(const std::shared_ptr<ImageViewerController>& viewer) = 0;
  virtual void hideImageViewer(const ImageViewerController& viewer) = 0;
  /// Shows a spinning activity indicator over `view`, centred at `center` (the view's coordinates).
  virtual void showToastActivity(const std::shared_ptr<View>& view, Point center) = 0;
  virtual void hideToastActivity(const std::shared_ptr<View>& view) = 0;
  /// Opens `url` outside the application (a browser, a messenger). Only URLs that the
  /// application's `open` accepted arrive here. False (with a log line) when it could not be opened.
  virtual bool openURL(const std::string& url) = 0;
  /// Puts `text` on the pasteboard (the system clipboard on a desktop); false when there is none.
  virtual bool setPasteboardString(const std::string& text) { return false; }
  /// The pasteboard's text; absent when it holds none or there is no pasteboard.
  virtual std::optional<std::string> pasteboardString() const { return std::nullopt; }
};

}  // namespace wombat::ui
