#pragma once

#include <memory>
#include <string>

#include "wombat/platform/ui/geometry.h"

namespace wombat::ui {

class ActivityViewController;
class AlertController;
class ImageViewerController;
class View;

/// What the system shows on its own on a phone and a desktop host must decide how to show: alerts
/// and action sheets, the share sheet, the full-screen image viewer, the toast activity indicator,
/// and opening a URL outside the application. The host installs its own; the default records.
class HostServices {
 public:
  virtual ~HostServices() = default;

  /// The installed services (a recording one until the host installs its own).
  static HostServices& current();
  /// Installs `services` (null: a fresh recording one); returns the previous ones.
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
  /// application's `open` accepted arrive here.
  virtual void openURL(const std::string& url) = 0;
};

}  // namespace wombat::ui
