/*
 * Carries a controller through loading its view, appearing and disappearing, joining a parent, and
 * being presented or dismissed. The view is created on first use, and appearance changes come as
 * begin/end pairs that pass down to children whose views sit inside this one. Presentation state
 * lives on the topmost controller of a parent chain: `present` and `dismiss` find the controller
 * concerned and hand it work that waits while another transition is running. That work links or
 * unlinks the two controllers, drives their appearance pairs, and lets the next queued item start
 * once it settles.
 */
#include "wombat/platform/ui/view_controller.h"

#include <algorithm>

#include "wombat/platform/log/system_log.h"
#include "wombat/platform/runloop/main_thread.h"
#include "wombat/platform/ui/animation.h"
#include "wombat/platform/ui/navigation_controller.h"
#include "wombat/platform/ui/screen.h"
#include "wombat/platform/ui/tab_bar_controller.h"
#include "wombat/platform/ui/window.h"

namespace wombat::ui {

namespace {

/// The root view a controller makes for itself: it reports its layout passes to the controller.
class ControllerView final : public View {
 public:
  using View::View;

  void layoutSubviews() override {
    // The view knows its owner only weakly, so this local reference keeps the controller alive for
    // both hooks.
    auto controller = std::dynamic_pointer_cast<ViewController>(owningController());
    if (controller) controller->viewWillLayoutSubviews();
    View::layoutSubviews();
    if (controller) controller->viewDidLayoutSubviews();
  }
};

void logRefusal(const char* text) { log::SystemLog::write("WombatSDK", "ViewController", log::Level::error, text); }

// A disappearing controller counts as off screen, which lets `beginAppearanceTransition(true,
// ...)` reverse a disappearance that has not ended yet.
bool isOnScreen(AppearanceState state) {
  return state == AppearanceState::appearing || state == AppearanceState::appeared;
}

}  // namespace

ViewController::ViewController() = default;

ViewController::~ViewController() = default;

// The view -----------------------------------------------------------------------------------------

const std::shared_ptr<View>& ViewController::view() {
  // `view_` is already set when `viewDidLoad` runs, so calling `view()` from there returns the
  // view and does not load again.
  if (!view_) {
    WOMBAT_ASSERT_MAIN();
    loadView();
    if (!view_) setView(std::make_shared<ControllerView>(Screen::main().bounds()));
    viewDidLoad();
  }
  return view_;
}

void ViewController::setView(std::shared_ptr<View> view) {
  // Clears the old view's owner only if it is still this controller; another one may have claimed
  // the view since.
  if (view_ && view_->owningController().get() == this) view_->setOwningController({});
  view_ = std::move(view);
  if (view_) view_->setOwningController(weak_from_this());
}

void ViewController::loadView() { setView(std::make_shared<ControllerView>(Screen::main().bounds())); }

// Appearance ---------------------------------------------------------------------------------------

void ViewController::beginAppearanceTransition(bool isAppearing, bool animated) {
  WOMBAT_ASSERT_MAIN();
  // A hook may drop the last outside reference to this controller, so it holds itself until the
  // children have been told.
  auto keepAlive = sharedController();
  if (isAppearing) {
    // Repeating the current direction is ignored for the whole subtree: no hooks run and the
    // children are not told.
    if (isOnScreen(appearance_)) return;
    loadViewIfNeeded();
    appearance_ = AppearanceState::appearing;
    appearanceAnimated_ = animated;
    viewWillAppear(animated);
  } else {
    if (!isOnScreen(appearance_)) return;
    appearance_ = AppearanceState::disappearing;
    appearanceAnimated_ = animated;
    viewWillDisappear(animated);
  }
  for (const auto& child : childrenForAppearance()) child->beginAppearanceTransition(isAppearing, animated);
}

void ViewController::endAppearanceTransition() {
  WOMBAT_ASSERT_MAIN();
  auto keepAlive = sharedController();
  // Finishes whichever direction began last. After begin(true, true) then begin(false, false), one
  // end goes straight to disappeared with animated false, `viewDidAppear` is skipped, and a second
  // end does nothing.
  if (appearance_ == AppearanceState::appearing) {
    appearance_ = AppearanceState::appeared;
    visible_.accept(true);  // visible from just before the body of viewDidAppear
    viewDidAppear(appearanceAnimated_);
  } else if (appearance_ == AppearanceState::disappearing) {
    appearance_ = AppearanceState::disappeared;
    visible_.accept(false);
    viewDidDisappear(appearanceAnimated_);
  } else {
    return;
  }
  for (const auto& child : childrenForAppearance()) child->endAppearanceTransition();
}

// Reads `view_` directly so that asking never loads a view. The result is a separate list of
// owning pointers, so hooks may add or remove children while the caller loops over it.
std::vector<std::shared_ptr<ViewController>> ViewController::childrenForAppearance() const {
  std::vector<std::shared_ptr<ViewController>> shown;
  if (!view_) return shown;
  for (const auto& child : children_) {
    if (child->view_ && child->view_ != view_ && child->view_->isDescendant(*view_)) shown.push_back(child);
  }
  return shown;
}

// Children -----------------------------------------------------------------------------------------

void ViewController::addChild(const std::shared_ptr<ViewController>& child) {
  WOMBAT_ASSERT_MAIN();
  // Adding a controller that is already a child changes nothing, not even its position.
  if (!child || child.get() == this || child->parent().get() == this) return;
  for (auto p = parent(); p; p = p->parent()) {
    if (p == child) return;  // a controller cannot contain its own ancestor
  }
  // Moving from another parent goes through `removeFromParent`, so observers of the child's
  // dismissal hear of it on a move too.
  if (child->parent()) {
    child->willMoveToParent(nullptr);
    child->removeFromParent();
  }
  child->willMoveToParent(this);
  children_.push_back(child);
  child->parent_ = sharedController();
}

void ViewController::removeFromParent() {
  WOMBAT_ASSERT_MAIN();
  auto p = parent();
  if (!p) return;
  // The parent's list may hold the last reference, and the hook and signal below still use this
  // object after the erase.
  auto keepAlive = sharedController();
  auto& siblings = p->children_;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), keepAlive), siblings.end());
  parent_.reset();
  didMoveToParent(nullptr);
  emitDismissed();
}

