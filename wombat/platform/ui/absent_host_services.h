#pragma once

#include "wombat/platform/ui/host_services.h"

namespace wombat::ui {

/// The host services of a process with no host to show anything: a library used without a
/// display. Every request is written to the system log and reports failure; nothing is shown, and
/// presented alerts and sheets stay until dismissed in code.
class AbsentHostServices : public HostServices {
 public:
  void showAlert(const std::shared_ptr<AlertController>& alert) override;
  void hideAlert(const AlertController& alert) override {}
  void showShareSheet(const std::shared_ptr<ActivityViewController>& sheet) override;
  void hideShareSheet(const ActivityViewController& sheet) override {}
  void showImageViewer(const std::shared_ptr<ImageViewerController>& viewer) override;
  void hideImageViewer(const ImageViewerController& viewer) override {}
  void showToastActivity(const std::shared_ptr<View>& view, Point center) override {}
  void hideToastActivity(const std::shared_ptr<View>& view) override {}
  bool openURL(const std::string& url) override;
  bool setPasteboardString(const std::string& text) override;
};

}  // namespace wombat::ui
