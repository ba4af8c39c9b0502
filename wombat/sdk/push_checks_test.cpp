/*
 * Checks how pushes are recognised, how handled ids are remembered and how the checker decides
 * whether to show a notification. The observer tests write and read the "notificationList" array
 * of one suite directly, so they see exactly what is stored. The checker tests use a full runtime
 * with a RecordingCenter in place of the real one. The last test starts helper processes that
 * write to the same suite as this one.
 */
#include <gtest/gtest.h>

#include <set>

#include "wombat/platform/runloop/main_queue.h"
#include "wombat/platform/storage/helper_process_test_support.h"
#include "wombat/sdk/headless_chat_ui.h"
#include "wombat/sdk/push_notification_checker.h"
#include "wombat/sdk/push_notification_observer.h"
#include "wombat/sdk/sdk_app.h"
#include "wombat/sdk/sdk_test_support.h"
#include "wombat/sdk/wombat_notification_service.h"

namespace wombat {
namespace {

using test_support::helperSucceeded;
using test_support::spawnHelper;

using notifications::UserInfo;
using sdk_test::notificationWith;
using sdk_test::RecordingCenter;
using sdk_test::ScopedDefaultsFolder;

// The checker and the push service work with the runtime, facade and device they are handed:
// neither is made without them (only their `shared()` instances use the process's own).
static_assert(!std::is_default_constructible_v<PushNotificationChecker>);
static_assert(!std::is_default_constructible_v<WombatNotificationService::Environment>);

constexpr const char* kSuite = "group.test.push";

std::vector<std::string> numbered(int count) {
  std::vector<std::string> ids;
  for (int i = 1; i <= count; ++i) ids.push_back("id" + std::to_string(i));
  return ids;
}

// Reads the list past the observer, straight from the suite. A missing list and one that cannot be
// read as strings both come back empty.
std::vector<std::string> storedList() {
  auto suite = storage::UserDefaults::suite(kSuite);
  auto array = suite->array("notificationList");
  return array ? storage::Value(*array).asStringArray().value_or(std::vector<std::string>{})
               : std::vector<std::string>{};
}

// Writes the list without the observer, so a test can start from a length that add would have
// trimmed.
void storeList(const std::vector<std::string>& ids) {
  storage::Array items(ids.begin(), ids.end());
  storage::UserDefaults::suite(kSuite)->set("notificationList", storage::Value(items));
}

// A payload needs two things: a marker that is the text "true" or the boolean true, and either
// localPushType "sdk" or notification_type "user". The admin case has a good marker and still
// fails on the second.
TEST(PushCheckerCanHandle, TableOfPayloads) {
  struct Case {
    const char* name;
    std::optional<UserInfo> info;
    bool expected;
  };
  const std::vector<Case> cases = {
      {"text true and local sdk", UserInfo{{"is_wombat", "true"}, {"localPushType", "sdk"}}, true},
      {"text true and user type", UserInfo{{"is_wombat", "true"}, {"notification_type", "user"}}, true},
      {"boolean true and admin type", UserInfo{{"is_wombat", true}, {"notification_type", "admin"}}, false},
      {"boolean true and user type", UserInfo{{"is_wombat", true}, {"notification_type", "user"}}, true},
      {"text false is not ours", UserInfo{{"is_wombat", "false"}, {"notification_type", "user"}}, false},
      {"other text", UserInfo{{"is_wombat", "yes"}, {"notification_type", "user"}}, false},
      {"number is not a marker", UserInfo{{"is_wombat", 1}, {"notification_type", "user"}}, false},
      {"no marker", UserInfo{{"notification_type", "user"}}, false},
      {"no payload", std::nullopt, false},
  };
  for (const auto& c : cases) EXPECT_EQ(PushNotificationChecker::canHandle(c.info), c.expected) << c.name;
}

TEST(PushNotificationObserver, TrimsAndKeepsOrder) {
  ScopedDefaultsFolder folder;
  PushNotificationObserver observer;
  struct Case {
    int before;
    std::vector<std::string> expected;
  };
  // Builds the expected list: the ids that survive, oldest first, with "new" at the end.
  auto tail = [](int from, int to) {
    std::vector<std::string> ids;
    for (int i = from; i <= to; ++i) ids.push_back("id" + std::to_string(i));
    ids.push_back("new");
    return ids;
  };
  // Trimming starts above 50 stored ids and drops the 30 oldest. From 51 ids, id31 to id51 remain
  // and "new" makes 22; from 50 ids nothing is dropped and the list grows to 51.
  for (const Case& c : {Case{51, tail(31, 51)}, Case{50, tail(1, 50)}, Case{0, {"new"}}}) {
    storeList(numbered(c.before));
    observer.add("new", std::string(kSuite));
    EXPECT_EQ(storedList(), c.expected) << c.before << " ids before";
  }
  // An id already recorded changes nothing, not even trimming.
  storeList(numbered(51));
  // The list holds 51 ids, enough to trigger trimming if add did not stop at the known id first.
  observer.add("id7", std::string(kSuite));
  EXPECT_EQ(storedList(), numbered(51));
}

TEST(PushNotificationObserver, ZeroEmptyListsAndRememberedSuite) {
  ScopedDefaultsFolder folder;
  PushNotificationObserver observer;
  // "0" counts as no id: it is never stored, and asking for it answers not found.
  observer.add("0", std::string(kSuite));
  EXPECT_TRUE(storedList().empty());
  EXPECT_TRUE(observer.notFound("0", false, std::string(kSuite)));
  EXPECT_TRUE(observer.notFound(std::vector<std::string>{"0"}, std::string(kSuite)));
  // An empty list has nothing that could be recorded, so it answers not found even before a suite
  // was opened.
  EXPECT_TRUE(observer.notFound(std::vector<std::string>{}, std::nullopt));
  observer.add("a", std::string(kSuite));
  // Without a name the suite opened last is used.
  observer.add(std::vector<std::string>{"0", "b"}, std::nullopt);
  // "0" was skipped inside the list too, while "b" next to it was stored after "a".
  EXPECT_EQ(storedList(), (std::vector<std::string>{"a", "b"}));
  EXPECT_FALSE(observer.notFound("b", false, std::nullopt));
  // One recorded id is enough: "x" is unknown, but "a" makes the whole list count as found.
  EXPECT_FALSE(observer.notFound(std::vector<std::string>{"x", "a"}, std::nullopt));
}

TEST(PushNotificationObserver, RefusedSuiteCountsAsNotRecorded) {
  ScopedDefaultsFolder folder;
  PushNotificationObserver observer;
  const std::optional<std::string> refused = std::string("../escape");
  // The suite name is refused, so add has nowhere to write and must return quietly; the id then
  // still counts as new.
  observer.add("a", refused);
  EXPECT_TRUE(observer.notFound("a", false, refused));
}

class PushCheckerTest : public ::testing::Test {
 protected:
  // Declaration order matters: the folder and the main queue are built before the runtime graph
  // and destroyed after it. The checker comes last because it refers to both the app and the
  // center.
  ScopedDefaultsFolder folder;
  runloop::ScopedMainQueue scope;
  sdk_test::RuntimeGraph graph;
  SdkApp* app = graph.app.get();
  std::shared_ptr<RecordingCenter> center = std::make_shared<RecordingCenter>();
  std::unique_ptr<PushNotificationChecker> checker;