// The search starts at the parent, so a navigation controller gets an enclosing one, not itself.
// Presenters are not followed.
std::shared_ptr<NavigationController> ViewController::navigationController() const {
  for (auto p = parent(); p; p = p->parent()) {
    if (auto nav = std::dynamic_pointer_cast<NavigationController>(p)) return nav;
  }
  return nullptr;
}

std::shared_ptr<TabBarController> ViewController::tabBarController() const {
  for (auto p = parent(); p; p = p->parent()) {
    if (auto tabs = std::dynamic_pointer_cast<TabBarController>(p)) return tabs;
  }
  return nullptr;
}

void ViewController::emitDismissed() { dismissed_.accept(rx::Unit{}); }

// Presentation -------------------------------------------------------------------------------------

std::shared_ptr<ViewController> ViewController::presentationContext() {
  // For a controller inside a navigation controller inside a tab bar controller, this is the tab
  // bar controller, so all three share one presentation slot.
  auto context = sharedController();
  while (auto p = context->parent()) context = p;
  return context;
}

std::shared_ptr<ViewController> ViewController::presentedViewController() const {
  const ViewController* context = this;
  while (auto p = context->parent_.lock()) context = p.get();
  return context->presented_;
}

std::shared_ptr<ViewController> ViewController::presentingViewController() const {
  const ViewController* context = this;
  while (auto p = context->parent_.lock()) context = p.get();
  return context->presenting_.lock();
}

