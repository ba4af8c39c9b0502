/*
 * Drives view controllers through a window, a parent and modal presentations, and checks the order
 * in which their callbacks run. Controllers made with `ui.make(name)` log each event under their
 * name, and `ui.take()` hands over the log and empties it, so each expectation covers only what
 * happened since the last take. Time stands still until `ui.advance`, which lets a test look at an
 * animated transition halfway. Flow visibility and dismissal are watched through subscriptions.
 */
#include "wombat/platform/ui/view_controller.h"

#include <gtest/gtest.h>

#include "wombat/platform/ui/ui_test_support.h"

using namespace wombat;
using namespace wombat::ui;
using namespace wombat::ui::uitest;
using Events = std::vector<std::string>;

namespace {

// Counts loads and records layout callbacks in order, so a second load or an extra layout pass
// shows up as a wrong count or a longer list.
class LayoutCountingController : public ViewController {
 public:
  int loads = 0;
  std::vector<std::string> layouts;
  void viewDidLoad() override { ++loads; }
  void viewWillLayoutSubviews() override { layouts.push_back("will"); }
  void viewDidLayoutSubviews() override { layouts.push_back("did"); }
};

}  // namespace

TEST(ViewControllerTest, ViewLoadsOnceOnFirstUseAndReportsItsLayoutPasses) {
  UiFixture ui;
  auto controller = std::make_shared<LayoutCountingController>();
  EXPECT_FALSE(controller->isViewLoaded());
  EXPECT_EQ(controller->loads, 0);
  // The first `view()` call loads the view; the comparison below calls it again and must get the
  // same object without a second `viewDidLoad`.
  const auto& view = controller->view();
  EXPECT_EQ(controller->view(), view);
  EXPECT_EQ(controller->loads, 1);
  EXPECT_EQ(view->owningController(), controller);

  // `layoutIfNeeded` does nothing on an unmarked view, so the mark guarantees a pass; exactly one
  // will/did pair may result.
  view->setNeedsLayout();
  view->layoutIfNeeded();
  EXPECT_EQ(controller->layouts, (std::vector<std::string>{"will", "did"}));

  // Inside a container view, the controller comes before that container in the responder chain.
  auto holder = std::make_shared<View>();
  holder->addSubview(view);
  EXPECT_EQ(view->nextResponder(), controller);
  EXPECT_EQ(controller->nextResponder(), holder);
}

TEST(ViewControllerTest, WindowRootAppearsWithTheWindowAndNeverTwiceInARow) {
  UiFixture ui;
  auto a = ui.make("A");
  setRootViewController(*ui.window, a);
  EXPECT_EQ(ui.take(), (Events{"A.load"}));  // the window is hidden: no appearance yet
  ui.window->makeKeyAndVisible();
  // `makeKeyAndVisible` has already reported the change through `setHidden`, so this is a second
  // report of the same state and must add no events.
  windowVisibilityDidChange(*ui.window);
  EXPECT_EQ(ui.take(), (Events{"A.willAppear", "A.didAppear"}));
  EXPECT_EQ(a->view()->superview(), ui.window);
  EXPECT_EQ(rootViewController(*ui.window), a);

  // Repeated transitions in the same direction change nothing.
  a->beginAppearanceTransition(true, false);
  // An end without a transition in progress must not repeat `viewDidAppear`.
  a->endAppearanceTransition();
  windowVisibilityDidChange(*ui.window);
  EXPECT_TRUE(ui.take().empty());

  // A new root takes the old one's place; hiding the window takes it off the screen.
  auto b = ui.make("B");
  // The old root finishes disappearing before the new root's view is even loaded, so the two are
  // not on screen together.
  setRootViewController(*ui.window, b);
  EXPECT_EQ(ui.take(), (Events{"A.willDisappear", "A.didDisappear", "B.load", "B.willAppear", "B.didAppear"}));
  EXPECT_EQ(a->view()->superview(), nullptr);
  ui.window->setHidden(true);
  windowVisibilityDidChange(*ui.window);
  EXPECT_EQ(ui.take(), (Events{"B.willDisappear", "B.didDisappear"}));
}

