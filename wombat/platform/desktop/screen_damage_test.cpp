/*
 * Checks `ScreenDamage` against real windows from the shared window list. Each test changes
 * something, runs the main queue, and then compares the areas `take` answers. The fixture first
 * takes the damage of the newly shown windows, so later answers come from the tested change alone.
 * A counter in the damage handler shows whether the tracker told about it.
 */
#include "wombat/platform/desktop/screen_damage.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "wombat/platform/runloop/main_queue.h"
#include "wombat/platform/ui/label.h"
#include "wombat/platform/ui/window.h"

namespace wombat::desktop {
namespace {

// Two shown windows on a 400 × 300 screen: a full-screen one below and a card at (100, 50) above
// holding a label at (10, 10, 80, 20), i.e. at (110, 60) on the screen. The first damage is taken.
class ScreenDamageTest : public ::testing::Test {
 public:
  // Declared first, so the queue exists before the windows and outlives them.
  runloop::ScopedMainQueue scope;
  int told = 0;
  ScreenDamage damage{[this] { ++told; }};
  std::shared_ptr<ui::Window> back;
  std::shared_ptr<ui::Window> card;
  std::shared_ptr<ui::Label> label;

  // Called by the test framework and again for each table case, which thus starts with fresh
  // windows and a counter at zero.
  void SetUp() override {
    back = ui::View::make<ui::Window>(ui::Rect{0, 0, 400, 300});
    card = ui::View::make<ui::Window>(ui::Rect{100, 50, 200, 100});
    // The higher level keeps the card above the full-screen window, whichever is shown first.
    card->setWindowLevel(ui::WindowLevel::alert);
    label = ui::View::make<ui::Label>(ui::Rect{10, 10, 80, 20});
    label->setText("one");
    card->addSubview(label);
    back->setHidden(false);
    card->setHidden(false);
    runTurn();
    damage.take(windows());
    runTurn();
    told = 0;
  }
  std::vector<std::shared_ptr<ui::Window>> windows() const { return ui::WindowList::shared().windows(); }
  void runTurn() { scope.queue().runPending(); }
};

const ui::Rect kScreen{0, 0, 400, 300};
const ui::Rect kCard{100, 50, 200, 100};
// The label's frame on the screen, one point wider on each side for antialiasing.
const ui::Rect kLabel{109, 59, 82, 22};

TEST_F(ScreenDamageTest, AnswersOnlyTheChangedAreasAtTheirScreenPlace) {
  // `areas` is compared in order: shown windows from the bottom up, an old place before the new
  // one, and then the windows that went away.
  struct Case {
    std::string name;
    std::function<void(ScreenDamageTest&)> change;
    std::vector<ui::Rect> areas;
    // Whether the window's damage handler told (none for windows shown or hidden: the display
    // notices those itself).
    std::optional<bool> tells;
  };
  const std::vector<Case> cases = {
      {"nothing", [](ScreenDamageTest&) {}, {}, false},
      {"one label's text", [](ScreenDamageTest& t) { t.label->setText("two"); }, {kLabel}, true},
      {"the card moved",
       [](ScreenDamageTest& t) {
         t.card->setFrame(ui::Rect{0, 0, 200, 100});
       },
       {kCard, ui::Rect{0, 0, 200, 100}},
       true},
      {"the card faded", [](ScreenDamageTest& t) { t.card->setAlpha(0.5); }, {kCard}, true},
      {"the card hidden", [](ScreenDamageTest& t) { t.card->setHidden(true); }, {kCard}, std::nullopt},
      {"the full-screen window raised over the card",
       [](ScreenDamageTest& t) { t.back->setWindowLevel(ui::WindowLevel::alert + 1); },
       {kCard, kScreen},
       std::nullopt},
      {"a new window",
       [](ScreenDamageTest& t) {
         auto extra = ui::View::make<ui::Window>(ui::Rect{20, 30, 40, 50});
         extra->setHidden(false);
         t.runTurn();
         // This inner `take` makes the window known to the tracker. Hiding it afterwards lets the
         // outer `take` report the same place as vacated, even if the window itself is gone by
         // then.
         std::vector<ui::Rect> areas = t.damage.take(t.windows());
         EXPECT_EQ(areas, (std::vector<ui::Rect>{ui::Rect{20, 30, 40, 50}}));
         extra->setHidden(true);
       },
       {ui::Rect{20, 30, 40, 50}},
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    c.change(*this);
    runTurn();
    if (c.tells) {
      EXPECT_EQ(told > 0, *c.tells);
    }
    // Must come before `take`, which resets what both compare against.
    EXPECT_EQ(damage.hasDamage(windows()), !c.areas.empty());
    EXPECT_EQ(damage.take(windows()), c.areas);
    runTurn();
    EXPECT_TRUE(damage.take(windows()).empty()) << "taken once";
    // Clears the shared window list of this case's windows, since the next `SetUp` builds new
    // ones.
    back->setHidden(true);
    card->setHidden(true);
  }
}

TEST_F(ScreenDamageTest, AWindowShownAgainIsRedrawnWhole) {
  card->setHidden(true);
  runTurn();
  EXPECT_EQ(damage.take(windows()), std::vector<ui::Rect>{kCard});
  // The label changes while its window is untracked. The card then counts as new, so the answer is
  // its whole place once, with no extra area for the label.
  label->setText("changed while hidden");
  card->setHidden(false);
  runTurn();
  EXPECT_EQ(damage.take(windows()), std::vector<ui::Rect>{kCard});
}

TEST_F(ScreenDamageTest, AScaledWindowDamagesTheScreenRectAroundItsArea) {
  card->setTransform(ui::AffineTransform::scale(2, 2));
  runTurn();
  damage.take(windows());
  // With its one-point margin the label covers (9, 9, 82, 22) in the card's bounds. The bounds'
  // centre (100, 50) lies at (200, 100) on the screen, so x = 2 × (9 - 100) + 200 = 18 and y = 2 ×
  // (9 - 50) + 100 = 18, and the size doubles to 164 by 44.
  label->setText("two");
  runTurn();
  // The card's centre (200, 100) stays; its bounds point (p) lands at 2 × (p − (100, 50)) + (100, 50).
  EXPECT_EQ(damage.take(windows()), std::vector<ui::Rect>{(ui::Rect{18, 18, 164, 44})});
}

}  // namespace
}  // namespace wombat::desktop
