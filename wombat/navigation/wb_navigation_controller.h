#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "wombat/navigation/iteraction_coordinator_protocol.h"
#include "wombat/navigation/wb_step.h"
#include "wombat/platform/flow/stepper.h"
#include "wombat/platform/rx/cell.h"
#include "wombat/platform/ui/color.h"
#include "wombat/platform/ui/navigation_controller.h"
#include "wombat/platform/ui/pan_gesture_recognizer.h"
#include "wombat/sdk/chat_ui.h"

namespace wombat {

class NavigationView;
class ReachabilityService;
class NavigationViewPresenter;
class WBNavigationBar;

/// The root of the chat window and of every chat flow: a navigation controller without the system
/// bar, over whose screens lies a `NavigationView` with the chat header and the loading and error
/// states. Pans in from the left and right screen edges run the actions the flow sets, as
/// interactive transitions that follow the finger (the transitions themselves come from the
/// delegate, a transition coordinator). A `step` action comes out on `steps`.
class WBNavigationController : public ui::NavigationController, public ChatNavigation, public flow::Stepper {
 public:
  /// The controller set up (navigation view attached and laid over the screens, edge pans added),
  /// with `root` as its first screen when given. The navigation view reads the network state from
  /// `reachability` (the process service when null).
  static std::shared_ptr<WBNavigationController> make(const std::shared_ptr<ui::ViewController>& root = nullptr,
                                                      ReachabilityService* reachability = nullptr);
  /// Only the fields, without `setup()`; `make` is what callers want.
  explicit WBNavigationController(ReachabilityService* reachability = nullptr);
  ~WBNavigationController() override;

  /// The stepper's stream: receives the `step` swipe actions.
  rx::EventStream<flow::Step> steps;
  /// The navigation view's presenter: screens and the flow show states through it.
  std::shared_ptr<NavigationViewPresenter> presenter;
  /// The layer over the screens that holds the header bar.
  std::shared_ptr<NavigationView> navigationView;
  /// What a pan in from the right edge does; none: nothing.
  std::optional<WBSwipeAction> rightSwipeAction;
  /// What a pan in from the left edge does; none: nothing.
  std::optional<WBSwipeAction> leftSwipeAction;
  /// Whether the navigation view starts below the top safe-area inset; read at every layout.
  bool isCalulateSafeArea = true;

  /// The delegate, when it also holds the edge pans' interaction controller; none otherwise.
  std::shared_ptr<IteractionCoordinatorProtocol> coordinator() const;
  /// Makes `coordinator` the delegate (held weakly, as every delegate).
  void setCoordinator(const std::shared_ptr<ui::NavigationControllerDelegate>& coordinator) {
    setDelegate(coordinator);
  }

  /// Attaches the presenter, replaces the system bar by the navigation view, adds the edge pans.
  void setup();
  void initLeftSwipe(std::optional<WBSwipeAction> action) { leftSwipeAction = std::move(action); }
  void initRightSwipe(std::optional<WBSwipeAction> action) { rightSwipeAction = std::move(action); }
  /// The tint of the navigation view, which its spinner and error panel take.
  void setTintColor(const ui::Color& color);

  /// Runs `action` for a pan at `progress` (0 to 1 of the view's width) in the recogniser's state:
  /// began starts the interaction and the action, changed follows the finger, ended finishes past
  /// half the width and rolls back otherwise, cancelled rolls back.
  void handleSwipe(ui::GestureRecognizer& recognizer, double progress, const WBSwipeAction& action);
  void handleSwipeFromLeft(ui::PanGestureRecognizer& recognizer);
  void handleSwipeFromRight(ui::PanGestureRecognizer& recognizer);

  void viewWillLayoutSubviews() override;
  /// Escape closes the chat, as the header's close button does.
  bool pressKey(const ui::KeyPress& press) override;

  // flow::Stepper
  rx::Observable<flow::Step> stepStream() const override { return steps.asObservable(); }
  // ChatNavigation: the screens of the stack as the runtime sees them.
  std::vector<std::shared_ptr<ChatScreen>> stack() const override;
  // Both presentable bases answer as the view controller does.
  rx::Observable<bool> visibility() const override { return ui::ViewController::visibility(); }
  rx::Observable<rx::Unit> dismissed() const override { return ui::ViewController::dismissed(); }

 private:
  /// The edge's progress of a pan: its x translation over the width of its view (0 for a view
  /// without width), mirrored for the right edge.
  static std::optional<double> progressOf(ui::PanGestureRecognizer& recognizer, bool fromRight);
};

/// The chat navigation controller of `controller`'s stack; none for any other container.
std::shared_ptr<WBNavigationController> getNavigationController(const ui::ViewController& controller);
/// The header bar held by the navigation view of a chat navigation controller; none for any other
/// navigation controller, or when no bar is set or it is gone.
std::shared_ptr<WBNavigationBar> getWBNavigationBar(ui::NavigationController& navigationController);

}  // namespace wombat
