/*
 * Stands in for a host that can show things: a request ends as an error line in the system log,
 * and those with a result return false.
 */
#include "wombat/platform/ui/absent_host_services.h"

#include <string_view>

#include "wombat/platform/log/system_log.h"

namespace wombat::ui {

namespace {

// `what` completes the phrase "no host to ...", so callers pass a verb and its object.
void logUnavailable(std::string_view what) {
  log::SystemLog::write("WombatSDK", "HostServices", log::Level::error,
                        std::string("no host to ") + std::string(what) + ": nothing is shown");
}

}  // namespace

// The alert is neither kept nor told; the log line is the only trace.
void AbsentHostServices::showAlert(const std::shared_ptr<AlertController>&) { logUnavailable("show an alert"); }

void AbsentHostServices::showShareSheet(const std::shared_ptr<ActivityViewController>&) {
  logUnavailable("show the share sheet");
}

void AbsentHostServices::showImageViewer(const std::shared_ptr<ImageViewerController>&) {
  logUnavailable("show the image viewer");
}

bool AbsentHostServices::openURL(const std::string&) {
  // The URL itself stays out of the log: it may carry a user's data.
  logUnavailable("open a URL");
  return false;
}

bool AbsentHostServices::setPasteboardString(const std::string&) {
  logUnavailable("take a pasteboard text");
  return false;
}

}  // namespace wombat::ui
