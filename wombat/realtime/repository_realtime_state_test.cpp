/*
 * Checks the state object against real repositories that it shares with the test, so a change made
 * on one side is read back on the other. One test covers the current state across a reset, the
 * other message matching and the delayed removal of an expired dialog.
 */
#include "wombat/realtime/repository_realtime_state.h"

#include <gtest/gtest.h>

#include "wombat/platform/runloop/main_queue.h"
#include "wombat/state/state_test_support.h"

namespace wombat {
namespace {

// Members are built in this order and destroyed in reverse, so the main queue and the temporary
// store exist for as long as the repositories do.
class RepositoryRealtimeStateTest : public ::testing::Test {
 protected:
  runloop::ScopedMainQueue scope;
  testsupport::TemporaryStore store;
  std::shared_ptr<CurrentStateRepository> currentState =
      std::make_shared<CurrentStateRepository>(storage::UserDefaults::standard());
  std::shared_ptr<PopupRepository> popups = std::make_shared<PopupRepository>();
  std::shared_ptr<DialogRepository> dialogs = std::make_shared<DialogRepository>(currentState, popups);
  std::shared_ptr<MessagesManager> messages = std::make_shared<MessagesManager>();
  RepositoryRealtimeState state{dialogs, messages, currentState, popups};
};

TEST_F(RepositoryRealtimeStateTest, ReadsAndWritesTheCellsOfTheMomentAcrossAReset) {
  currentState->saveOpenDialogId("d1");
  EXPECT_EQ(state.openDialogId(), "d1");
  currentState->reset();
  EXPECT_EQ(state.openDialogId(), std::nullopt);
  currentState->saveOpenDialogId("d2");
  EXPECT_EQ(state.openDialogId(), "d2");

  auto admin = std::make_shared<Admin>();
  admin->name = "Olga";
  state.publishDialogAdmin(admin, "d2");
  // Compares pointers, with no queue run in between: the same object must already be there.
  EXPECT_EQ(currentState->admin().value(), admin);

  EXPECT_FALSE(state.isChatOpen());
  currentState->setOpen(true);
  EXPECT_TRUE(state.isChatOpen());
}

TEST_F(RepositoryRealtimeStateTest, MessagesFollowTheListsIndexAndExpiringDialogsAreScheduled) {
  auto local = testsupport::makeMessage("local", "d1", 77, "reply_user");
  state.addMessage("d1", local);
  auto echo = testsupport::makeMessage("m9", "d1", 77, "reply_user");
  // The ids differ, yet the local message is found because 77 and "reply_user" agree.
  EXPECT_EQ(state.findMessage("d1", *echo), local);
  // Changing just the last argument breaks the match, and "d2" has its own list.
  EXPECT_FALSE(state.findMessage("d1", *testsupport::makeMessage("m9", "d1", 77, "reply_admin")));
  EXPECT_FALSE(state.findMessage("d2", *echo));
  state.replaceMessage("d1", local, echo);
  EXPECT_TRUE(state.holdsMessage("d1", "m9"));
  EXPECT_FALSE(state.holdsMessage("d1", "local"));

  std::vector<std::string> dismissed;
  auto watcher = popups->dissmissPopup().subscribe([&](const std::string& id) { dismissed.push_back(id); });
  state.addDialogs({testsupport::makeDialog("gone", 0, 1)});  // expired long ago
  // The expired dialog is still listed here, since its removal waits on the main queue until
  // `runPending`.
  EXPECT_EQ(dialogs->dialogs().value().size(), 1u);
  scope.queue().runPending();
  EXPECT_EQ(dismissed, std::vector<std::string>{"gone"});
  EXPECT_TRUE(dialogs->dialogs().value().empty());
  watcher.dispose();
}

}  // namespace
}  // namespace wombat
