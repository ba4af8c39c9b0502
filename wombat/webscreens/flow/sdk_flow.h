#pragma once

#include <memory>

#include "wombat/navigation/navigation_bar_presenter.h"
#include "wombat/navigation/start_controller.h"
#include "wombat/navigation/start_presenter.h"
#include "wombat/navigation/transition_coordinators.h"
#include "wombat/navigation/wb_flow.h"
#include "wombat/platform/rx/disposable.h"
#include "wombat/screens_core/sdk_step.h"
#include "wombat/webscreens/dialogs/dialog_list.h"
#include "wombat/webscreens/dialogs/dialog_list_presenter.h"
#include "wombat/webscreens/screens/calendly.h"

namespace wombat {

class DownloadService;
class ReachabilityService;
class SdkApp;

/// The flow of one opening of the chat window. The runtime builds a new one each time the chat
/// opens and drops it once the flow handled `closeChat`. It turns the chat's steps into screens on
/// its navigation controller: the start screen, then the chat screen (with the dialog list built
/// and loaded behind it), the dialog list and the scheduling screen pushed over the chat, action
/// sheets and the progress indicator; every `WBStep` goes to the base flow. It sets the edge-swipe
/// actions for the screen it shows and tells the coordinator which steppers to hear with it.
class SdkFlow final : public WBFlow {
 public:
  /// The flow of `app`'s chat, its navigation view tinted in the messenger colour. Offline reports
  /// of `reachability` (the runtime's when null) show the connection error at once, also while the
  /// flow is being made. The chat page's attachments download with `downloads` (none: they do
  /// nothing); its pages run on engines of `makeEngine` (empty: the real engine). Main thread.
  explicit SdkFlow(SdkApp& app, ReachabilityService* reachability = nullptr, DownloadService* downloads = nullptr,
                   WebEngineFactory makeEngine = {});

  flow::FlowContributors navigate(const flow::Step& step) override;

  rx::DisposeBag disposeBag;
  /// The one header presenter of this chat: attached to each new header, heard with every screen.
  const std::shared_ptr<NavigationBarPresenter> navigationBarPresenter;
  /// The navigation controller's delegate; the controller holds it weakly, the flow keeps it.
  const std::shared_ptr<FromLeftTransitionCoordinator> coordinator = std::make_shared<FromLeftTransitionCoordinator>();
  /// The scheduling screen opened last.
  std::shared_ptr<Calendly> calendlyWebView;
  /// The dialog list, built with the chat screen so its page loads before the user opens it; it
  /// owns its presenter, which is attached each time the list is pushed.
  std::shared_ptr<DialogList> dialogListController;

 private:
  flow::FlowContributors openActionSheet(const SdkStep& step);
  flow::FlowContributors openChat();
  flow::FlowContributors messageList();
  flow::FlowContributors openCalendly(const SdkStep& step);
  flow::FlowContributors dialogList();
  flow::FlowContributors closeChat();
  flow::FlowContributors showProgress(bool shown);
  /// What the flow's pages work with: this runtime and the flow's engines.
  WebViewEnvironment pageEnvironment() const;

  SdkApp& app_;
  DownloadService* downloads_;
  WebEngineFactory makeEngine_;
};

}  // namespace wombat
