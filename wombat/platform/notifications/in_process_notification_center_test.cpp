/*
 * Drives the in-process notification centre on a manual clock, so seconds pass by advancing the
 * clock rather than by waiting. Each test adds requests, moves the clock to or past their due
 * time, runs the main queue and then compares what was delivered. askDelivered runs the queue
 * itself, so asking for the list also lets pending work on that queue finish. A ScopedMainQueue
 * therefore has to exist before a centre is used, and each test declares it first.
 */
#include "wombat/platform/notifications/in_process_notification_center.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace wombat::notifications;
using wombat::runloop::MainQueue;
using wombat::runloop::ScopedMainQueue;

namespace {

// Builds a request that falls due one second after it is added. Two calls with the same arguments
// compare equal, which lets a test check a delivered request against a freshly built one. The user
// information mixes texts with a boolean, and "a" gives the id "m-a".
NotificationRequest localRequest(const std::string& identifier, const std::string& conversation) {
  NotificationContent content;
  content.title = "Anna";
  content.body = "Hello";
  content.sound = NotificationSound::defaultSound();
  content.threadIdentifier = conversation;
  content.summaryArgument = "Anna";
  content.summaryArgumentCount = 1;
  content.userInfo = {{"conversation_id", conversation}, {"is_wombat", true}, {"id", "m-" + identifier}};
  return NotificationRequest{identifier, content, TimeIntervalTrigger{1s, false}};
}

/// The delivered list as the centre answers it, and whether the answer came on the main queue's thread
/// (and only once the queue ran).
std::pair<std::vector<DeliveredNotification>, bool> askDelivered(InProcessNotificationCenter& center) {
  // Stays empty until the completion runs, so no answer can be told apart from an answer with an
  // empty list.
  std::optional<std::pair<std::vector<DeliveredNotification>, bool>> answer;
  center.getDeliveredNotifications([&](std::vector<DeliveredNotification> delivered) {
    answer = {std::move(delivered), MainQueue::shared().isMainThread()};
  });
  // The completion must not run inside the call that asked; it may only run once the queue does.
  EXPECT_FALSE(answer) << "answered before the main queue ran";
  MainQueue::shared().runPending();
  EXPECT_TRUE(answer);
  // The expectation above does not end the function, so a missing answer falls back to an empty
  // list and false instead of reading an empty optional.
  return answer.value_or(std::pair<std::vector<DeliveredNotification>, bool>{});
}

// Keeps the order of the list, so comparing the result checks the delivery order too.
std::vector<std::string> identifiers(const std::vector<DeliveredNotification>& delivered) {
  std::vector<std::string> ids;
  for (const auto& d : delivered) ids.push_back(d.request.identifier);
  return ids;
}

}  // namespace

TEST(NotificationCenterTest, DeliversOnTheTriggerByTheMainQueueClockAndAnswersOnTheMainQueue) {
  ScopedMainQueue scope;
  ScopedNotificationCenter scoped;
  auto& center = scoped.center();
  // The scoped centre is also the one that the rest of the process gets.
  EXPECT_EQ(NotificationCenter::current().get(), &center);

  // The outer optional says whether the completion ran, the inner one carries the error text, and
  // no text means the request was accepted.
  std::optional<std::pair<std::optional<std::string>, bool>> added;
  center.add(localRequest("a", "9"), [&](std::optional<std::string> error) {
    added = {error, MainQueue::shared().isMainThread()};
  });
  EXPECT_FALSE(added);
  scope.queue().runPending();
  ASSERT_TRUE(added);
  EXPECT_FALSE(added->first);
  EXPECT_TRUE(added->second);

  // Both sides of the one-second trigger: nothing is delivered at 999 ms, and the request is there
  // at exactly 1000 ms.
  scope.manualClock()->advance(999ms);
  EXPECT_TRUE(askDelivered(center).first.empty());
  scope.manualClock()->advance(1ms);
  auto [delivered, onMainThread] = askDelivered(center);
  EXPECT_TRUE(onMainThread);
  ASSERT_EQ(delivered.size(), 1u);
  EXPECT_EQ(delivered[0].request, localRequest("a", "9"));
  // A boolean stays a boolean, never a number.
  const auto& info = delivered[0].request.content.userInfo;
  // asBool gives a pointer that is null for any other kind, so this checks the kind and not that
  // the value is true.
  ASSERT_TRUE(info.at("is_wombat").asBool());
  EXPECT_FALSE(info.at("is_wombat").asInt());
  EXPECT_EQ(*stringValue(info, "conversation_id"), "9");
  EXPECT_EQ(stringValue(info, "missing"), nullptr);
}

