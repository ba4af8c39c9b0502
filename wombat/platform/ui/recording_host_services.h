#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "wombat/platform/ui/host_services.h"

namespace wombat::ui {

/// What was asked of the host.
enum class HostRequestKind {
  showAlert,
  hideAlert,
  showShareSheet,
  hideShareSheet,
  showImageViewer,
  hideImageViewer,
  showToastActivity,
  hideToastActivity,
  openURL,
};

/// One request to the host, as recorded: its kind, a short description (an alert's title, a URL,
/// the shared files) and the controller or view it concerns.
struct HostRequest {
  HostRequestKind kind;
  std::string description;
  std::weak_ptr<AlertController> alert;
  std::weak_ptr<ActivityViewController> shareSheet;
  std::weak_ptr<ImageViewerController> imageViewer;
  std::weak_ptr<View> view;
  Point center;
};

/// The host services without a host: each request is recorded and written to the system log;
/// nothing is shown. Tests read the requests and play the user (`chooseAlertAction`).
class RecordingHostServices : public HostServices {
 public:
  void showAlert(const std::shared_ptr<AlertController>& alert) override;
  void hideAlert(const AlertController& alert) override;
  void showShareSheet(const std::shared_ptr<ActivityViewController>& sheet) override;
  void hideShareSheet(const ActivityViewController& sheet) override;
  void showImageViewer(const std::shared_ptr<ImageViewerController>& viewer) override;
  void hideImageViewer(const ImageViewerController& viewer) override;
  void showToastActivity(const std::shared_ptr<View>& view, Point center) override;
  void hideToastActivity(const std::shared_ptr<View>& view) override;
  bool openURL(const std::string& url) override;
  bool setPasteboardString(const std::string& text) override;
  std::optional<std::string> pasteboardString() const override { return pasteboard_; }

  const std::vector<HostRequest>& requests() const { return requests_; }
  void clear() { requests_.clear(); }
  /// The alert shown last that is still on screen.
  std::shared_ptr<AlertController> visibleAlert() const;
  /// Chooses action `index` of the visible alert, as the user would; false when there is none.
  bool chooseAlertAction(std::size_t index);
  /// Whether a toast activity indicator is shown over `view`.
  bool isToastActivityShown(const View& view) const;
  /// The URLs opened so far.
  std::vector<std::string> openedURLs() const;

 private:
  void record(HostRequest request);

  std::vector<HostRequest> requests_;
  std::optional<std::string> pasteboard_;
  std::vector<std::weak_ptr<AlertController>> shownAlerts_;
  std::vector<std::weak_ptr<View>> toasts_;
};

}  // namespace wombat::ui
