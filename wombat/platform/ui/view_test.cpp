/*
 * Checks the view tree, its geometry, the layout and drawing passes, property observers, and the
 * tint and safe area that views get from above. Layout and drawing are scheduled on a main queue
 * that the fixture pumps by hand, so a test marks views, runs one turn and looks at what happened.
 * Views that log their hooks write into one shared journal, which makes the order between
 * different views visible. Tests of the tree and geometry read results directly, without a turn.
 */
#include "wombat/platform/ui/view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wombat/platform/runloop/main_queue.h"
#include "wombat/platform/ui/window.h"

namespace wombat::ui {
namespace {

// A view that logs its layout, drawing and tree hooks into a shared journal.
class JournalView : public View {
 public:
  // The journal is borrowed, not owned, so it must outlive the view; the fixture holds it while
  // the views are locals of the test body.
  JournalView(std::string name, std::vector<std::string>* journal, const Rect& frame = {})
      : View(frame), name_(std::move(name)), journal_(journal) {}
  void layoutSubviews() override { journal_->push_back(name_ + ".layout"); }
  void draw(const Rect&) override {
    journal_->push_back(name_ + ".draw");
    // Marks the view from inside its own drawing, to show whether that mark survives the pass.
    if (redrawInDraw) setNeedsDisplay();
  }
  void willMoveToSuperview(View* v) override {
    // Logs only whether there is a new superview, not which one, so expectations can be plain
    // strings.
    journal_->push_back(name_ + ".willMoveToSuperview:" + (v ? "view" : "null"));
  }
  void didMoveToSuperview() override { journal_->push_back(name_ + ".didMoveToSuperview"); }
  void willMoveToWindow(Window* w) override {
    journal_->push_back(name_ + ".willMoveToWindow:" + (w ? "window" : "null"));
  }
  void didMoveToWindow() override { journal_->push_back(name_ + ".didMoveToWindow"); }
  bool redrawInDraw = false;

