/*
 * Drives the runtime through its inputs (settings, application notifications, pop-ups and dialogs)
 * and checks what reaches the channel, the app-group suite and the chat's factory. One more test
 * covers the repositories when the user is forgotten. Each test makes its own defaults folder and
 * main queue before the objects under test, so stored values and posted tasks stay within it.
 */
#include "wombat/sdk/sdk_app.h"

#include <gtest/gtest.h>

#include "wombat/platform/app/app_notification_center.h"
#include "wombat/platform/runloop/main_queue.h"
#include "wombat/sdk/sdk_test_support.h"
#include "wombat/state/app_state_service.h"

namespace wombat {
namespace {

using sdk_test::RuntimeGraph;
using sdk_test::ScopedDefaultsFolder;

/// Records what the runtime asks of the real-time channel.
class RecordingChannel final : public RealtimeChannel {
 public:
  // Both calls go into one list, so a test can check that the stop comes before the start.
  void stopAll() override { calls.push_back("stopAll"); }
  void start(std::shared_ptr<NetworkSettings> settings, std::vector<std::string> channels) override {
    std::string call = "start " + settings->appId + "/" + settings->userId + ":";
    for (const auto& c : channels) call += " " + c;
    calls.push_back(call);
  }
  std::vector<std::string> calls;
};

TEST(SdkAppTest, EverySettingsValueRestartsTheChannelOnTheFourChannels) {
  ScopedDefaultsFolder folder;
  runloop::ScopedMainQueue scope;
  auto channel = std::make_shared<RecordingChannel>();
  RuntimeGraph graph(channel);
  EXPECT_TRUE(channel->calls.empty()) << "no settings, no socket";
  auto settings = std::make_shared<NetworkSettings>(NetworkSettings::ConnectionType::sdk, "t", "7", "101");
  graph.app->setNetworkSetting(settings);
  graph.app->setNetworkSetting(settings);
  // The two equal values before this give two stop and start pairs; the null adds nothing, which
  // leaves four entries.
  graph.app->setNetworkSetting(nullptr);
  const std::string start =
      "start 7/101: conversation_reply conversation_reply_changed conversation_typing conversation";
  EXPECT_EQ(channel->calls, (std::vector<std::string>{"stopAll", start, "stopAll", start}));
}

TEST(SdkAppTest, BackgroundFlagFollowsTheApplicationState) {
  ScopedDefaultsFolder folder;
  runloop::ScopedMainQueue scope;
  app::AppNotificationCenter center;
  // The state service listens to the test's own centre, so the posts below are what moves the
  // flag.
  AppStateService appState(center);
  RuntimeGraph graph(nullptr, &appState);
  auto suite = storage::UserDefaults::suite(kDefaultAppGroupDomain);
  EXPECT_EQ(suite->boolean("isBackground"), std::optional<bool>(false)) << "written at creation";
  center.post(app::applicationWillResignActive);
  EXPECT_EQ(suite->boolean("isBackground"), std::optional<bool>(true));
  center.post(app::applicationDidBecomeActive);
  EXPECT_EQ(suite->boolean("isBackground"), std::optional<bool>(false));
}

// p1 arrives before the chat opens and is shown. p2 arrives while it is open and is held back. p3
// arrives after the close, so the runtime does pass it on, and its absence from the list rests on
// hasKeyWindow being false.
TEST(SdkAppTest, PopupsArePresentedOnlyWhileTheChatIsClosed) {
  ScopedDefaultsFolder folder;
  runloop::ScopedMainQueue scope;
  RuntimeGraph graph;
  auto popup = [](std::string id) {
    auto made = std::make_shared<Popup>();
    made->id = std::move(id);
    made->json = "{}";
    return made;
  };
  graph.repositories.popups->add(popup("p1"));
  graph.app->createFlowAndOpen();
  scope.queue().runPending();
  graph.repositories.popups->add(popup("p2"));
  graph.ui->hasKeyWindow = false;
  graph.app->finishChatFlow();
  // Runs the task that closeChatWindow posted to release the coordinator.
  scope.queue().runPending();
  graph.repositories.popups->add(popup("p3"));
  EXPECT_EQ(graph.ui->presentedPopups, std::vector<std::string>{"p1"});
}

TEST(SdkAppTest, CurrentDialogIdPrefersTheStoredOne) {
  ScopedDefaultsFolder folder;
  runloop::ScopedMainQueue scope;
  RuntimeGraph graph;
  EXPECT_EQ(graph.app->getCurrentDialogId(), std::nullopt);
  Dialog first;
  first.id = "3";
  Dialog second;
  second.id = "4";
  graph.repositories.dialogs->appendNew({first, second});
  EXPECT_EQ(graph.app->getCurrentDialogId(), std::optional<std::string>("3"));
  // No dialog in the list has the id 9, so the result can only come from the stored value; before
  // this, the first of 3 and 4 was the answer.
  graph.app->saveOpenDialogIdNonOptional("9");
  EXPECT_EQ(graph.app->getCurrentDialogId(), std::optional<std::string>("9"));
  EXPECT_EQ(graph.repositories.currentState->dialogId().value(), std::optional<std::string>("9"));
}

TEST(SdkRepositoriesTest, ForgettingTheUserLeavesNothingToOpen) {
  ScopedDefaultsFolder folder;
  runloop::ScopedMainQueue scope;
  const auto repositories = SdkRepositories::make(storage::UserDefaults::standard());
  Dialog dialog;
  dialog.id = "5";
  repositories.dialogs->appendNew({dialog});
  repositories.messages->repository("5")->add(std::make_shared<Message>());
  repositories.currentState->saveOpenDialogId("5");
  auto popup = std::make_shared<Popup>();
  popup->id = "p";
  repositories.popups->add(popup);
  std::vector<std::string> dismissed;
  rx::DisposeBag bag;
  // Subscribed before the user is forgotten, so the dismissal that this causes is recorded.
  bag.insert(repositories.popups->dissmissPopup().subscribe([&](const std::string& id) { dismissed.push_back(id); }));

  repositories.forgetUser();
  EXPECT_TRUE(repositories.dialogs->dialogs().value().empty());
  EXPECT_TRUE(repositories.messages->repository("5")->messages().value().empty());
  EXPECT_FALSE(repositories.currentState->dialogId().value());
  EXPECT_EQ(dismissed, std::vector<std::string>{"p"});
  // The entry of the forgotten pop-up stays and only its value becomes null, so the cell has to be
  // there before the next line reads through it.
  ASSERT_TRUE(repositories.popups->activePopup("p"));
  EXPECT_EQ(repositories.popups->activePopup("p")->value(), nullptr);
}

}  // namespace
}  // namespace wombat
