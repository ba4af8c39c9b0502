#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "wombat/platform/flow/flow.h"
#include "wombat/platform/ui/color.h"
#include "wombat/platform/ui/document_interaction_controller.h"

namespace wombat {

class ReachabilityService;
class WBNavigationController;

/// The base of the library's flows. It owns the chat window's navigation controller, its root, and
/// handles the steps any chat screen may take without knowing the chat (`WBStep`): offering a file
/// in the share sheet and showing pictures in the full-screen viewer. Derived flows hand it every
/// `WBStep`. A file preview that a host starts with the flow as its delegate is presented from the
/// chat's navigation controller.
class WBFlow : public flow::Flow, public ui::DocumentInteractionControllerDelegate {
 public:
  /// A new chat navigation controller whose navigation view takes `mainColor` as its tint (black
  /// when none is given); its navigation view reads the network state from `reachability` (the
  /// process service when null).
  explicit WBFlow(std::optional<ui::Color> mainColor, ReachabilityService* reachability = nullptr);

  std::shared_ptr<WBNavigationController> navigationController;

  std::shared_ptr<flow::Presentable> root() const override;
  /// Clears both edge-swipe actions, then handles a `WBStep`; any other step leads nowhere.
  flow::FlowContributors navigate(const flow::Step& step) override;
  /// The chat's navigation controller, whatever the file.
  std::shared_ptr<ui::ViewController> documentInteractionControllerViewControllerForPreview(
      ui::DocumentInteractionController& controller) override;

 protected:
  /// Presents the share sheet for the local file `url`.
  flow::FlowContributors openFile(const std::string& url);
  /// Presents the image viewer with the http and https pictures among `images`, starting at
  /// `currentIndex` (kept within the pictures shown).
  flow::FlowContributors openImage(const std::vector<std::string>& images, int currentIndex);
};

}  // namespace wombat