 private:
  std::string name_;
  std::vector<std::string>* journal_;
};

class ViewTest : public ::testing::Test {
 protected:
  runloop::ScopedMainQueue scope;
  std::vector<std::string> journal;
  // Runs the work queued so far, standing in for one turn of the main loop.
  void runTurn() { scope.queue().runPending(); }
};

// Turns owning pointers into plain ones, so lists can be compared by identity with a short
// literal.
std::vector<View*> raw(const std::vector<std::shared_ptr<View>>& list) {
  std::vector<View*> out;
  for (const auto& v : list) out.push_back(v.get());
  return out;
}

TEST_F(ViewTest, SubviewOrderingOperationsKeepViewsAndLayersInStep) {
  auto parent = View::make();
  auto a = View::make(), b = View::make(), c = View::make(), d = View::make();
  auto freeLayer = Layer::create();
  parent->addSubview(a);
  parent->addSubview(b);
  parent->layer()->addSublayer(freeLayer);  // above a and b
  parent->insertSubview(c, 0);              // c a b
  EXPECT_EQ(raw(parent->subviews()), (std::vector<View*>{c.get(), a.get(), b.get()}));
  parent->insertSubviewAbove(d, c);  // c d a b
  EXPECT_EQ(raw(parent->subviews()), (std::vector<View*>{c.get(), d.get(), a.get(), b.get()}));
  // `b` is already a subview, so this moves it: taken out of c d a b, it goes back in just below
  // `d`, giving c b d a.
  parent->insertSubviewBelow(b, d);  // c b d a
  EXPECT_EQ(raw(parent->subviews()), (std::vector<View*>{c.get(), b.get(), d.get(), a.get()}));
  parent->bringSubviewToFront(c);  // b d a c
  parent->sendSubviewToBack(a);    // a b d c
  EXPECT_EQ(raw(parent->subviews()), (std::vector<View*>{a.get(), b.get(), d.get(), c.get()}));
  parent->addSubview(b);  // adding a present subview moves it to the front: a d c b
  EXPECT_EQ(raw(parent->subviews()), (std::vector<View*>{a.get(), d.get(), c.get(), b.get()}));
  d->removeFromSuperview();
  EXPECT_EQ(raw(parent->subviews()), (std::vector<View*>{a.get(), c.get(), b.get()}));
  EXPECT_EQ(d->superview(), nullptr);
  // Removal has to detach the layer as well; a layer left behind would keep a removed view in the
  // layer tree.
  EXPECT_EQ(d->layer()->superlayer(), nullptr);

  // The subviews' layers keep the subviews' order; the free layer stays where it was put among them.
  std::vector<Layer*> layers;
  for (const auto& l : parent->layer()->sublayers()) layers.push_back(l.get());
  EXPECT_EQ(layers, (std::vector<Layer*>{a->layer().get(), freeLayer.get(), c->layer().get(), b->layer().get()}));

  // A view cannot become its own descendant.
  a->addSubview(parent);
  // Both requests would make a cycle in the tree, so they are ignored: `parent` stays without a
  // superview and `a` stays empty.
  EXPECT_EQ(parent->superview(), nullptr);
  a->addSubview(a);
  EXPECT_TRUE(a->subviews().empty());
}

TEST_F(ViewTest, MovingASubtreeIntoAWindowTellsEveryViewOnce) {
  auto window = std::make_shared<Window>(Rect{0, 0, 100, 100});
  auto outer = std::make_shared<JournalView>("outer", &journal);
  auto inner = std::make_shared<JournalView>("inner", &journal);
  outer->addSubview(inner);
  // Drops the entries from building the subtree, which happened outside the window.
  journal.clear();
  window->addSubview(outer);
  // The will-hooks reach the whole subtree before any did-hook runs. `inner` hears only about the
  // window, because its own superview stays `outer` throughout.
  EXPECT_EQ(journal, (std::vector<std::string>{"outer.willMoveToSuperview:view", "outer.willMoveToWindow:window",
                                               "inner.willMoveToWindow:window", "outer.didMoveToSuperview",
                                               "outer.didMoveToWindow", "inner.didMoveToWindow"}));
  EXPECT_EQ(inner->window(), window);
  journal.clear();
  outer->removeFromSuperview();
  EXPECT_EQ(journal, (std::vector<std::string>{"outer.willMoveToSuperview:null", "outer.willMoveToWindow:null",
                                               "inner.willMoveToWindow:null", "outer.didMoveToSuperview",
                                               "outer.didMoveToWindow", "inner.didMoveToWindow"}));
  EXPECT_EQ(inner->window(), nullptr);
}

TEST_F(ViewTest, FrameBoundsAndCenterAgreeAndTransformsGiveTheBoundingBox) {
  auto v = View::make(Rect{10, 20, 100, 50});
  // The centre is the origin plus half the size: 10 + 50 = 60 and 20 + 25 = 45.
  EXPECT_EQ(v->center(), (Point{60, 45}));
  EXPECT_EQ(v->bounds(), (Rect{0, 0, 100, 50}));
  v->setBounds({5, 5, 60, 30});  // keeps the centre
  // Around the centre (60, 45) a size of 60 by 30 starts at 60 - 30 = 30 and 45 - 15 = 30. The
  // bounds origin (5, 5) shifts the content, not the frame.
  EXPECT_EQ(v->frame(), (Rect{30, 30, 60, 30}));
  v->setCenter({100, 100});
  EXPECT_EQ(v->frame(), (Rect{70, 85, 60, 30}));
  v->setFrame({0.1, 0.2, 10.3, 43.5});
  EXPECT_EQ(v->frame(), (Rect{0.1, 0.2, 10.3, 43.5}));  // exact with the identity transform
  v->setFrame({0, 0, 100, 50});
  v->setTransform(AffineTransform::scale(2, 2));
  // Scaling works around the centre (50, 25): the box doubles to 200 by 100, so it starts at 50 -
  // 100 = -50 and 25 - 50 = -25. The centre itself does not move.
  EXPECT_EQ(v->frame(), (Rect{-50, -25, 200, 100}));
  EXPECT_EQ(v->center(), (Point{50, 25}));
  v->setTransform(AffineTransform::mirror());
  // Setting a transform replaces the former one, so the doubling is gone, and mirroring about the
  // centre leaves the box where it was.
  EXPECT_EQ(v->frame(), (Rect{0, 0, 100, 50}));
}

TEST_F(ViewTest, PointsConvertThroughFramesBoundsOriginsAndTransforms) {
  auto window = std::make_shared<Window>(Rect{0, 100, 320, 480});
  auto scroller = View::make(Rect{10, 10, 200, 200});
  scroller->setBounds({0, 50, 200, 200});  // scrolled down by 50
  auto child = View::make(Rect{20, 60, 40, 40});
  window->addSubview(scroller);
  scroller->addSubview(child);
  // The child's origin is (20, 60) in the scroller's coordinates; taking off the bounds origin (0,
  // 50) gives (20, 10), and adding the scroller's position (10, 10) gives (30, 20).
  EXPECT_EQ(child->convert(Point{0, 0}, window.get()), (Point{30, 20}));
  // A null target means the view's own window, not the screen; screen coordinates would add the
  // window's origin and give (30, 120).
  EXPECT_EQ(child->convert(Point{0, 0}, nullptr), (Point{30, 20}));
  EXPECT_EQ(window->convert(Point{30, 20}, child.get()), (Point{0, 0}));
  EXPECT_EQ(child->convertFrom(Point{30, 20}, nullptr), (Point{0, 0}));
  // The scroll offset plays no part here, since the child's frame is already expressed in the
  // scroller's bounds coordinates.
  EXPECT_EQ(child->convert(Rect{0, 0, 40, 40}, scroller.get()), (Rect{20, 60, 40, 40}));

  // A mirrored view maps its left edge to its right.
  auto mirrored = View::make(Rect{100, 0, 50, 50});
  window->addSubview(mirrored);
  mirrored->setTransform(AffineTransform::mirror());
  // The centre lies at x = 125, so the left edge, 25 before it, lands 25 after it at 150; y is
  // unchanged.
  EXPECT_EQ(mirrored->convert(Point{0, 10}, window.get()), (Point{150, 10}));
  EXPECT_EQ(mirrored->convertFrom(Point{150, 10}, window.get()), (Point{0, 10}));

  // Views of two windows meet in screen coordinates.
  auto other = std::make_shared<Window>(Rect{0, 0, 320, 580});
  auto target = View::make(Rect{5, 5, 10, 10});
  other->addSubview(target);
  // On the screen the child's origin is (30, 20 + 100) = (30, 120); the target sits at (5, 5) in a
  // window at the screen's origin, which leaves (25, 115).
  EXPECT_EQ(child->convert(Point{0, 0}, target.get()), (Point{25, 115}));
}

TEST_F(ViewTest, AutoresizingFollowsTheSuperviewsSize) {
  auto parent = View::make(Rect{0, 0, 100, 100});
  auto fill = View::make(Rect{10, 10, 80, 80});
  fill->setAutoresizingMask({AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight});
  auto pinnedRight = View::make(Rect{80, 0, 20, 20});
  pinnedRight->setAutoresizingMask({AutoresizingMask::flexibleLeftMargin});
  auto fixed = View::make(Rect{0, 0, 10, 10});
  parent->addSubview(fill);
  parent->addSubview(pinnedRight);
  parent->addSubview(fixed);
  parent->setFrame({0, 0, 150, 120});
  // The parent grew by 50 and 20. Flexible sizes take it all (80 + 50 = 130, 80 + 20 = 100), while
  // a flexible left margin moves the view from 80 to 130 at its old size.
  EXPECT_EQ(fill->frame(), (Rect{10, 10, 130, 100}));
  EXPECT_EQ(pinnedRight->frame(), (Rect{130, 0, 20, 20}));
  EXPECT_EQ(fixed->frame(), (Rect{0, 0, 10, 10}));
  // With autoresizing off, shrinking the parent back must leave the subviews at the sizes they had
  // reached.
  parent->setAutoresizesSubviews(false);
  parent->setFrame({0, 0, 100, 100});
  EXPECT_EQ(fill->frame(), (Rect{10, 10, 130, 100}));
}

TEST_F(ViewTest, OnePassPerTurnLaysOutTopDownThenDraws) {
  auto root = std::make_shared<JournalView>("root", &journal, Rect{0, 0, 100, 100});
  auto child = std::make_shared<JournalView>("child", &journal, Rect{0, 0, 10, 10});
  root->addSubview(child);
  runTurn();
  // The tree hooks run at once in `addSubview`; the queued pass then lays out the whole tree
  // before it draws the first view.
  EXPECT_EQ(journal, (std::vector<std::string>{"child.willMoveToSuperview:view", "child.didMoveToSuperview",
                                               "root.layout", "child.layout", "root.draw", "child.draw"}));
  journal.clear();
  runTurn();
  EXPECT_TRUE(journal.empty());

  // Many marks in one turn coalesce into one pass.
  child->setNeedsDisplay();
  child->setNeedsLayout();
  root->setNeedsLayout();
  child->setNeedsDisplay();
  runTurn();
  // The root is not drawn again, because a layout mark does not ask for drawing, and the child's
  // two display marks give one draw.
  EXPECT_EQ(journal, (std::vector<std::string>{"root.layout", "child.layout", "child.draw"}));
}

TEST_F(ViewTest, TheDisplayFlagIsClearedBeforeDrawSoADrawThatMarksWaitsForTheNextPass) {
  auto view = std::make_shared<JournalView>("v", &journal, Rect{0, 0, 10, 10});
  auto root = View::make(Rect{0, 0, 10, 10});
  root->addSubview(view);
  view->redrawInDraw = true;
  runTurn();
  // One turn gives one draw, so a view that marks itself while drawing cannot keep the pass going
  // forever.
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "v.draw"), 1);
  EXPECT_TRUE(view->needsDisplay());  // marked again by its own draw
  runTurn();
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "v.draw"), 2);
}