TEST(ViewControllerTest, AWindowThatGoesAwayLetsGoOfItsRootAtOnce) {
  UiFixture ui;
  auto shown = std::make_shared<Window>(Rect{0, 0, 100, 100});
  auto root = ui.make("R");
  std::weak_ptr<ViewController> weakRoot = root;
  setRootViewController(*shown, root);
  shown->makeKeyAndVisible();
  // Drops the load and appearance events, leaving only what the window's destruction causes.
  ui.take();
  // Gives up the test's strong reference first; otherwise `weakRoot` could not expire and the last
  // check would prove nothing.
  root.reset();
  shown.reset();
  // The root disappears with its window and nothing keeps it, with no other window call after.
  EXPECT_EQ(ui.take(), (Events{"R.willDisappear", "R.didDisappear"}));
  EXPECT_TRUE(weakRoot.expired());
}

TEST(ViewControllerTest, FlowSeesVisibilityAroundDidAppearAndDismissalOnRemovalFromParent) {
  UiFixture ui;
  auto parent = ui.make("P");
  // A child that records what a flow would see when its own callbacks run.
  class Child : public ViewController {
   public:
    // Each callback stores the latest value from the visibility subscription: false in
    // `viewWillAppear`, true in `viewDidAppear`, and false again by the time `viewDidDisappear`
    // runs.
    std::vector<bool> visibleAtCallbacks;
    bool visible = false;
    void viewWillAppear(bool) override { visibleAtCallbacks.push_back(visible); }
    void viewDidAppear(bool) override { visibleAtCallbacks.push_back(visible); }
    void viewDidDisappear(bool) override { visibleAtCallbacks.push_back(visible); }
  };
  auto child = std::make_shared<Child>();
  auto watch = child->visibility().subscribe([&](bool v) { child->visible = v; });
  int dismissals = 0;
  auto watchDismissal = child->dismissed().subscribe([&](rx::Unit) { ++dismissals; });

  parent->addChild(child);
  // By default only children whose views lie inside the parent's view share its appearance, so
  // without this line the child would get no callbacks when the parent is shown.
  parent->view()->addSubview(child->view());
  child->didMoveToParent(parent.get());
  ui.show(parent);
  EXPECT_EQ(child->visibleAtCallbacks, (std::vector<bool>{false, true}));

  ui.window->setHidden(true);
  windowVisibilityDidChange(*ui.window);
  EXPECT_EQ(child->visibleAtCallbacks, (std::vector<bool>{false, true, false}));
  // Leaving the screen with the window is not a dismissal; only the removal from the parent below
  // counts as one.
  EXPECT_EQ(dismissals, 0);

  child->willMoveToParent(nullptr);
  child->view()->removeFromSuperview();
  child->removeFromParent();
  EXPECT_EQ(dismissals, 1);
  EXPECT_EQ(child->parent(), nullptr);
  EXPECT_TRUE(parent->children().empty());
}

TEST(ViewControllerTest, FullScreenPresentationAndDismissalInUIKitOrder) {
  UiFixture ui;
  auto a = ui.make("A");
  auto b = ui.make("B");
  b->setModalPresentationStyle(ModalPresentationStyle::fullScreen);
  ui.show(a);
  ui.take();
  int dismissals = 0;
  auto watch = b->dismissed().subscribe([&](rx::Unit) { ++dismissals; });

  bool presented = false;
  a->present(b, true, [&] { presented = true; });
  // Only the will-callbacks have run, the outgoing controller first, although the view is in the
  // window already. The did-callbacks wait for the animation to end and then come in the opposite
  // order, the incoming controller first.
  EXPECT_EQ(ui.take(), (Events{"B.load", "A.willDisappear", "B.willAppear"}));
  EXPECT_TRUE(b->isBeingPresented());
  EXPECT_EQ(a->presentedViewController(), b);
  EXPECT_EQ(b->presentingViewController(), a);
  EXPECT_EQ(b->view()->superview(), ui.window);
  ui.advance(ViewController::presentationDuration);
  EXPECT_EQ(ui.take(), (Events{"B.didAppear", "A.didDisappear"}));
  EXPECT_TRUE(presented);
  EXPECT_FALSE(b->isBeingPresented());

  // A second presentation from the same context is refused.
  auto c = ui.make("C");
  // `a` still presents `b`, so the request is dropped and both links stay as they were.
  a->present(c, false);
  EXPECT_EQ(a->presentedViewController(), b);
  EXPECT_EQ(c->presentingViewController(), nullptr);

  bool dismissedDone = false;
  // `b` presents nothing itself, so the call falls back to its own presentation and ends that.
  b->dismiss(true, [&] { dismissedDone = true; });  // the presented one dismisses itself
  EXPECT_EQ(ui.take(), (Events{"B.willDisappear", "A.willAppear"}));
  EXPECT_TRUE(b->isBeingDismissed());
  ui.advance(ViewController::presentationDuration);
  EXPECT_EQ(ui.take(), (Events{"A.didAppear", "B.didDisappear"}));
  EXPECT_TRUE(dismissedDone);
  EXPECT_EQ(dismissals, 1);
  EXPECT_EQ(a->presentedViewController(), nullptr);
  EXPECT_EQ(b->presentingViewController(), nullptr);
  EXPECT_EQ(b->view()->superview(), nullptr);

  // Nothing to dismiss: the completion still comes, on the next turn.
  bool nothing = false;
  a->dismiss(true, [&] { nothing = true; });
  // The completion must not run inside `dismiss`, even with nothing to do; advancing by zero
  // seconds is enough to run it.
  EXPECT_FALSE(nothing);
  ui.advance(0);
  EXPECT_TRUE(nothing);
}

