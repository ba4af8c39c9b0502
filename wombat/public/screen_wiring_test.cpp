/*
 * Drives the real floating button with simulated touches and checks what reaches the host and the
 * runtime. The fixture starts a local service, points the library's bundle at it, then builds the
 * runtime and the facade over it. The test sets the facade up, waits on the main queue for the
 * button and taps it at window coordinates. The bundle folder is process-wide, so teardown resets
 * it.
 */
#include "wombat/public/screen_wiring.h"

#include <gtest/gtest.h>

#include <chrono>

#include "tools/local_service/local_service.h"
#include "wombat/button/hoverix_item.h"
#include "wombat/button/wombat_button.h"
#include "wombat/platform/bundle/temporary_bundle.h"
#include "wombat/platform/reachability/reachability_source.h"
#include "wombat/platform/ui/layout_cycle.h"
#include "wombat/platform/ui/touch_driver.h"
#include "wombat/platform/ui/ui_test_support.h"
#include "wombat/sdk/sdk_test_support.h"
#include "wombat/sdk/wombat.h"

namespace wombat {
namespace {

using namespace std::chrono_literals;

/// A facade built with the library's installed screens over its own runtime, set up against a
/// fresh stand-in, with a host view in a shown window.
class ScreenFactoryWiringTest : public ::testing::Test, public ui::uitest::UiFixture {
 protected:
  sdk_test::ScopedDefaultsFolder folder;
  local_service::LocalService service;
  bundle::TemporaryBundle libraryBundle;
  std::unique_ptr<ReachabilityService> reachability;
  std::unique_ptr<sdk_test::RuntimeGraph> graph;
  std::unique_ptr<Wombat> sdk;
  std::shared_ptr<ui::View> host = std::make_shared<ui::View>(ui::Rect{0, 0, 375, 812});

  void SetUp() override {
    service.start();
    // The environment below leaves apiBaseUrl unset, so this entry is what leads the facade to the
    // local service.
    libraryBundle.writeInfoPlist("<key>apiUrl</key><string>" + service.baseUrl() + "</string>");
    bundle::setLibraryBundleDirectory(libraryBundle.directory());
    reachability = std::make_unique<ReachabilityService>(
        std::make_shared<reachability::ManualReachabilitySource>(reachability::NetworkState::reachableViaWiredOrWiFi));
    graph = std::make_unique<sdk_test::RuntimeGraph>();
    Wombat::Environment environment;
    environment.app = graph->app.get();
    environment.reachability = reachability.get();
    environment.buttons = screenFactories().buttons;
    sdk = Wombat::make(std::move(environment));
    window->makeKeyAndVisible();
    window->addSubview(host);
    scope.queue().runPending();
  }
  void TearDown() override {
    host->removeFromSuperview();
    // The facade was given plain pointers to the app and the reachability service, so it goes
    // before both.
    sdk.reset();
    graph.reset();
    reachability.reset();
    bundle::setLibraryBundleDirectory(std::nullopt);
  }

  // False when `done` still fails after 10 seconds, so callers assert the result.
  bool run(const std::function<bool()>& done) { return scope.queue().runUntil(done, 10s); }

  // Looks at the host's direct subviews only; null when none of them is a button.
  std::shared_ptr<WombatButton> shownButton() const {
    for (const auto& view : host->subviews()) {
      if (auto button = std::dynamic_pointer_cast<WombatButton>(view)) return button;
    }
    return nullptr;
  }
};

TEST_F(ScreenFactoryWiringTest, ShownButtonIsTheRealOneAndItsTapsOpenTheChatAndTheMessenger) {
  sdk->showButton(host);
  sdk_test::HandlerOutcome setup;
  sdk->setup(service.config().apiKey, setup.success(), setup.failure());
  // The button was requested before setup, so the wait covers both the setup's outcome and the
  // button's arrival, whichever comes last.
  ASSERT_TRUE(run([&] { return setup.done && shownButton() != nullptr; }));
  ASSERT_EQ(setup.error, "");
  auto button = shownButton();
  advance(0);
  ui::LayoutCycle::runPendingPass();

  // The stand-in's settings: its colour and its one messenger, Telegram.
  EXPECT_EQ(button->buttonColor(), ui::Color::rgb255(0x4a, 0x90, 0xe2));
  ASSERT_EQ(button->items().size(), 1u);
  const auto icon = ui::Image::ofSize({30, 30});
  sdk->setButton(icon);
  EXPECT_EQ(button->buttonImage(), icon);

  // Taps take window coordinates, hence the conversion. The same point serves all three taps on
  // the button, so it must stay in place while the menu opens and closes.
  const ui::Rect disc = button->convert(button->bounds(), window.get());
  const ui::Point onDisc{disc.midX(), disc.midY()};

  // With an item the first tap opens the menu; its item hands the messenger's link to the host.
  ui::tap(window, onDisc);
  advance(1);
  ASSERT_FALSE(button->closed());
  const auto item = button->items().front();
  // Read only after time has advanced, so that the tap lands where the item rests in the open
  // menu.
  const ui::Rect itemFrame = item->convert(item->bounds(), window.get());
  ui::tap(window, {itemFrame.midX(), itemFrame.midY()});
  advance(1);
  EXPECT_TRUE(button->closed());
  EXPECT_EQ(services->openedURLs(), std::vector<std::string>{"https://t.me/standin_support"});
  EXPECT_EQ(graph->app->windowChat(), nullptr) << "the messenger item does not open the chat";
  EXPECT_EQ(button->buttonImage(), icon) << "the host's icon is back once closed";

  // A tap on the open button closes it and opens the chat through the facade.
  ui::tap(window, onDisc);
  advance(1);
  ASSERT_FALSE(button->closed());
  ui::tap(window, onDisc);
  // The button counts as closed right after the tap, with no time advanced, while the chat's
  // window may need further queue work and is waited for.
  EXPECT_TRUE(button->closed());
  ASSERT_TRUE(run([&] { return graph->app->windowChat() != nullptr; }));
  EXPECT_TRUE(graph->app->isOpen().value());

  sdk->hideButton();
  // Null here means the button has left the host's subviews, not merely turned invisible.
  EXPECT_EQ(shownButton(), nullptr);
}

}  // namespace
}  // namespace wombat
