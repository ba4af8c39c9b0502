/*
 * Checks damage tracking through a real window: a test changes a view or layer, runs the main
 * queue so that the layout pass happens, then compares the handler count and the rectangles taken.
 * The fixture takes the damage of building the scene first, since otherwise it would mix with that
 * of the change and hold back the handler. Rectangles are compared exactly and in order, so the
 * expected lists depend on the order in which areas are added and merged.
 */
#include "wombat/platform/ui/damage_tracker.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "wombat/platform/runloop/main_queue.h"
#include "wombat/platform/ui/label.h"
#include "wombat/platform/ui/layout_cycle.h"
#include "wombat/platform/ui/text_view.h"
#include "wombat/platform/ui/window.h"

namespace wombat::ui {
namespace {

// A window of 320 × 480 holding a panel at (10, 20) with a label at (5, 5) and a box at (50, 100)
// inside it; in window coordinates the label covers (15, 25, 100, 20) and the box (60, 120, 40, 40).
// Built fresh by each test (and each case), its first damage taken.
class DamageTest : public ::testing::Test {
 public:
  // Declared first, so it is destroyed after the views below.
  runloop::ScopedMainQueue scope;
  std::shared_ptr<Window> window;
  std::shared_ptr<View> panel;
  std::shared_ptr<Label> label;
  std::shared_ptr<View> box;
  int told = 0;

