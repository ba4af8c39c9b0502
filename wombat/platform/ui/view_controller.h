#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "wombat/platform/flow/flow.h"
#include "wombat/platform/rx/cell.h"
#include "wombat/platform/rx/observable.h"
#include "wombat/platform/rx/unit.h"
#include "wombat/platform/ui/presentation_style.h"
#include "wombat/platform/ui/view.h"

namespace wombat::ui {

class NavigationController;
class TabBarController;

/// Where a controller is in appearing on or leaving the screen.
enum class AppearanceState { disappeared, appearing, appeared, disappearing };

/// Manages one screen: a view made on first use, the appearance callbacks as the screen comes and
/// goes (from its window, its container or a presentation, never twice in a row), child controllers
/// and modal presentation. To a flow it is a presentable: visible from just before its
/// `viewDidAppear` body runs until its `viewDidDisappear`, dismissed when it leaves its parent or
/// its presentation is dismissed. Create with `std::make_shared`; all members are for the main thread.
class ViewController : public Responder, public flow::Presentable {
 public:
  ViewController();
  ~ViewController() override;

  std::shared_ptr<ViewController> sharedController() {
    return std::static_pointer_cast<ViewController>(shared_from_this());
  }

  // ---- the view ----

  /// The root view, loaded on first use (`loadView`, then `viewDidLoad`).
  const std::shared_ptr<View>& view();
  std::shared_ptr<View> viewIfLoaded() const { return view_; }
  bool isViewLoaded() const { return view_ != nullptr; }
  void loadViewIfNeeded() { view(); }
  /// Replaces the root view (the controller becomes its next responder).
  void setView(std::shared_ptr<View> view);
  /// Makes the root view; the default is a plain view of the screen's size that reports its layout
  /// passes to `viewWillLayoutSubviews` and `viewDidLayoutSubviews`.
  virtual void loadView();
  virtual void viewDidLoad() {}
  virtual void viewWillLayoutSubviews() {}
  virtual void viewDidLayoutSubviews() {}

  std::optional<std::string> title;

  // ---- appearance ----

  virtual void viewWillAppear(bool animated) {}
  virtual void viewDidAppear(bool animated) {}
  virtual void viewWillDisappear(bool animated) {}
  virtual void viewDidDisappear(bool animated) {}

  AppearanceState appearanceState() const { return appearance_; }
  /// Starts appearing or disappearing: calls the matching will-callback unless the controller is
  /// already on its way there, and forwards to the children that share its appearance.
  void beginAppearanceTransition(bool isAppearing, bool animated);
  /// Ends the transition begun last: calls the matching did-callback once.
  void endAppearanceTransition();
  /// The children whose appearance follows this controller's: by default those whose views are
  /// inside this controller's view. Containers narrow it to what they show.
  virtual std::vector<std::shared_ptr<ViewController>> childrenForAppearance() const;

  bool isBeingPresented() const { return beingPresented_; }
  bool isBeingDismissed() const { return beingDismissed_; }
  bool isMovingToParent() const { return movingToParent_; }
  bool isMovingFromParent() const { return movingFromParent_; }

  // ---- children ----

  std::shared_ptr<ViewController> parent() const { return parent_.lock(); }
  const std::vector<std::shared_ptr<ViewController>>& children() const { return children_; }
  /// Adopts `child` (taken from its former parent); calls its `willMoveToParent(this)`. The caller
  /// adds its view and then calls `didMoveToParent(this)`, as containers do.
  void addChild(const std::shared_ptr<ViewController>& child);
  /// Leaves the parent and calls `didMoveToParent(nullptr)`; the caller calls
  /// `willMoveToParent(nullptr)` before. Counts as a dismissal.
  void removeFromParent();
  virtual void willMoveToParent(ViewController* parent) {}
  virtual void didMoveToParent(ViewController* parent) {}
  /// The nearest navigation controller among the ancestors.
  std::shared_ptr<NavigationController> navigationController() const;
  /// The nearest tab-bar controller among the ancestors.
  std::shared_ptr<TabBarController> tabBarController() const;

