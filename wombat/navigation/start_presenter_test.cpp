/*
 * Shows a start screen in a navigation controller and records the steps its presenter sends, then
 * checks that attaching to a vanished screen leaves the presenter unbound.
 */
#include "wombat/navigation/start_presenter.h"

#include <gtest/gtest.h>

#include "wombat/platform/ui/navigation_controller.h"
#include "wombat/platform/ui/ui_test_support.h"
#include "wombat/screens_core/sdk_step.h"

using namespace wombat;
using namespace wombat::ui;

TEST(StartPresenterTest, AsksForTheMessageListOnceEachTimeTheStartScreenHasAppeared) {
  uitest::UiFixture ui;
  auto start = std::make_shared<StartController>();
  auto presenter = std::make_shared<StartPresenter>();
  presenter->attach(start);
  std::vector<SdkStep::Kind> steps;
  rx::DisposeBag bag;
  // Subscribed before the screen is shown, since an event reaches just the observers present when
  // it fires.
  presenter->steps
      .subscribe([&](const flow::Step& step) {
        // A failed assertion leaves this lambda alone, before the cast result is dereferenced; the
        // test itself goes on.
        ASSERT_TRUE(step.is<SdkStep>());
        steps.push_back(step.as<SdkStep>()->kind());
      })
      .disposed(bag);

  // This is the platform's class. Including the header of the library's own `NavigationController`
  // would make the name ambiguous, as both namespaces are open here.
  auto navigation = std::make_shared<NavigationController>();
  navigation->pushViewController(start, false);
  EXPECT_TRUE(steps.empty());  // not on screen yet
  ui.show(navigation);
  EXPECT_EQ(steps, std::vector<SdkStep::Kind>{SdkStep::Kind::messageList});

  // Covered and shown again: one more appearance, one more step.
  auto other = std::make_shared<ViewController>();
  navigation->pushViewController(other, false);
  navigation->popViewController(false);
  EXPECT_EQ(steps, (std::vector<SdkStep::Kind>{SdkStep::Kind::messageList, SdkStep::Kind::messageList}));
  EXPECT_TRUE(presenter->initialStep().isNone());
}

TEST(StartPresenterTest, ScreenGoneBeforeAttachBindsNothing) {
  uitest::UiFixture ui;
  auto presenter = std::make_shared<StartPresenter>();
  std::weak_ptr<StartController> gone;
  {
    auto start = std::make_shared<StartController>();
    gone = start;
  }
  // The sole owner went out of scope above, so `lock()` gives null and `attach` returns before it
  // subscribes.
  presenter->attach(gone.lock());
  EXPECT_EQ(presenter->object(), nullptr);
  EXPECT_EQ(presenter->disposeBag.count(), 0u);
}
