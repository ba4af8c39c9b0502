/*
 * Stands in for a host by turning each show, hide and open call into a logged, stored request.
 * Beside that history it tracks which alerts and toast indicators are up, which is what the
 * queries and the simulated alert choice read. Alerts, sheets, viewers and views are held weakly,
 * so recording never keeps them alive. Clearing the requests leaves the shown alerts, the toasts
 * and the pasteboard as they were.
 */
#include "wombat/platform/ui/recording_host_services.h"

#include <algorithm>

#include "wombat/platform/log/system_log.h"
#include "wombat/platform/ui/activity_view_controller.h"
#include "wombat/platform/ui/alert_controller.h"
#include "wombat/platform/ui/image_viewer_controller.h"
#include "wombat/platform/ui/view.h"

namespace wombat::ui {

namespace {

const char* kindName(HostRequestKind kind) {
  switch (kind) {
    case HostRequestKind::showAlert:
      return "show alert";
    case HostRequestKind::hideAlert:
      return "hide alert";
    case HostRequestKind::showShareSheet:
      return "show share sheet";
    case HostRequestKind::hideShareSheet:
      return "hide share sheet";
    case HostRequestKind::showImageViewer:
      return "show image viewer";
    case HostRequestKind::hideImageViewer:
      return "hide image viewer";
    case HostRequestKind::showToastActivity:
      return "show toast activity";
    case HostRequestKind::hideToastActivity:
      return "hide toast activity";
    case HostRequestKind::openURL:
      return "open URL";
  }
  return "request";
}

// Prefers a non-empty plain title, then the attributed one, and adds the actions in order, as in
// "Delete? [Cancel] [OK]". Without a title the text starts with the space before the first
// bracket.
std::string alertDescription(const AlertController& alert) {
  std::string text;
  if (alert.alertTitle() && !alert.alertTitle()->empty()) {
    text = *alert.alertTitle();
  } else if (alert.attributedTitle()) {
    text = alert.attributedTitle()->string;
  }
  for (const auto& action : alert.actions()) text += " [" + action->title() + "]";
  return text;
}

// Puts a space before an item only once there is text, so leading empty items leave no trace,
// while a later one still adds its space: "a", "" and "b" give "a", two spaces, "b".
std::string joined(const std::vector<std::string>& items) {
  std::string text;
  for (const auto& item : items) text += (text.empty() ? "" : " ") + item;
  return text;
}

}  // namespace

void RecordingHostServices::record(HostRequest request) {
  // Logged before the request is moved into the list, since its description is gone from here
  // afterwards.
  log::SystemLog::write("WombatSDK", "HostServices", log::Level::info,
                        std::string(kindName(request.kind)) + ": " + request.description);
  requests_.push_back(std::move(request));
}

void RecordingHostServices::showAlert(const std::shared_ptr<AlertController>& alert) {
  // Showing the same alert twice adds two entries; hiding it removes both.
  shownAlerts_.push_back(alert);
  record({HostRequestKind::showAlert, alertDescription(*alert), alert, {}, {}, {}, {}});
}

void RecordingHostServices::hideAlert(const AlertController& alert) {
  // Also drops entries whose alert has been destroyed, so the list does not gather dead ones.
  std::erase_if(shownAlerts_, [&](const auto& weak) {
    auto a = weak.lock();
    return !a || a.get() == &alert;
  });
  // The weak alert field stays empty because only a reference is at hand; the description
  // identifies the alert.
  record({HostRequestKind::hideAlert, alertDescription(alert), {}, {}, {}, {}, {}});
}

void RecordingHostServices::showShareSheet(const std::shared_ptr<ActivityViewController>& sheet) {
  record({HostRequestKind::showShareSheet, joined(sheet->activityItems()), {}, sheet, {}, {}, {}});
}

void RecordingHostServices::hideShareSheet(const ActivityViewController& sheet) {
  record({HostRequestKind::hideShareSheet, joined(sheet.activityItems()), {}, {}, {}, {}, {}});
}

void RecordingHostServices::showImageViewer(const std::shared_ptr<ImageViewerController>& viewer) {
  std::vector<std::string> urls;
  // An image without a URL contributes an empty string.
  for (const auto& item : viewer->images()) urls.push_back(item.imageURL.value_or(""));
  record({HostRequestKind::showImageViewer, joined(urls), {}, {}, viewer, {}, {}});
}

void RecordingHostServices::hideImageViewer(const ImageViewerController& viewer) {
  record({HostRequestKind::hideImageViewer, std::to_string(viewer.images().size()) + " images", {}, {}, {}, {}, {}});
}

void RecordingHostServices::showToastActivity(const std::shared_ptr<View>& view, Point center) {
  toasts_.push_back(view);
  record({HostRequestKind::showToastActivity, "", {}, {}, {}, view, center});
}

void RecordingHostServices::hideToastActivity(const std::shared_ptr<View>& view) {
  std::erase_if(toasts_, [&](const auto& weak) {
    auto v = weak.lock();
    // The expired check comes first, so a null view clears dead entries but matches no live one.
    return !v || v == view;
  });
  record({HostRequestKind::hideToastActivity, "", {}, {}, {}, view, {}});
}

bool RecordingHostServices::openURL(const std::string& url) {
  record({HostRequestKind::openURL, url, {}, {}, {}, {}, {}});
  // Reports success for whatever URL is given, though nothing is opened.
  return true;
}

bool RecordingHostServices::setPasteboardString(const std::string& text) {
  // Replaces the stored text without adding a request or a log line.
  pasteboard_ = text;
  return true;
}

std::shared_ptr<AlertController> RecordingHostServices::visibleAlert() const {
  // Searches from the newest entry and skips destroyed alerts, so an older alert becomes visible
  // again once the one above it is hidden or gone.
  for (auto it = shownAlerts_.rbegin(); it != shownAlerts_.rend(); ++it) {
    if (auto alert = it->lock()) return alert;
  }
  return nullptr;
}

bool RecordingHostServices::chooseAlertAction(std::size_t index) {
  // The shared pointer keeps the alert alive while its action runs. The alert is not taken off the
  // shown list here; that happens in hideAlert.
  auto alert = visibleAlert();
  return alert && alert->chooseAction(index);
}

bool RecordingHostServices::isToastActivityShown(const View& view) const {
  return std::any_of(toasts_.begin(), toasts_.end(), [&](const auto& weak) {
    auto v = weak.lock();
    return v && v.get() == &view;
  });
}

// Read from the request history, so clearing the requests empties this too.
std::vector<std::string> RecordingHostServices::openedURLs() const {
  std::vector<std::string> urls;
  for (const auto& r : requests_) {
    if (r.kind == HostRequestKind::openURL) urls.push_back(r.description);
  }
  return urls;
}

}  // namespace wombat::ui
