#pragma once

#include <memory>
#include <string>
#include <vector>

#include "wombat/platform/runloop/main_queue.h"
#include "wombat/platform/ui/accessibility.h"
#include "wombat/platform/ui/animation.h"
#include "wombat/platform/ui/fixed_text_metrics.h"
#include "wombat/platform/ui/host_services.h"
#include "wombat/platform/ui/recording_host_services.h"
#include "wombat/platform/ui/view_controller.h"
#include "wombat/platform/ui/window.h"
#include "wombat/platform/ui/window_root.h"

namespace wombat::ui::uitest {

/// A controller that writes its lifecycle callbacks into a shared log as "<name>.<callback>".
class LoggingController : public ViewController {
 public:
  LoggingController(std::string name, std::shared_ptr<std::vector<std::string>> log)
      : name_(std::move(name)), log_(std::move(log)) {}

  void viewDidLoad() override { add("load"); }
  void viewWillAppear(bool) override { add("willAppear"); }
  void viewDidAppear(bool) override { add("didAppear"); }
  void viewWillDisappear(bool) override { add("willDisappear"); }
  void viewDidDisappear(bool) override { add("didDisappear"); }
  void willMoveToParent(ViewController* parent) override { add(parent ? "willMoveIn" : "willMoveOut"); }
  void didMoveToParent(ViewController* parent) override { add(parent ? "didMoveIn" : "didMoveOut"); }

  const std::string& name() const { return name_; }

 private:
  void add(const char* what) { log_->push_back(name_ + "." + what); }
  std::string name_;
  std::shared_ptr<std::vector<std::string>> log_;
};

/// A fresh main queue on a manual clock, no windows, fixed text metrics, recording host services,
/// animations and accessibility notifications, and a shown window.
class UiFixture {
 public:
  UiFixture() : previousServices_(HostServices::install(services)) {
    WindowList::shared().reset();
    window = std::make_shared<Window>(Rect{0, 0, 375, 812});
  }
  ~UiFixture() {
    setRootViewController(*window, nullptr);
    WindowList::shared().reset();
    HostServices::install(previousServices_);
  }

  /// Makes `root` the window's root and shows the window.
  void show(const std::shared_ptr<ViewController>& root) {
    setRootViewController(*window, root);
    window->makeKeyAndVisible();
  }
  /// Lets `seconds` pass on the manual clock (running what comes due) and the queue's pending work.
  void advance(double seconds) {
    // A microsecond more, so that a timer computed from the same seconds is due whatever its rounding.
    scope.manualClock()->advance(std::chrono::duration_cast<runloop::Duration>(std::chrono::duration<double>(seconds)) +
                                 std::chrono::microseconds(1));
    scope.queue().runPending();
  }
  std::shared_ptr<std::vector<std::string>> log = std::make_shared<std::vector<std::string>>();
  std::shared_ptr<LoggingController> make(const std::string& name) {
    return std::make_shared<LoggingController>(name, log);
  }
  /// The log so far, emptied.
  std::vector<std::string> take() {
    auto events = std::move(*log);
    log->clear();
    return events;
  }

  ScopedTextMetrics textMetrics{std::make_shared<FixedTextMetrics>()};
  ScopedAnimationRecording animations;
  ScopedAccessibilityNotificationRecording announcements;
  runloop::ScopedMainQueue scope;
  std::shared_ptr<RecordingHostServices> services = std::make_shared<RecordingHostServices>();
  std::shared_ptr<Window> window;

 private:
  std::shared_ptr<HostServices> previousServices_;
};

}  // namespace wombat::ui::uitest