TEST_F(ViewTest, HiddenViewsAreDrawnWhenShownAndLayoutIfNeededRunsAtOnce) {
  auto root = View::make(Rect{0, 0, 10, 10});
  auto view = std::make_shared<JournalView>("v", &journal, Rect{0, 0, 10, 10});
  view->setHidden(true);
  root->addSubview(view);
  runTurn();
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "v.draw"), 0);
  view->setHidden(false);
  // Showing the view is enough to get it drawn; the test does not mark it for display itself.
  runTurn();
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "v.draw"), 1);

  journal.clear();
  view->setNeedsLayout();
  view->layoutIfNeeded();
  EXPECT_EQ(journal, (std::vector<std::string>{"v.layout"}));
  // The first call cleared the layout mark, so this one finds nothing to do.
  view->layoutIfNeeded();
  EXPECT_EQ(journal.size(), 1u);
  // A bounds size change marks for layout; a move does not.
  view->setFrame({5, 5, 10, 10});
  EXPECT_FALSE(view->needsLayout());
  view->setFrame({5, 5, 20, 10});
  EXPECT_TRUE(view->needsLayout());
}

TEST_F(ViewTest, ObserversRunForEveryAssignmentUntilDisposed) {
  auto view = View::make(Rect{0, 0, 10, 10});
  int frames = 0, centers = 0, bounds = 0;
  auto f = view->observe(ObservedProperty::frame, [&] { ++frames; });
  auto c = view->observe(ObservedProperty::center, [&] { ++centers; });
  auto b = view->observe(ObservedProperty::bounds, [&] { ++bounds; });
  // Each setter notifies only observers of its own property: assigning the frame also determines
  // the centre and bounds, yet their counts stay at one after all three assignments.
  view->setFrame({0, 0, 10, 10});  // equal values count too
  view->setCenter({1, 1});
  view->setBounds({0, 0, 4, 4});
  EXPECT_EQ(frames, 1);
  EXPECT_EQ(centers, 1);
  EXPECT_EQ(bounds, 1);
  // Disposing ends only this subscription, and the frame assignment after it is no longer counted.
  f.dispose();
  view->setFrame({0, 0, 1, 1});
  EXPECT_EQ(frames, 1);
}