  void SetUp() override { buildScene(); }
  void buildScene() {
    window = View::make<Window>(Rect{0, 0, 320, 480});
    panel = View::make(Rect{10, 20, 200, 300});
    label = View::make<Label>(Rect{5, 5, 100, 20});
    box = View::make(Rect{50, 100, 40, 40});
    label->setText("Hello");
    box->setBackgroundColor(Color::rgb255(200, 40, 40));
    panel->addSubview(label);
    panel->addSubview(box);
    window->addSubview(panel);
    window->setDamageHandler([this] { ++told; });
    // The order matters: the turn lets the pass report the new scene, taking the damage rearms the
    // handler, and only then is the count reset.
    runTurn();
    window->takeDamage();
    told = 0;
  }
  void runTurn() { scope.queue().runPending(); }
};

// Areas are the changed frames in window coordinates, one point wider on each side.
const Rect kLabelArea{14, 24, 102, 22};
const Rect kBoxArea{59, 119, 42, 42};

TEST_F(DamageTest, EachChangeDamagesWhereTheViewWasAndWhereItIsAfterThePass) {
  struct Case {
    std::string name;
    std::function<void(DamageTest&)> change;
    std::vector<Rect> damage;
  };
  // Where a view leaves one place for another, the old area comes first, as the tracker adds it
  // first.
  const std::vector<Case> cases = {
      {"nothing", [](DamageTest&) {}, {}},
      {"a property set to what it is",
       [](DamageTest& t) { t.box->setBackgroundColor(Color::rgb255(200, 40, 40)); },
       {}},
      {"a frame set to what it is",
       [](DamageTest& t) {
         t.box->setFrame(Rect{50, 100, 40, 40});
       },
       {}},
      {"label text", [](DamageTest& t) { t.label->setText("Hello, world"); }, {kLabelArea}},
      {"label colour", [](DamageTest& t) { t.label->setTextColor(Color::gray()); }, {kLabelArea}},
      {"background colour", [](DamageTest& t) { t.box->setBackgroundColor(Color::white()); }, {kBoxArea}},
      {"alpha", [](DamageTest& t) { t.box->setAlpha(0.5); }, {kBoxArea}},
      {"alpha to zero", [](DamageTest& t) { t.box->setAlpha(0); }, {kBoxArea}},
      {"hidden", [](DamageTest& t) { t.box->setHidden(true); }, {kBoxArea}},
      {"moved",
       [](DamageTest& t) {
         // In window coordinates the box goes from y 120 to y 220. The widened areas end at 161
         // and start at 219, so they stay apart.
         t.box->setFrame(Rect{50, 200, 40, 40});
       },
       {kBoxArea, Rect{59, 219, 42, 42}}},
      {"grown",
       [](DamageTest& t) {
         // The old area lies within the new one, so the two merge into a single rectangle 80 + 2
         // wide.
         t.box->setFrame(Rect{50, 100, 80, 40});
       },
       {Rect{59, 119, 82, 42}}},
      {"removed", [](DamageTest& t) { t.box->removeFromSuperview(); }, {kBoxArea}},
      {"added",
       [](DamageTest& t) {
         // The panel's offset of (10, 20) puts the view at (10, 300), and widening by a point
         // gives (9, 299, 12, 12).
         t.panel->addSubview(View::make(Rect{0, 280, 10, 10}));
       },
       {Rect{9, 299, 12, 12}}},
      {"a free layer's corner radius",
       [](DamageTest& t) {
         auto dot = Layer::create();
         dot->setFrame(Rect{1, 1, 4, 4});
         t.box->layer()->addSublayer(dot);
         // Uses up the damage of adding the dot, so that only the corner radius is measured.
         t.runTurn();
         t.window->takeDamage();
         t.told = 0;
         dot->setCornerRadius(2);
       },
       {Rect{60, 120, 6, 6}}},
      {"a shadow, blurred past the frame",
       [](DamageTest& t) { t.box->layer()->setShadowOpacity(0.5); },
       // Radius 3 blurs 5.5 points out, moved 3 up by the default offset.
       {Rect{53, 110, 54, 54}}},
      {"the text moved to the front", [](DamageTest& t) { t.panel->bringSubviewToFront(t.label); }, {kLabelArea}},
      {"out of the window",
       [](DamageTest& t) {
         // The new place, (410, 620) in the window, is clipped away entirely, which leaves only
         // the old one.
         t.box->setFrame(Rect{400, 600, 10, 10});
       },
       {kBoxArea}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a new scene, so no change carries over into the next.
    buildScene();
    c.change(*this);
    runTurn();
    EXPECT_EQ(told, c.damage.empty() ? 0 : 1);
    EXPECT_EQ(window->hasDamage(), !c.damage.empty());
    EXPECT_EQ(window->takeDamage(), c.damage);
    EXPECT_FALSE(window->hasDamage());
  }
}

TEST_F(DamageTest, TypingIntoATextViewDamagesItsFrame) {
  auto composer = View::make<TextView>(Rect{8, 400, 300, 32});
  window->addSubview(composer);
  runTurn();
  window->takeDamage();
  told = 0;
  composer->setText("Hello");
  runTurn();
  EXPECT_EQ(told, 1);
  EXPECT_EQ(window->takeDamage(), (std::vector<Rect>{Rect{7, 399, 302, 34}}));
}

TEST_F(DamageTest, MovingAContainerDamagesItsOldAndNewPlaceWithEverythingInIt) {
  // The children keep their frames, but their areas in the window shift too. The panel's widened
  // areas, x 9 to 211 and 11 to 213, join into one 204 wide that also takes in the children's.
  panel->setFrame(Rect{12, 20, 200, 300});
  runTurn();
  EXPECT_EQ(window->takeDamage(), (std::vector<Rect>{Rect{9, 19, 204, 302}}));
}

TEST_F(DamageTest, TheFirstAnswerIsTheWholeWindowAndTheHandlerWaitsUntilTheDamageIsTaken) {
  auto fresh = View::make<Window>(Rect{0, 0, 100, 50});
  // Clipping to the root's bounds removes the extra point on each side, so the answer is exactly
  // the window.
  EXPECT_EQ(fresh->takeDamage(), (std::vector<Rect>{Rect{0, 0, 100, 50}}));
  EXPECT_TRUE(fresh->takeDamage().empty());

  label->setText("one");
  runTurn();
  box->setAlpha(0.3);
  runTurn();
  // Two passes found damage, but the first was not yet taken when the second ran, so the handler
  // was called once.
  EXPECT_EQ(told, 1);
  EXPECT_EQ(window->takeDamage(), (std::vector<Rect>{kLabelArea, kBoxArea}));
  box->setAlpha(0.4);
  runTurn();
  EXPECT_EQ(told, 2);
}

TEST_F(DamageTest, AChangeIsSeenWhenAskedEvenBeforeThePassRuns) {
  box->setBackgroundColor(Color::black());
  // Taking compares the tree itself, so the later pass finds nothing new and stays silent.
  EXPECT_EQ(window->takeDamage(), (std::vector<Rect>{kBoxArea}));
  runTurn();
  EXPECT_EQ(told, 0);
}

TEST_F(DamageTest, ManyScatteredChangesCollapseIntoOneRectangle) {
  // Neighbours are 12 points apart and cover 4 once widened, so they do not merge by touching. The
  // list collapses on passing 16 areas, at the 17th and again at the 33rd view, which leaves 8
  // rectangles.
  for (int i = 0; i < 40; ++i) window->addSubview(View::make(Rect{0, i * 12.0, 2, 2}));
  runTurn();
  const auto damage = window->takeDamage();
  EXPECT_LE(damage.size(), 16u);
  Rect all = damage.at(0);
  for (const auto& area : damage) all = all.unionWith(area);
  // The last view ends at 39 × 12 + 2 = 470, plus one point; the left and top edges are clipped to
  // 0.
  EXPECT_EQ(all, (Rect{0, 0, 3, 471}));
}

TEST_F(DamageTest, AGoneWindowIsForgotten) {
  window.reset();
  // The box outlives the window because the test still holds it, so its layer can change with no
  // window to tell.
  box->setAlpha(0.2);
  runTurn();
  EXPECT_EQ(told, 0);
}

}  // namespace
}  // namespace wombat::ui
