#pragma once

#include <memory>
#include <string>
#include <vector>

#include "wombat/platform/ui/view_controller.h"

namespace wombat::ui {

/// The share sheet: offers files (local file URLs or paths) to other applications. Presenting it
/// hands it to the host services. On a pad it is a popover, anchored where the presenter says.
class ActivityViewController : public ViewController {
 public:
  explicit ActivityViewController(std::vector<std::string> activityItems);

  const std::vector<std::string>& activityItems() const { return items_; }
  /// Ends the sheet as the user would (shared or cancelled).
  void finish();

 protected:
  bool isShownByHost() const override { return true; }
  void presentationWillBegin() override;
  void dismissalWillBegin() override;

 private:
  std::vector<std::string> items_;
};

}  // namespace wombat::ui