  // ---- presentation ----

  /// Presents `controller` modally from the top of this controller's ancestors. Refused (with a log
  /// line, and no completion) when that one presents already or `controller` is shown elsewhere.
  void present(const std::shared_ptr<ViewController>& controller, bool animated, std::function<void()> completion = {});
  /// Dismisses what this controller (or its top ancestor) presents, with everything presented
  /// above it; when it presents nothing, the controller's own presentation. The completion runs
  /// once done, on the next main-queue turn when there was nothing to dismiss.
  void dismiss(bool animated, std::function<void()> completion = {});
  std::shared_ptr<ViewController> presentedViewController() const;
  std::shared_ptr<ViewController> presentingViewController() const;

  ModalPresentationStyle modalPresentationStyle() const { return presentationStyle_; }
  void setModalPresentationStyle(ModalPresentationStyle style);
  ModalTransitionStyle modalTransitionStyle() const { return transitionStyle_; }
  void setModalTransitionStyle(ModalTransitionStyle style) { transitionStyle_ = style; }
  /// The popover anchor; only while the presentation style is `popover`.
  std::shared_ptr<PopoverPresentationController> popoverPresentationController() const { return popover_; }

  /// How long an animated presentation or dismissal runs, in seconds.
  static constexpr double presentationDuration = 0.3;

  // ---- responder and flow ----

  /// The root view's superview: the container the controller's view sits in.
  std::shared_ptr<Responder> nextResponder() const override;
  rx::Observable<bool> visibility() const override { return visible_.asObservable(); }
  rx::Observable<rx::Unit> dismissed() const override { return dismissed_.asObservable(); }

 protected:
  /// Whether the host shows this controller itself (alerts, sheets, viewers): its view is not
  /// put into the window when presented.
  virtual bool isShownByHost() const { return false; }
  /// Runs as a presentation of this controller starts, and as its dismissal starts; host-shown
  /// controllers hand themselves to the host, and take themselves back, here.
  virtual void presentationWillBegin() {}
  virtual void dismissalWillBegin() {}
  /// Marks the containment flags that a container sets around a move.
  void setMovingToParent(bool v) { movingToParent_ = v; }
  void setMovingFromParent(bool v) { movingFromParent_ = v; }
  /// The transition with which `endAppearanceTransition` ends, for containers that drive children.
  bool lastAppearanceAnimated() const { return appearanceAnimated_; }

 private:
  friend class NavigationController;
  friend class TabBarController;

  std::shared_ptr<ViewController> presentationContext();
  void runPresentation(const std::shared_ptr<ViewController>& controller, bool animated,
                       std::function<void()> completion);
  void runDismissal(bool animated, std::function<void()> completion);
  /// Runs `work` now, or after the presentation or dismissal in progress.
  void whenPresentationIdle(std::function<void()> work);
  void presentationDidSettle();
  void emitDismissed();

  std::shared_ptr<View> view_;
  std::weak_ptr<ViewController> parent_;
  std::vector<std::shared_ptr<ViewController>> children_;
  std::shared_ptr<ViewController> presented_;
  std::weak_ptr<ViewController> presenting_;
  ModalPresentationStyle presentationStyle_ = ModalPresentationStyle::automatic;
  ModalTransitionStyle transitionStyle_ = ModalTransitionStyle::coverVertical;
  std::shared_ptr<PopoverPresentationController> popover_;
  AppearanceState appearance_ = AppearanceState::disappeared;
  bool appearanceAnimated_ = false;
  bool beingPresented_ = false;
  bool beingDismissed_ = false;
  bool movingToParent_ = false;
  bool movingFromParent_ = false;
  bool presentationBusy_ = false;
  std::vector<std::function<void()>> afterPresentation_;
  rx::Cell<bool> visible_{false};
  rx::EventStream<rx::Unit> dismissed_;
};

}  // namespace wombat::ui