TEST(ViewControllerTest, SheetLeavesPresenterOnScreenAndChildrenPresentFromTheirTopAncestor) {
  UiFixture ui;
  auto container = ui.make("N");
  auto child = ui.make("C");
  container->addChild(child);
  container->view()->addSubview(child->view());
  child->didMoveToParent(container.get());
  ui.show(container);
  ui.take();

  auto sheet = ui.make("S");
  sheet->setModalPresentationStyle(ModalPresentationStyle::pageSheet);
  // The request climbs from the child to its container, which becomes the presenter; the child
  // still reports the sheet, because it looks the presentation up through the same ancestor.
  // Without animation both appearance callbacks run before `present` returns, and a page sheet
  // causes no events for the container or the child.
  child->present(sheet, false);
  EXPECT_EQ(ui.take(), (Events{"S.load", "S.willAppear", "S.didAppear"}));
  EXPECT_EQ(sheet->presentingViewController(), container);
  EXPECT_EQ(child->presentedViewController(), sheet);

  // A presentation asked for while one runs waits for it; dismissing the base takes the whole chain.
  auto top = ui.make("T");
  auto second = ui.make("X");
  sheet->present(top, true);
  sheet->present(second, false);  // refused once the first ended: the sheet presents already
  // Ending the first animation releases the waiting request, which then finds `top` already
  // presented.
  ui.advance(ViewController::presentationDuration);
  EXPECT_EQ(sheet->presentedViewController(), top);
  ui.take();
  // The chain unwinds from the top: `T` disappears completely before `S` starts to.
  container->dismiss(false);
  EXPECT_EQ(ui.take(), (Events{"T.willDisappear", "T.didDisappear", "S.willDisappear", "S.didDisappear"}));
  EXPECT_EQ(container->presentedViewController(), nullptr);
  EXPECT_EQ(sheet->presentedViewController(), nullptr);
}

TEST(ViewControllerTest, PopoverStyleCarriesItsAnchor) {
  UiFixture ui;
  auto c = std::make_shared<ViewController>();
  EXPECT_EQ(c->popoverPresentationController(), nullptr);
  // The anchor object exists only from the moment the style becomes `popover`; before that the
  // getter returns null.
  c->setModalPresentationStyle(ModalPresentationStyle::popover);
  auto popover = c->popoverPresentationController();
  ASSERT_NE(popover, nullptr);
  auto anchor = std::make_shared<View>();
  popover->setSourceView(anchor);
  popover->setSourceRect({150, 150, 0, 0});
  popover->setPermittedArrowDirections({PopoverArrowDirection::unknown});
  EXPECT_EQ(popover->sourceView(), anchor);
  EXPECT_EQ(popover->sourceRect(), (Rect{150, 150, 0, 0}));
  // Releases the test's only strong reference, so a popover that kept its source view alive would
  // fail the next check.
  anchor.reset();
  EXPECT_EQ(popover->sourceView(), nullptr);  // held weakly
}
