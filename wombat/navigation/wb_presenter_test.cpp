/*
 * Checks that a presenter is set up once when made, and that hosts own it for the right span:
 * controllers from will-appear to will-disappear, views and cells while they are in a window. A
 * counting presenter subscribes to a static cell, so a test can see both how often setup ran and
 * whether a subscription is still live. Two template helpers run the same lifetime steps for each
 * kind of host, watching the presenters through weak pointers so that the host stays the sole
 * owner.
 */
#include "wombat/navigation/wb_presenter.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "wombat/navigation/wb_view.h"
#include "wombat/navigation/wb_view_controller.h"
#include "wombat/platform/rx/cell.h"
#include "wombat/platform/ui/ui_test_support.h"

namespace wombat {
namespace {

// A presenter that records its set-up and counts the values of a cell it subscribes to.
class CountingPresenter : public WBPresenter {
 public:
  // Shared by all presenters and tests, and never reset: the value left by one test is the one the
  // next subscriber receives first. Tests therefore compare counts of deliveries, not values.
  static inline rx::Cell<int> source{0};
  static inline int setups = 0;

  CountingPresenter(Construction c, const std::shared_ptr<ui::Responder>& view)
      : WBPresenter(c, view), label_("ready") {}

  int received = 0;
  // A strong reference, unlike the base's weak one, so it keeps the view alive until a test resets
  // it.
  std::shared_ptr<ui::Responder> setupView;
  std::string labelAtSetup;

 protected:
  void setup(const std::shared_ptr<ui::Responder>& view) override {
    ++setups;
    setupView = view;
    labelAtSetup = label_;  // fields of the derived class are ready here
    // Capturing this is sound because the bag is a member of the presenter and ends the
    // subscription with it. Subscribing delivers the current value at once, so received is already
    // 1 when setup returns.
    source.asObservable().subscribe([this](int) { ++received; }).disposed(disposeBag);
  }

 private:
  std::string label_;
};

// Inherits a fitting constructor but stays abstract, so the missing setup alone makes it unfit for
// make.
class WithoutSetup : public WBPresenter {
 public:
  using WBPresenter::WBPresenter;
};

// Asks whether the call would compile. The constraints on make turn an unfit class into a plain
// false here instead of a build error.
template <class P>
concept Makeable = requires(const std::shared_ptr<ui::Responder>& v) {
  WBPresenter::make<P>(v);
};
static_assert(Makeable<CountingPresenter>);
static_assert(!Makeable<WithoutSetup>, "a presenter must implement setup");

class WBPresenterTest : public ::testing::Test {
 protected:
  // The counter is static and would otherwise carry over from the test before.
  void SetUp() override { CountingPresenter::setups = 0; }

  // Whether the presenter still listens: a new value reaches it.
  static bool listens(const std::weak_ptr<CountingPresenter>& weak, int& before) {
    // The lock keeps the presenter alive while the value is sent. A presenter already gone counts
    // as not listening, and before is then left unchanged.
    auto presenter = weak.lock();
    if (!presenter) return false;
    before = presenter->received;
    CountingPresenter::source.accept(1);
    return presenter->received == before + 1;
  }