// Timeline: "a", "b" and "c" are added at 0 s and due at 1 s. At 0.5 s a new "c" takes the place
// of the old one and is due at 1.5 s. So 1 s brings only "a" and "b", and 1.5 s brings "c".
TEST(NotificationCenterTest, RemovesDeliveredByIdentifierAndReplacesRequestsWithTheSameIdentifier) {
  ScopedMainQueue scope;
  InProcessNotificationCenter center;
  center.add(localRequest("a", "9"));
  center.add(localRequest("b", "9"));
  center.add(localRequest("c", "10"));
  scope.manualClock()->advance(500ms);
  auto replacement = localRequest("c", "11");
  center.add(replacement);  // replaces the pending "c", with its own trigger
  scope.manualClock()->advance(500ms);
  EXPECT_EQ(identifiers(askDelivered(center).first), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(center.pendingIdentifiers(), (std::vector<std::string>{"c"}));
  scope.manualClock()->advance(500ms);
  auto delivered = askDelivered(center).first;
  EXPECT_EQ(identifiers(delivered), (std::vector<std::string>{"a", "b", "c"}));
  // Conversation "11" shows that the replacement's content was delivered, not that of the first
  // "c", which had "10".
  EXPECT_EQ(*stringValue(delivered[2].request.content.userInfo, "conversation_id"), "11");

  // An identifier that matches nothing is ignored and does not disturb the removal of the others.
  center.removeDeliveredNotifications({"a", "c", "unknown"});
  EXPECT_EQ(identifiers(askDelivered(center).first), (std::vector<std::string>{"b"}));

  center.add(localRequest("d", "1"));
  center.removePendingNotificationRequests({"d"});
  // Well past the one-second trigger of "d", so its absence comes from the cancellation and not
  // from asking too early.
  scope.manualClock()->advance(5s);
  EXPECT_EQ(identifiers(askDelivered(center).first), (std::vector<std::string>{"b"}));
}

TEST(NotificationCenterTest, AsksHowToPresentAndRefusesANonPositiveInterval) {
  ScopedMainQueue scope;
  InProcessNotificationCenter center;
  bool handlerOnMainThread = false;
  center.setWillPresent([&](const DeliveredNotification& n, std::function<void(PresentationOptions)> done) {
    handlerOnMainThread = MainQueue::shared().isMainThread();
    // The answer goes back through done, and the centre records it in presentedOptions, which is
    // read below.
    done(PresentationOptions::alert | PresentationOptions::sound);
  });
  center.add(localRequest("a", "1"));
  scope.manualClock()->advance(1s);
  scope.queue().runPending();
  EXPECT_TRUE(handlerOnMainThread);
  ASSERT_EQ(center.presentedOptions().size(), 1u);
  const auto options = center.presentedOptions()[0];
  // Alert and sound make 4 | 2 = 6. Badge is 1, and 6 & 1 is 0, so contains denies it.
  EXPECT_TRUE(contains(options, PresentationOptions::alert | PresentationOptions::sound));
  EXPECT_FALSE(contains(options, PresentationOptions::badge));

  auto bad = localRequest("z", "1");
  bad.trigger->timeInterval = 0s;
  // Again two levels: whether an answer came, and whether it holds an error text.
  std::optional<std::optional<std::string>> answer;
  center.add(bad, [&](std::optional<std::string> error) { answer = error; });
  scope.queue().runPending();
  ASSERT_TRUE(answer);
  EXPECT_TRUE(answer->has_value());
  // "a" was delivered earlier and the refused "z" was never scheduled, so nothing is left pending.
  EXPECT_TRUE(center.pendingIdentifiers().empty());
}