  void SetUp() override {
    // The center is handed in, so the checker does not fall back to the process's current one.
    checker = std::make_unique<PushNotificationChecker>(*app, center);
    graph.setInitialised(true);
  }
  void openChatOn(const std::string& dialogId) {
    // The dialog id is saved before the chat opens, and the queue is run so that the opening is
    // finished when this returns.
    app->saveOpenDialogIdNonOptional(dialogId);
    app->createFlowAndOpen();
    scope.queue().runPending();
  }
};

TEST_F(PushCheckerTest, ShownEarlierRecordsTheId) {
  std::vector<bool> answers;
  auto n = notificationWith({{"id", "n1"}});
  // The first call finds no record and no delivered copy, so it answers false, but it records
  // "n1". That record alone makes the second call answer true.
  checker->isShownEarlier(n, std::string(kSuite), [&](bool shown) { answers.push_back(shown); });
  checker->isShownEarlier(n, std::string(kSuite), [&](bool shown) { answers.push_back(shown); });
  // The id is a number, not text, so it counts as missing and the answer is false.
  checker->isShownEarlier(notificationWith({{"id", 5}}), std::string(kSuite),
                          [&](bool shown) { answers.push_back(shown); });
  // No queue is run before this check, so the test relies on RecordingCenter calling back at once.
  EXPECT_EQ(answers, (std::vector<bool>{false, true, false}));
}

TEST_F(PushCheckerTest, ShownEarlierFindsDeliveredCopy) {
  // "n2" was never recorded; the answer true can come only from the delivered list, where it is
  // matched by the "id" entry and not by the request identifier "r1".
  center->deliver("r1", {{"id", "n2"}});
  bool answer = false;
  checker->isShownEarlier(notificationWith({{"id", "n2"}}), std::string(kSuite), [&](bool shown) { answer = shown; });
  EXPECT_TRUE(answer);
}

TEST_F(PushCheckerTest, NeedsPresentationUnlessItsDialogIsOnScreen) {
  auto forDialog7 = notificationWith({{"conversation", "7"}, {"notification_type", "user"}});
  EXPECT_TRUE(checker->needsPresentation(forDialog7));  // chat closed
  openChatOn("7");
  ASSERT_NE(app->getTopViewController(), nullptr);
  EXPECT_EQ(app->getTopViewController()->kind(), ChatScreenKind::messageList);
  EXPECT_FALSE(checker->needsPresentation(forDialog7));
  // This payload has no notification_type, which is allowed; it is shown because the open dialog
  // is 7, not 8.
  EXPECT_TRUE(checker->needsPresentation(notificationWith({{"conversation", "8"}})));
  // A type other than "user" is refused before the dialog is looked at.
  EXPECT_FALSE(checker->needsPresentation(notificationWith({{"notification_type", "system"}})));
  graph.setInitialised(false);
  // An empty payload would otherwise be shown, so this false comes from the messenger state alone.
  EXPECT_FALSE(checker->needsPresentation(notificationWith({})));
}

TEST_F(PushCheckerTest, PresentAlwaysCallsTheHandler) {
  std::vector<notifications::PresentationOptions> given;
  auto record = [&](notifications::PresentationOptions o) { given.push_back(o); };
  checker->present(notificationWith({{"id", "p1"}}), std::string(kSuite), record);
  checker->present(notificationWith({{"id", "p1"}}), std::string(kSuite), record);
  checker->present(notificationWith({}), std::nullopt, record);
  // "p1" is shown once and then silenced by its own record. Without an id or a suite nothing can
  // be looked up, so the notification is shown.
  EXPECT_EQ(given, (std::vector<notifications::PresentationOptions>{
                       kAlertAndSound, notifications::PresentationOptions::none, kAlertAndSound}));
}

TEST_F(PushCheckerTest, DuplicateRemovedOnlyInBackground) {
  center->deliver("r1", {{"id", "d1"}});
  center->deliver("r2", {{"id", "d1"}});
  notifications::NotificationContent content;
  content.userInfo = {{"id", "d1"}};
  // With the flag false the call must stop before both effects: nothing is removed and the id is
  // not recorded.
  storage::UserDefaults::suite(kSuite)->set("isBackground", false);
  checker->deleteDuplicateNotification(content, kSuite);
  EXPECT_TRUE(center->removed.empty());
  EXPECT_TRUE(storedList().empty());
  storage::UserDefaults::suite(kSuite)->set("isBackground", true);
  checker->deleteDuplicateNotification(content, kSuite);
  // Both delivered copies carry "d1", but only the first is removed, so one stays visible to the
  // user.
  EXPECT_EQ(center->removed, (std::vector<std::string>{"r1"}));
  EXPECT_EQ(storedList(), (std::vector<std::string>{"d1"}));
}

// The application and its notification extension record handled ids in one app-group suite at
// the same time: none is lost, and each sees what the other recorded.
TEST(PushNotificationObserver, TwoProcessesShareTheHandledIds) {
  ScopedDefaultsFolder folder;
  const std::string helper = std::string(WOMBAT_BINARY_DIR) + "/handled_ids_helper_main";
  constexpr int kPerWriter = 16;  // 3 x 16 stays below the trimming threshold
  // The prefixes keep the three sets of ids apart: ext0 to ext15 here, then app0 to app15 and
  // more0 to more15.
  const int extension = spawnHelper({helper, folder.home().string(), kSuite, "ext", std::to_string(kPerWriter)});
  ASSERT_GT(extension, 0);
  PushNotificationObserver observer;
  for (int i = 0; i < kPerWriter; ++i) observer.add("app" + std::to_string(i), std::string(kSuite));
  const int second = spawnHelper({helper, folder.home().string(), kSuite, "more", std::to_string(kPerWriter)});
  ASSERT_GT(second, 0);
  // Both helpers must have succeeded before the list is read. A helper exits with 3 if it cannot
  // find an id right after adding it, so this also checks each writer's own view.
  for (int pid : {extension, second}) ASSERT_TRUE(helperSucceeded(pid));
  const auto ids = storedList();
  EXPECT_EQ(ids.size(), 3u * kPerWriter);
  // The size of 48 shows that no id was lost; the set of the same size shows that none was stored
  // twice.
  EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), 3u * kPerWriter);
  EXPECT_FALSE(observer.notFound("ext3", false, std::string(kSuite)));
  EXPECT_FALSE(observer.notFound("more15", false, std::string(kSuite)));
  // The helper counted only up to ext15, so this id must be unknown; it shows that notFound does
  // not simply answer false.
  EXPECT_TRUE(observer.notFound("ext99", false, std::string(kSuite)));
}

}  // namespace
}  // namespace wombat