TEST_F(ViewTest, TintComesFromTheNearestAncestorAndNoticesMoves) {
  struct TintView : View {
    int changes = 0;
    void tintColorDidChange() override { ++changes; }
  };
  auto a = View::make();
  auto b = View::make();
  auto leaf = std::make_shared<TintView>();
  b->addSubview(leaf);
  EXPECT_EQ(leaf->tintColor(), Color::systemBlue());
  a->setTintColor(Color::red());
  // Takes a baseline, since joining `b` may already have notified the leaf; only the change caused
  // by the move is of interest.
  int before = leaf->changes;
  a->addSubview(b);
  // The leaf notices the new colour although its own superview did not change: the move happened
  // one level up.
  EXPECT_EQ(leaf->tintColor(), Color::red());
  EXPECT_GT(leaf->changes, before);
  b->setTintColor(Color::green());
  EXPECT_EQ(leaf->tintColor(), Color::green());
}

TEST_F(ViewTest, SafeAreaInsetsAreTheWindowsWhereTheyOverlapTheView) {
  auto window = std::make_shared<Window>(Rect{0, 0, 375, 812});
  window->setSafeAreaInsets({44, 0, 34, 0});
  auto top = View::make(Rect{0, 0, 375, 100});
  auto middle = View::make(Rect{0, 300, 375, 100});
  auto bottom = View::make(Rect{0, 712, 375, 100});
  for (const auto& v : {top, middle, bottom}) window->addSubview(v);
  // The top inset covers y from 0 to 44 and the bottom one from 812 - 34 = 778 to 812. The top
  // view overlaps the first by 44, the bottom view (712 to 812) the second by 34, and the middle
  // one (300 to 400) neither.
  EXPECT_EQ(top->safeAreaInsets(), (EdgeInsets{44, 0, 0, 0}));
  EXPECT_EQ(middle->safeAreaInsets(), EdgeInsets{});
  EXPECT_EQ(bottom->safeAreaInsets(), (EdgeInsets{0, 0, 34, 0}));
  EXPECT_EQ(window->safeAreaInsets(), (EdgeInsets{44, 0, 34, 0}));
}

}  // namespace
}  // namespace wombat::ui