void ViewController::setModalPresentationStyle(ModalPresentationStyle style) {
  presentationStyle_ = style;
  if (style == ModalPresentationStyle::popover) {
    // Choosing popover again keeps the existing object and its settings; any other style discards
    // it.
    if (!popover_) popover_ = std::make_shared<PopoverPresentationController>();
  } else {
    popover_.reset();
  }
}

void ViewController::present(const std::shared_ptr<ViewController>& controller, bool animated,
                             std::function<void()> completion) {
  WOMBAT_ASSERT_MAIN();
  auto context = presentationContext();
  // The checks in `runPresentation` happen when the work starts, not when `present` is called. A
  // present made during a dismissal therefore waits and then finds the slot free.
  context->whenPresentationIdle([context, controller, animated, completion = std::move(completion)]() mutable {
    context->runPresentation(controller, animated, std::move(completion));
  });
}

void ViewController::runPresentation(const std::shared_ptr<ViewController>& controller, bool animated,
                                     std::function<void()> completion) {
  // A refusal changes no state and does not run the completion.
  if (!controller || controller.get() == this || controller->parent() || controller->presenting_.lock()) {
    logRefusal("present: the controller is already shown elsewhere");
    return;
  }
  if (presented_) {
    logRefusal("present: the presenting controller already presents another one");
    return;
  }
  auto self = sharedController();
  // Links and the busy flag are set before any hook runs, so a present or dismiss made from a hook
  // is queued, not nested. The presenter owns the presented controller; the link back is weak.
  presented_ = controller;
  controller->presenting_ = self;
  presentationBusy_ = true;
  controller->beingPresented_ = true;
  controller->presentationWillBegin();

  const bool covers = coversPresenter(controller->presentationStyle_);
  // Read before the begin calls change `appearance_`, and reused in `finish` so that every begin
  // gets its matching end.
  const bool onScreen = isOnScreen(appearance_);
  std::shared_ptr<View> shown;
  // Without a window, or when a host shows the controller, `shown` stays null: no view is placed,
  // but the state and appearance steps still run.
  if (auto window = view_ ? view_->window() : nullptr; window && !controller->isShownByHost()) {
    shown = controller->view();
    shown->setFrame(window->bounds());
    window->addSubview(shown);
  }
  if (onScreen) {
    if (covers) beginAppearanceTransition(false, animated);
    controller->beginAppearanceTransition(true, animated);
  }
  auto finish = [self, controller, covers, onScreen, completion = std::move(completion)](bool) {
    controller->beingPresented_ = false;
    if (onScreen) {
      controller->endAppearanceTransition();
      if (covers) self->endAppearanceTransition();
    }
    // Runs while the presenter is still busy, so a present or dismiss made on it from the
    // completion starts only in `presentationDidSettle`.
    if (completion) completion();
    self->presentationDidSettle();
  };
  if (!animated) {
    finish(true);
    return;
  }
  Rect end = shown ? shown->frame() : Rect{};
  const bool dissolve = controller->transitionStyle_ == ModalTransitionStyle::crossDissolve;
  if (shown) {
    // The starting position is applied without animation so that only the way to `end` animates. A
    // frame of {0, 0, 390, 844} starts at {0, 844, 390, 844}, just below its final place.
    performWithoutAnimation([&] {
      if (dissolve) {
        shown->setAlpha(0);
      } else {
        shown->setFrame({end.x, end.y + end.height, end.width, end.height});
      }
    });
  }
  // The block captures locals by reference and so must run before `animate` returns; `finish` owns
  // its captures because it may run later.
  animate(
      presentationDuration, 0, {},
      [&] {
        if (!shown) return;
        if (dissolve) {
          shown->setAlpha(1);
        } else {
          shown->setFrame(end);
        }
      },
      std::move(finish));
}

