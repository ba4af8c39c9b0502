#pragma once

#include <memory>
#include <string>
#include <vector>

#include "wombat/button/hoverix.h"
#include "wombat/button/hoverix_manager.h"
#include "wombat/platform/ui/layout_cycle.h"
#include "wombat/platform/ui/ui_test_support.h"

namespace wombat::hoverixtest {

/// Writes every delegate call into a log as its name.
class RecordingDelegate : public HoverixDelegate {
 public:
  std::vector<std::string> log;
  /// What `closed` read during the latest opened / closed call.
  bool closedDuringOpened = false;
  bool closedDuringClosed = false;

  void emptyHoverixSelected(Hoverix&) override { log.push_back("emptySelected"); }
  void openHoverixSelected(Hoverix&) override { log.push_back("openSelected"); }
  void hoverixWillOpen(Hoverix&) override { log.push_back("willOpen"); }
  void hoverixDidOpen(Hoverix&) override { log.push_back("didOpen"); }
  void hoverixWillClose(Hoverix&) override { log.push_back("willClose"); }
  void hoverixDidClose(Hoverix&) override { log.push_back("didClose"); }
  void hoverixOpened(Hoverix& b) override {
    closedDuringOpened = b.closed();
    log.push_back("opened");
  }
  void hoverixClosed(Hoverix& b) override {
    closedDuringClosed = b.closed();
    log.push_back("closed");
  }
  std::vector<std::string> take() {
    auto out = std::move(log);
    log.clear();
    return out;
  }
};

/// Sets the shared right-to-left mode for a scope.
class ScopedRtl {
 public:
  explicit ScopedRtl(bool on) : previous_(Hoverix::global().rtlMode()) { Hoverix::global().setRtlMode(on); }
  ~ScopedRtl() { Hoverix::global().setRtlMode(previous_); }

 private:
  bool previous_;
};

/// A shown 375 × 812 window with a full-size host view, ready to take a button.
struct ButtonFixture : ui::uitest::UiFixture {
  ButtonFixture() {
    window->makeKeyAndVisible();
    host = std::make_shared<ui::View>(ui::Rect{0, 0, 375, 812});
    window->addSubview(host);
  }
  /// Adds `button` to the host and runs the display pass that places it.
  std::shared_ptr<Hoverix> put(std::shared_ptr<Hoverix> button) {
    host->addSubview(button);
    ui::LayoutCycle::runPendingPass();
    return button;
  }
  std::shared_ptr<ui::View> host;
};

}  // namespace wombat::hoverixtest
