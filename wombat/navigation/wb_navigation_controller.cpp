/*
 * Sets up the chat's navigation controller and turns edge pans into interactive transitions. make
 * pushes the root and calls setup, which lays the navigation view over the screens and adds one
 * recogniser for each edge. A pan goes through the handler of its edge, which works out the
 * progress, to handleSwipe, which starts the action and drives the interaction controller kept by
 * the delegate. The remaining code sizes the navigation view, looks up the controller and its bar,
 * and sends Escape to the close button.
 */
#include "wombat/navigation/wb_navigation_controller.h"

#include "wombat/navigation/navigation_bar.h"
#include "wombat/navigation/navigation_view.h"
#include "wombat/navigation/navigation_view_presenter.h"
#include "wombat/navigation/wb_navigation_bar.h"
#include "wombat/platform/ui/application.h"

namespace wombat {

namespace {

/// A screen of the stack that does not say what it is.
class OtherScreen final : public ChatScreen {
 public:
  ChatScreenKind kind() const override { return ChatScreenKind::other; }
};

}  // namespace

WBNavigationController::WBNavigationController(ReachabilityService* reachability)
    : presenter(std::make_shared<NavigationViewPresenter>(reachability)),
      navigationView(NavigationView::make(reachability)) {}

WBNavigationController::~WBNavigationController() = default;

std::shared_ptr<WBNavigationController> WBNavigationController::make(const std::shared_ptr<ui::ViewController>& root,
                                                                     ReachabilityService* reachability) {
  auto controller = std::make_shared<WBNavigationController>(reachability);
  if (root) controller->pushViewController(root, false);
  controller->setup();
  return controller;
}

std::shared_ptr<IteractionCoordinatorProtocol> WBNavigationController::coordinator() const {
  // The result is none both without a delegate and with one that has no interaction controller to
  // offer, so callers check it before use.
  return std::dynamic_pointer_cast<IteractionCoordinatorProtocol>(delegate());
}

void WBNavigationController::setup() {
  presenter->attach(navigationView);
  // The bar object stays with the controller (layout reads its frame); it is only taken off screen.
  navigationBar()->removeFromSuperview();
  const auto& root = view();
  root->addSubview(navigationView);
  root->setBackgroundColor(ui::Color::white());

  // The recognisers belong to the controller's own view, so a strong pointer in their handlers
  // would let the controller keep itself alive.
  std::weak_ptr<WBNavigationController> weak = std::static_pointer_cast<WBNavigationController>(sharedController());
  auto addEdgePan = [&](std::uint32_t edge, void (WBNavigationController::*handler)(ui::PanGestureRecognizer&)) {
    auto pan = std::make_shared<ui::ScreenEdgePanGestureRecognizer>();
    pan->setEdges({edge});
    pan->addTarget(weak, [weak, handler](ui::GestureRecognizer& recognizer) {
      if (auto self = weak.lock()) ((*self).*handler)(static_cast<ui::PanGestureRecognizer&>(recognizer));
    });
    root->addGestureRecognizer(pan);
  };
  addEdgePan(ui::RectEdge::left, &WBNavigationController::handleSwipeFromLeft);
  addEdgePan(ui::RectEdge::right, &WBNavigationController::handleSwipeFromRight);
}

void WBNavigationController::setTintColor(const ui::Color& color) { navigationView->setTintColor(color); }

void WBNavigationController::viewWillLayoutSubviews() {
  ui::NavigationController::viewWillLayoutSubviews();
  const auto root = viewIfLoaded();
  if (!root) return;
  // With a top inset of 44 in a view 812 high, the navigation view starts at 44 and is 768 high;
  // with the flag off it fills all 812.
  const double top = isCalulateSafeArea ? ui::Application::shared().safeArea().top : 0;
  const ui::Rect frame = root->frame();
  // The view ends at the bottom of the controller's view, whatever the offset at its top.
  navigationView->setFrame({0, top, frame.width, frame.height - top});
}

std::optional<double> WBNavigationController::progressOf(ui::PanGestureRecognizer& recognizer, bool fromRight) {
  auto view = recognizer.view();
  if (!view) return std::nullopt;
  const double width = view->bounds().width;
  if (width <= 0) return 0.0;
  // The value is not clamped: on a 375-wide view a move of -150 from the right edge gives 0.4, and
  // a move back past the starting point gives a negative progress.
  const double progress = recognizer.translation(view.get()).x / width;
  return fromRight ? -progress : progress;
}

void WBNavigationController::handleSwipeFromLeft(ui::PanGestureRecognizer& recognizer) {
  if (!leftSwipeAction) return;
  auto progress = progressOf(recognizer, false);
  // Without a view there is no width to measure against, so the pan gives up its interaction
  // controller and the action is not run.
  if (!progress) {
    if (auto c = coordinator()) c->setInteractionController(nullptr);
    return;
  }
  // handleSwipe takes the action by reference, and running it may reach code that sets a new left
  // action; the copy stays valid meanwhile.
  auto action = *leftSwipeAction;
  handleSwipe(recognizer, *progress, action);
}

void WBNavigationController::handleSwipeFromRight(ui::PanGestureRecognizer& recognizer) {
  if (!rightSwipeAction) return;
  auto progress = progressOf(recognizer, true);
  if (!progress) {
    if (auto c = coordinator()) c->setInteractionController(nullptr);
    return;
  }
  auto action = *rightSwipeAction;
  handleSwipe(recognizer, *progress, action);
}

void WBNavigationController::handleSwipe(ui::GestureRecognizer& recognizer, double progress,
                                         const WBSwipeAction& action) {
  auto c = coordinator();
  // Read before the switch, so when a pan begins this is still the earlier controller; the one
  // created below is first used by the next event.
  auto interaction = c ? c->interactionController() : nullptr;
  switch (recognizer.state()) {
    case ui::GestureState::began:
      // Must be in place before the pop or the step, so that a transition started by either finds
      // it at the delegate.
      if (c) c->setInteractionController(std::make_shared<ui::PercentDrivenInteractiveTransition>());
      if (action.kind() == WBSwipeAction::Kind::pop) {
        popViewController(true);
      } else if (const auto* step = action.stepValue()) {
        steps.accept(*step);
      }
      break;
    case ui::GestureState::changed:
      if (interaction) interaction->update(progress);
      break;
    case ui::GestureState::ended:
      if (interaction) {
        // Exactly half the width still rolls back: 0.5 cancels, 0.51 finishes. Only the distance
        // counts, not the speed of the finger.
        if (progress > 0.5) {
          interaction->finish();
        } else {
          interaction->cancel();
        }
      }
      // Cleared once the pan is over, so that a later push or pop without a swipe does not pick up
      // a used controller.
      if (c) c->setInteractionController(nullptr);
      break;
    case ui::GestureState::cancelled:
      if (interaction) interaction->cancel();
      if (c) c->setInteractionController(nullptr);
      break;
    default:
      break;
  }
}

std::vector<std::shared_ptr<ChatScreen>> WBNavigationController::stack() const {
  std::vector<std::shared_ptr<ChatScreen>> screens;
  for (const auto& controller : viewControllers()) {
    auto screen = std::dynamic_pointer_cast<ChatScreen>(controller);
    // The placeholder keeps the result as long as the controller stack and in the same order. It
    // is made anew on each call, so its identity means nothing between calls.
    screens.push_back(screen ? screen : std::make_shared<OtherScreen>());
  }
  return screens;
}

std::shared_ptr<WBNavigationController> getNavigationController(const ui::ViewController& controller) {
  return std::dynamic_pointer_cast<WBNavigationController>(controller.navigationController());
}

std::shared_ptr<WBNavigationBar> getWBNavigationBar(ui::NavigationController& navigationController) {
  auto* chat = dynamic_cast<WBNavigationController*>(&navigationController);
  if (!chat || !chat->navigationView) return nullptr;
  return chat->navigationView->navigationBar();
}

bool WBNavigationController::pressKey(const ui::KeyPress& press) {
  if (press.key == ui::KeyPress::Key::escape) {
    auto header = std::dynamic_pointer_cast<NavigationBar>(getWBNavigationBar(*this));
    // Escape works only while the button itself could be pressed, and then fires the same event as
    // a tap. With another class of bar, or a hidden or disabled button, the key goes on to the
    // base class.
    if (const auto& close = header ? header->closeButton() : nullptr;
        close && !close->isHidden() && close->isUserInteractionEnabled() && close->isEnabled()) {
      close->sendActions(ui::ControlEvents::touchUpInside);
      return true;
    }
  }
  return ui::NavigationController::pressKey(press);
}

}  // namespace wombat