void ViewController::dismiss(bool animated, std::function<void()> completion) {
  WOMBAT_ASSERT_MAIN();
  auto context = presentationContext();
  // If A presents B and B presents C, dismissing on B or C closes C, while dismissing on A closes
  // B and C together.
  auto presenter = context->presented_ ? context : context->presenting_.lock();
  if (!presenter) {
    if (completion) runloop::MainQueue::shared().post(std::move(completion));
    return;
  }
  presenter->whenPresentationIdle([presenter, animated, completion = std::move(completion)]() mutable {
    presenter->runDismissal(animated, std::move(completion));
  });
}

void ViewController::runDismissal(bool animated, std::function<void()> completion) {
  // Looked up again because queued work that ran earlier may have closed it. The local copy also
  // keeps the target alive after `presented_` is reset.
  auto target = presented_;
  if (!target) {
    if (completion) runloop::MainQueue::shared().post(std::move(completion));
    return;
  }
  // What the dismissed controller presents goes with it, at once.
  if (target->presented_) target->runDismissal(false, {});

  auto self = sharedController();
  presentationBusy_ = true;
  target->beingDismissed_ = true;
  target->dismissalWillBegin();
  const bool covers = coversPresenter(target->presentationStyle_);
  // Must follow the nested dismissal above: a target that was covered by its own presented
  // controller has only now returned to appeared, and so gets its disappearance calls.
  const bool onScreen = isOnScreen(target->appearance_);
  if (onScreen) {
    target->beginAppearanceTransition(false, animated);
    if (covers) beginAppearanceTransition(true, animated);
  }
  std::shared_ptr<View> shown = target->isShownByHost() ? nullptr : target->viewIfLoaded();
  auto finish = [self, target, covers, onScreen, shown, completion = std::move(completion)](bool) {
    if (shown) shown->removeFromSuperview();
    // Both links are cut before the end calls, so `viewDidAppear` on the presenter already sees
    // nothing presented.
    self->presented_.reset();
    target->presenting_.reset();
    if (onScreen) {
      if (covers) self->endAppearanceTransition();
      target->endAppearanceTransition();
    }
    target->beingDismissed_ = false;
    // Sent after the links and `beingDismissed_` are cleared, so observers find the target fully
    // detached, and ahead of the caller's completion.
    target->emitDismissed();
    if (completion) completion();
    self->presentationDidSettle();
  };
  if (!animated) {
    finish(true);
    return;
  }
  const bool dissolve = target->transitionStyle_ == ModalTransitionStyle::crossDissolve;
  animate(
      presentationDuration, 0, {},
      [&] {
        if (!shown) return;
        if (dissolve) {
          shown->setAlpha(0);
        } else {
          Rect f = shown->frame();
          shown->setFrame({f.x, f.y + f.height, f.width, f.height});
        }
      },
      std::move(finish));
}

void ViewController::whenPresentationIdle(std::function<void()> work) {
  // When idle, the work runs at once inside the caller; otherwise it waits in first-in, first-out
  // order.
  if (presentationBusy_) {
    afterPresentation_.push_back(std::move(work));
    return;
  }
  work();
}

void ViewController::presentationDidSettle() {
  presentationBusy_ = false;
  // Work that starts an animation sets the busy flag again and stops the loop; the rest waits for
  // that transition to settle. With an animated present and a dismiss queued, the dismiss runs
  // after the present finishes.
  while (!presentationBusy_ && !afterPresentation_.empty()) {
    // Taken off the queue before it runs, because the work may append to the queue or settle and
    // drain it itself.
    auto work = std::move(afterPresentation_.front());
    afterPresentation_.erase(afterPresentation_.begin());
    work();
  }
}

// Responder ----------------------------------------------------------------------------------------

std::shared_ptr<Responder> ViewController::nextResponder() const {
  // Continues the chain past this controller's own view to that view's superview; it ends here
  // when the view is not loaded or not in a tree.
  if (view_) {
    if (auto superview = view_->superview()) return superview;
  }
  return nullptr;
}

}  // namespace wombat::ui