  ui::uitest::UiFixture ui;
};

TEST_F(WBPresenterTest, MakeRunsTheDerivedSetupOnceWithItsFieldsReady) {
  auto view = std::make_shared<ui::View>();
  auto presenter = WBPresenter::make<CountingPresenter>(view);
  EXPECT_EQ(CountingPresenter::setups, 1);
  EXPECT_EQ(presenter->setupView, view);
  EXPECT_EQ(presenter->labelAtSetup, "ready");
  EXPECT_EQ(presenter->received, 1);  // the cell's current value
  EXPECT_EQ(presenter->view(), view);
}

TEST_F(WBPresenterTest, AReleasedViewReadsAsNoneWhileSubscriptionsRunOn) {
  auto view = std::make_shared<ui::View>();
  auto presenter = WBPresenter::make<CountingPresenter>(view);
  // The presenter's own strong reference has to go as well as the local one, or the view would
  // live on.
  presenter->setupView.reset();
  view.reset();
  EXPECT_EQ(presenter->view(), nullptr);
  CountingPresenter::source.accept(7);
  // One delivery came on subscribing and one with the 7; losing the view ends neither the
  // presenter nor its subscription.
  EXPECT_EQ(presenter->received, 2);
}

// Needs the setup counter at 0 on entry and leaves it at 2, so callers reset it between host
// types.
template <class Controller>
void checkAppearanceLifetime(ui::uitest::UiFixture& ui) {
  auto controller = std::make_shared<Controller>();
  EXPECT_EQ(controller->presenter(), nullptr) << "no presenter before appearing";
  ui.show(controller);
  ui.advance(0.5);
  ASSERT_NE(controller->presenter(), nullptr);
  EXPECT_EQ(controller->presenter()->view(), controller);
  std::weak_ptr<CountingPresenter> first = controller->presenter();

  // A second will-appear without a will-disappear replaces the presenter and ends the first.
  controller->viewWillAppear(false);
  std::weak_ptr<CountingPresenter> second = controller->presenter();
  EXPECT_TRUE(first.expired());
  EXPECT_NE(second.lock(), nullptr);
  EXPECT_EQ(CountingPresenter::setups, 2);

  controller->viewWillDisappear(false);
  EXPECT_EQ(controller->presenter(), nullptr);
  EXPECT_TRUE(second.expired()) << "the controller alone held it";
}

TEST_F(WBPresenterTest, ControllersHaveAPresenterFromWillAppearToWillDisappear) {
  checkAppearanceLifetime<WBViewController<CountingPresenter>>(ui);
  CountingPresenter::setups = 0;
  ui.show(nullptr);
  checkAppearanceLifetime<WBCollectionViewController<CountingPresenter>>(ui);
}

TEST_F(WBPresenterTest, AControllerLeavingTheWindowDropsItsPresenterAndItsSubscriptions) {
  auto controller = std::make_shared<WBViewController<CountingPresenter>>();
  ui.show(controller);
  ui.advance(0.5);
  std::weak_ptr<CountingPresenter> presenter = controller->presenter();
  int before = 0;
  EXPECT_TRUE(listens(presenter, before));
  ui.show(std::make_shared<ui::ViewController>());
  ui.advance(0.5);
  EXPECT_EQ(controller->presenter(), nullptr);
  // False because the weak pointer has expired: the controller was the only owner, and the
  // subscription went with the presenter.
  EXPECT_FALSE(listens(presenter, before));
}

// Enters the window twice, first inside a container and then directly, so setups must start at 0
// here too.
template <class ViewType>
void checkWindowLifetime(ui::uitest::UiFixture& ui) {
  auto view = std::make_shared<ViewType>();
  EXPECT_EQ(view->presenter(), nullptr) << "no presenter out of a window";
  auto container = std::make_shared<ui::View>();
  container->addSubview(view);
  EXPECT_EQ(view->presenter(), nullptr) << "a superview without a window is not enough";

  ui.window->addSubview(container);
  ASSERT_NE(view->presenter(), nullptr);
  EXPECT_EQ(view->presenter()->view(), view);
  std::weak_ptr<CountingPresenter> first = view->presenter();

  view->removeFromSuperview();
  EXPECT_EQ(view->presenter(), nullptr);
  EXPECT_TRUE(first.expired());

  ui.window->addSubview(view);
  ASSERT_NE(view->presenter(), nullptr);
  EXPECT_EQ(CountingPresenter::setups, 2) << "moving in again builds and sets up a new presenter";
  // The container has been in the window since the first half; both are taken out so that the next
  // host type starts without them.
  container->removeFromSuperview();
  view->removeFromSuperview();
}

TEST_F(WBPresenterTest, ViewsAndCellsHaveAPresenterWhileInAWindow) {
  checkWindowLifetime<WBView<CountingPresenter>>(ui);
  CountingPresenter::setups = 0;
  checkWindowLifetime<WBCollectionViewCell<CountingPresenter>>(ui);
}

}  // namespace
}  // namespace wombat
