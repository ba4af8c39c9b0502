/*
 * Tests the window that ChatUIWindow::make builds, the appearance events of StartController, and
 * which window makeChatWindow picks. Each test starts with a UiFixture, whose host window serves
 * as the rival for key status and as the place to show a controller. The second test drives the
 * chat window only through a ChatWindow pointer and reads the outcome back through the concrete
 * type as well.
 */
#include "wombat/navigation/chat_ui_window.h"

#include <gtest/gtest.h>

#include "wombat/navigation/start_controller.h"
#include "wombat/platform/ui/screen.h"
#include "wombat/platform/ui/ui_test_support.h"

using namespace wombat;
using namespace wombat::ui;

TEST(ChatUIWindowTest, IsLightAndWhiteOverTheMainScreen) {
  uitest::UiFixture ui;
  auto window = ChatUIWindow::make();
  EXPECT_EQ(window->frame(), Screen::main().bounds());
  EXPECT_EQ(window->overrideUserInterfaceStyle(), UserInterfaceStyle::light);
  EXPECT_EQ(window->backgroundColor(), Color::white());
}

TEST(ChatUIWindowTest, ShowsItsRootAndBecomesTheKeyWindowThroughTheRuntimeInterface) {
  uitest::UiFixture ui;
  // The host holds the key status first, so the later checks prove that the chat window took it
  // over.
  ui.window->makeKeyAndVisible();  // the host's window
  auto window = ChatUIWindow::make();
  auto start = std::make_shared<StartController>();
  std::shared_ptr<ChatWindow> asRuntimeSees = window;

  asRuntimeSees->setRootViewController(start);
  asRuntimeSees->makeKeyAndVisible();

  EXPECT_TRUE(window->isKeyWindow());
  EXPECT_FALSE(window->isHidden());
  EXPECT_EQ(WindowList::shared().keyWindow(), window);
  EXPECT_EQ(asRuntimeSees->rootViewController(), std::static_pointer_cast<flow::Presentable>(start));
  EXPECT_EQ(start->appearanceState(), AppearanceState::appeared);
  EXPECT_TRUE(start->view()->isDescendant(*window));

  // A presentable that is no screen clears the root.
  asRuntimeSees->setRootViewController(std::make_shared<flow::Presentable>());
  EXPECT_EQ(asRuntimeSees->rootViewController(), nullptr);
  // Clearing the root also takes the old controller through its disappearance, so it isn't merely
  // dropped from the getter.
  EXPECT_EQ(start->appearanceState(), AppearanceState::disappeared);
}

TEST(StartControllerTest, SendsOneEventForEveryAppearance) {
  uitest::UiFixture ui;
  auto start = std::make_shared<StartController>();
  int appearances = 0;
  // Subscribed before the first show, so that appearance is counted too.
  start->viewDidAppearEvents().subscribe([&](rx::Unit) { ++appearances; }).disposed(start->disposeBag);
  ui.show(start);
  EXPECT_EQ(appearances, 1);
  // Hiding the window and showing it again counts as a new appearance although the root stays the
  // same, which takes the count from 1 to 2.
  ui.window->setHidden(true);
  ui.window->setHidden(false);
  EXPECT_EQ(appearances, 2);
  EXPECT_EQ(start->kind(), ChatScreenKind::start);
}

TEST(ChatUIWindowTest, NewChatWindowTakesTheForegroundWindowSceneOrElseTheMainScreen) {
  uitest::UiFixture ui;
  const Rect sceneBounds{0, 0, 390, 844};
  struct Case {
    const char* name;
    std::vector<Scene> scenes;
    // True when a plain window filling the scene is expected, false when a ChatUIWindow filling
    // the main screen is.
    bool plainOnScene;
  };
  const std::vector<Case> cases = {
      {"no scenes", {}, false},
      {"none active", {{"a", SceneActivationState::background, true, sceneBounds}}, false},
      {"active window scene",
       {{"a", SceneActivationState::foregroundInactive, true, {}},
        {"b", SceneActivationState::foregroundActive, true, sceneBounds}},
       true},
      // Only the first active scene counts, even when a later one is a window scene.
      {"first active is no window scene",
       {{"a", SceneActivationState::foregroundActive, false, {}},
        {"b", SceneActivationState::foregroundActive, true, sceneBounds}},
       false},
  };
  Application app;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    app.setConnectedScenes(c.scenes);
    // Both outcomes must pass this cast, as a ChatUIWindow is a PlainChatWindow too; the narrower
    // cast below tells them apart.
    auto window = std::dynamic_pointer_cast<PlainChatWindow>(makeChatWindow(app));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(std::dynamic_pointer_cast<ChatUIWindow>(window) == nullptr, c.plainOnScene);
    EXPECT_EQ(window->frame(), c.plainOnScene ? sceneBounds : Screen::main().bounds());
  }
}
