/*
 * Drives the centre against a fake notification service on a private bus, and compares what the
 * service received with what the centre answers. Triggers follow the scope's manual clock and fall
 * due only when a test advances it, while D-Bus traffic takes real time and is waited for by
 * running the main queue. The usual path is therefore to add a request, advance the clock, and run
 * the queue until the answer's slot is filled. The scope has to exist before the centre, which
 * keeps the main queue it finds at construction. The later tests restart or silence the service,
 * or stop the bus, under a living centre.
 */
#include "wombat/platform/desktop/notifications/freedesktop_notification_center.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <optional>

#include "wombat/platform/desktop/notifications/notification_service_test_support.h"
#include "wombat/platform/log/log_capture.h"
#include "wombat/platform/runloop/main_queue.h"

using namespace std::chrono_literals;
using namespace wombat;
using namespace wombat::notifications;
using desktop::FreedesktopNotificationCenter;
using desktop::test::FakeNotificationService;
using desktop::test::PrivateSessionBus;
using desktop::test::RestartableBus;

namespace {

// The identifier decides what replaces what, while the conversation travels in the content, so two
// requests with one identifier can still be told apart. The trigger fires once, after the same 1 s
// that `addAndDeliver` advances the clock by.
NotificationRequest chatRequest(const std::string& identifier, const std::string& conversation) {
  NotificationContent content;
  content.title = "Olga Operator";
  content.body = "How can I help?";
  content.sound = NotificationSound::defaultSound();
  content.threadIdentifier = conversation;
  content.userInfo = {{"conversation_id", conversation}, {"is_wombat", true}};
  return NotificationRequest{identifier, content, TimeIntervalTrigger{1s, false}};
}

/// Runs `queue`, where the centre answers, until `done` holds (at most 10 s).
bool eventually(runloop::MainQueue& queue, const std::function<bool()>& done) { return queue.runUntil(done, 10s); }

/// Runs `queue` until `slot` holds the centre's answer, and returns it.
template <typename T>
T answerOf(runloop::MainQueue& queue, const std::optional<T>& slot) {
  // Records a failure and goes on, because gtest's fatal assertions cannot be used in a function
  // that returns a value.
  if (!eventually(queue, [&] { return slot.has_value(); })) ADD_FAILURE() << "no answer in 10 s";
  // After a timeout this yields an empty `T`, which for an add looks like success; the failure
  // recorded above is what still fails the test.
  return slot.value_or(T{});
}

/// Adds `request`, lets its trigger come, and returns the centre's answer. (The answer's slot is
/// shared: one that comes after the wait gave up has a place to go.)
std::optional<std::string> addAndDeliver(runloop::ScopedMainQueue& scope, NotificationCenter& target,
                                         NotificationRequest request) {
  // The outer optional tells whether an answer came, the inner one what it was: outer empty is no
  // answer yet, outer holding nullopt is shown, outer holding a string is refused with that error.
  auto answer = std::make_shared<std::optional<std::optional<std::string>>>();
  target.add(std::move(request), [answer](std::optional<std::string> error) { *answer = error; });
  scope.manualClock()->advance(1s);
  return answerOf(scope.queue(), *answer);
}

// Runs the queue while it waits, so it may also be called from the condition of an `eventually`,
// which then polls the centre's list until it has the wanted state.
std::vector<DeliveredNotification> delivered(runloop::MainQueue& queue, NotificationCenter& target) {
  auto answer = std::make_shared<std::optional<std::vector<DeliveredNotification>>>();
  target.getDeliveredNotifications([answer](std::vector<DeliveredNotification> list) { *answer = std::move(list); });
  return answerOf(queue, *answer);
}

// Keeps the order of the list, so comparing the result with a vector checks the order as well as
// the content.
std::vector<std::string> identifiers(const std::vector<DeliveredNotification>& delivered) {
  std::vector<std::string> ids;
  for (const auto& d : delivered) ids.push_back(d.request.identifier);
  return ids;
}

// Members are built from top to bottom and destroyed in reverse. The centre comes last because it
// needs the queue and the bus address at construction, and so it goes first, before the service,
// the bus and the `clicked` list its handler writes to.
class FreedesktopNotificationCenterTest : public ::testing::Test {
 protected:
  runloop::ScopedMainQueue scope;
  PrivateSessionBus bus;
  FakeNotificationService service{bus.address()};
  std::vector<std::string> clicked;
  std::unique_ptr<FreedesktopNotificationCenter> center = makeCenter(bus.address());

  std::unique_ptr<FreedesktopNotificationCenter> makeCenter(const std::string& address) {
    return std::make_unique<FreedesktopNotificationCenter>(
        address, "Host App", [this](const DeliveredNotification& n) { clicked.push_back(n.request.identifier); });
  }

  // The leading `::` reaches the free function, which this member of the same name would otherwise
  // hide.
  bool eventually(const std::function<bool()>& done) { return ::eventually(scope.queue(), done); }
  std::optional<std::string> addAndDeliver(NotificationCenter& target, NotificationRequest request) {
    return ::addAndDeliver(scope, target, std::move(request));
  }
  std::vector<DeliveredNotification> delivered(NotificationCenter& target) {
    return ::delivered(scope.queue(), target);
  }
};

TEST_F(FreedesktopNotificationCenterTest, SendsNotifyOnceTheTriggerIsDueAndReplacesByIdentifier) {
  std::optional<std::optional<std::string>> answer;
  center->add(chatRequest("a", "9"), [&](std::optional<std::string> error) { answer = error; });
  // One millisecond short of the 1 s trigger: neither the centre's list nor the service may show
  // anything yet. The 1 ms added below makes it exactly due.
  scope.manualClock()->advance(999ms);
  EXPECT_TRUE(delivered(*center).empty());
  EXPECT_TRUE(service.notifications().empty());
  scope.manualClock()->advance(1ms);
  EXPECT_EQ(answerOf(scope.queue(), answer), std::nullopt);

  auto sent = service.notifications();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].appName, "Host App");
  // Zero tells the service that this is a new notification and replaces none.
  EXPECT_EQ(sent[0].replacesId, 0u);
  EXPECT_EQ(sent[0].icon, "");
  EXPECT_EQ(sent[0].summary, "Olga Operator");
  EXPECT_EQ(sent[0].body, "How can I help?");
  // The list alternates action keys and labels: "default" is the key a click on the notification
  // reports, "Open" its label.
  EXPECT_EQ(sent[0].actions, (std::vector<std::string>{"default", "Open"}));
  EXPECT_EQ(sent[0].hints, (std::map<std::string, std::string>{{"sound-name", "message-new-instant"},
                                                               {"x-wombat-thread-identifier", "9"}}));
  // With -1 the service chooses how long the notification stays up.
  EXPECT_EQ(sent[0].expireTimeout, -1);
  auto list = delivered(*center);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].request, chatRequest("a", "9"));

  // The same identifier again replaces the shown one, in the service too.
  EXPECT_EQ(addAndDeliver(*center, chatRequest("a", "10")), std::nullopt);
  sent = service.notifications();
  ASSERT_EQ(sent.size(), 2u);
  // The id the service answered to the first `Notify` comes back in the second, so the desktop
  // swaps the notification instead of stacking another. The centre's list likewise stays at one
  // entry, now with conversation "10".
  EXPECT_EQ(sent[1].replacesId, sent[0].id);
  list = delivered(*center);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].request.content.threadIdentifier, "10");
  EXPECT_EQ(service.capabilityQuestions(), 1) << "asked once, then known";

  // A request removed before its trigger is never sent.
  center->add(chatRequest("b", "9"));
  center->removePendingNotificationRequests({"b"});
  // Goes well past the 1 s trigger of "b", so a request that was still pending would have been
  // sent by now; the service's count stays at the two sent for "a".
  scope.manualClock()->advance(5s);
  EXPECT_EQ(identifiers(delivered(*center)), std::vector<std::string>{"a"});
  EXPECT_EQ(service.notifications().size(), 2u);
}

TEST_F(FreedesktopNotificationCenterTest, ForgetsWhatTheServiceClosedAndClosesWhatIsRemoved) {
  // Each add is answered before the next one starts, so `sent[0]`, `sent[1]` and `sent[2]` belong
  // to "a", "b" and "c".
  for (const char* id : {"a", "b", "c"}) ASSERT_EQ(addAndDeliver(*center, chatRequest(id, "9")), std::nullopt);
  const auto sent = service.notifications();
  ASSERT_EQ(sent.size(), 3u);

  // The signal crosses the bus and the I/O thread before the centre's list changes, hence the wait
  // on the next line.
  service.emitClosed(sent[1].id, 2);  // the user dismissed "b"
  EXPECT_TRUE(eventually([&] { return identifiers(delivered(*center)) == std::vector<std::string>{"a", "c"}; }));

  // Of these three only "a" is still shown: "unknown" never was, and "b" is already closed. The
  // service must therefore be asked to close `sent[0].id` and nothing else.
  center->removeDeliveredNotifications({"a", "unknown", "b"});
  EXPECT_EQ(identifiers(delivered(*center)), std::vector<std::string>{"c"});
  EXPECT_TRUE(eventually([&] { return service.closed() == std::vector<std::uint32_t>{sent[0].id}; }));

  // Only "c" is left, so the closed ids grow from the first to the first and third; the id of "b"
  // must not turn up here either.
  center->removeAllDeliveredNotifications();
  EXPECT_TRUE(delivered(*center).empty());
  EXPECT_TRUE(eventually([&] { return service.closed() == (std::vector<std::uint32_t>{sent[0].id, sent[2].id}); }));
}

TEST_F(FreedesktopNotificationCenterTest, HandsOnAClickOnTheDefaultActionOfItsOwnNotificationsOnly) {
  ASSERT_EQ(addAndDeliver(*center, chatRequest("a", "9")), std::nullopt);
  ASSERT_EQ(addAndDeliver(*center, chatRequest("b", "10")), std::nullopt);
  const auto sent = service.notifications();
  // The two signals to be ignored go out before the one that counts. Signals from one sender
  // arrive in order, so once the click on "b" is seen the others have been dealt with, and a wrong
  // reaction to them would show in `clicked`.
  service.emitActionInvoked(sent[0].id, "reply");          // not the default action
  service.emitActionInvoked(sent[1].id + 100, "default");  // another program's notification
  service.emitActionInvoked(sent[1].id, "default");
  ASSERT_TRUE(eventually([&] { return !clicked.empty(); }));
  EXPECT_EQ(clicked, std::vector<std::string>{"b"});
}

TEST(FreedesktopNotificationCenterMarkupTest, EscapesTheBodyForAServiceThatReadsMarkup) {
  runloop::ScopedMainQueue scope;
  PrivateSessionBus bus;
  // "body-markup" is the capability that makes the centre escape the body; a service without it
  // gets the text as it is.
  FakeNotificationService service(bus.address(), {"actions", "body", "body-markup"});
  FreedesktopNotificationCenter center(bus.address(), "Host App", {});
  auto request = chatRequest("a", "9");
  request.content.body = "1 < 2 & <b>bold</b>";
  ASSERT_EQ(addAndDeliver(scope, center, request), std::nullopt);
  ASSERT_EQ(service.notifications().size(), 1u);
  // Each character is escaped once: `<` becomes `&lt;`, not `&amp;lt;`, which is what escaping the
  // ampersand after the angle brackets would give.
  EXPECT_EQ(service.notifications()[0].body, "1 &lt; 2 &amp; &lt;b&gt;bold&lt;/b&gt;");
}

TEST(FreedesktopNotificationCenterFailureTest, RefusesWithALogLineWhenTheBusOrTheServiceFails) {
  struct Case {
    const char* name;
    bool withBus;
    // Left empty with `withBus` set, it means that no service is started at all.
    std::optional<std::string> serviceError;  // with a service that answers so
  };
  const Case cases[] = {
      {"no session bus at that address", false, std::nullopt},
      {"no notification service on the bus", true, std::nullopt},
      {"the service answers an error", true, "org.freedesktop.DBus.Error.LimitsExceeded"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    runloop::ScopedMainQueue scope;
    log::ScopedLogCapture log;
    // The bus is declared before the service, so that the service leaves before its bus goes away.
    std::optional<PrivateSessionBus> bus;
    std::optional<FakeNotificationService> service;
    // No socket exists at this path, so connecting fails; the cases with a bus overwrite it.
    std::string address = "unix:path=/nonexistent/wombat-test-bus";
    if (c.withBus) {
      bus.emplace();
      address = bus->address();
      if (c.serviceError) {
        service.emplace(address);
        service->failNotify(c.serviceError);
      }
    }
    {
      // The inner block ends the centre before the log is read, and before the service and the bus
      // it talks to are gone.
      FreedesktopNotificationCenter center(address, "Host App", {});
      ASSERT_TRUE(addAndDeliver(scope, center, chatRequest("a", "9")).has_value());
      EXPECT_TRUE(delivered(scope.queue(), center).empty());
    }
    // One matching entry is enough, so other lines in the captured log do not disturb the check.
    bool logged = false;
    for (const auto& entry : log.entries())
      logged = logged || (entry.level == log::Level::error && entry.category == "Notifications" &&
                          entry.text.find("not shown") != std::string::npos);
    EXPECT_TRUE(logged);
  }
}

TEST(FreedesktopNotificationCenterFailureTest, RefusesANonPositiveTriggerInterval) {
  runloop::ScopedMainQueue scope;
  log::ScopedLogCapture log;
  FreedesktopNotificationCenter center("unix:path=/nonexistent/wombat-test-bus", "Host App", {});
  auto request = chatRequest("a", "9");
  request.trigger->timeInterval = 0s;
  std::optional<std::optional<std::string>> answer;
  // The clock is not advanced after this: the refusal has to come without waiting for a trigger.
  center.add(request, [&](std::optional<std::string> error) { answer = error; });
  EXPECT_TRUE(answerOf(scope.queue(), answer).has_value());
}

TEST_F(FreedesktopNotificationCenterTest, AnswersAndHandlersRunOnTheMainQueue) {
  // An entry appears only when its callback has run, so four entries prove that all four ran, and
  // the final comparison names the one that ran on the wrong thread.
  std::map<std::string, bool> onMain;
  auto& queue = scope.queue();
  // The handler never calls the function it is given, and the notification is still delivered.
  center->setWillPresent([&](const DeliveredNotification&, std::function<void(PresentationOptions)>) {
    onMain["will-present handler"] = queue.isMainThread();
  });
  std::optional<std::optional<std::string>> added;
  center->add(chatRequest("a", "9"), [&](std::optional<std::string> error) {
    onMain["add's completion"] = queue.isMainThread();
    added = error;
  });
  scope.manualClock()->advance(1s);
  ASSERT_EQ(answerOf(queue, added), std::nullopt);
  std::optional<std::size_t> listed;
  center->getDeliveredNotifications([&](std::vector<DeliveredNotification> list) {
    onMain["delivered list's completion"] = queue.isMainThread();
    listed = list.size();
  });
  EXPECT_EQ(answerOf(queue, listed), 1u);
  std::optional<std::optional<std::string>> refused;
  auto request = chatRequest("b", "9");
  // A refused interval is answered on a path that sends nothing, so its completion's thread is
  // checked separately.
  request.trigger->timeInterval = 0s;
  center->add(request, [&](std::optional<std::string> error) {
    onMain["refusal's completion"] = queue.isMainThread();
    refused = error;
  });
  EXPECT_TRUE(answerOf(queue, refused).has_value());
  // Takes the handler away while the locals it refers to still exist; the fixture's centre
  // outlives this test body.
  center->setWillPresent({});
  service.emitActionInvoked(service.notifications().at(0).id, "default");
  ASSERT_TRUE(eventually([&] { return onMain.size() == 4 && !clicked.empty(); }));
  EXPECT_EQ(onMain, (std::map<std::string, bool>{{"add's completion", true},
                                                 {"delivered list's completion", true},
                                                 {"refusal's completion", true},
                                                 {"will-present handler", true}}));
  EXPECT_EQ(clicked, std::vector<std::string>{"a"}) << "the click is handed on on the main queue";
}

// A restarted notification service hands out the ids of the one before it again: what that one
// showed is gone, a click is matched against the service that sent it, and the dead service's ids
// are never closed in the new one.
TEST(FreedesktopNotificationRestartTest, ForgetsTheIdsOfTheServiceBeforeARestart) {
  runloop::ScopedMainQueue scope;
  PrivateSessionBus bus;
  std::optional<FakeNotificationService> service(std::in_place, bus.address());
  std::vector<std::string> opened;
  FreedesktopNotificationCenter center(bus.address(), "Host App", [&](const DeliveredNotification& n) {
    opened.push_back(n.request.content.threadIdentifier);
  });
  ASSERT_EQ(addAndDeliver(scope, center, chatRequest("a", "9")), std::nullopt);
  // Copied now because the service that can tell it is destroyed next.
  const auto before = service->notifications().at(0).id;

  service.reset();
  service.emplace(bus.address());
  // The change of owner reaches the centre asynchronously. Waiting for the empty list makes sure
  // that "a" is forgotten before "b" is added.
  EXPECT_TRUE(eventually(scope.queue(), [&] { return delivered(scope.queue(), center).empty(); }))
      << "the old service's notification went with it";
  ASSERT_EQ(addAndDeliver(scope, center, chatRequest("b", "10")), std::nullopt);
  const auto sent = service->notifications();
  ASSERT_EQ(sent.size(), 1u);
  // The rest of the test depends on this: only when "a" and "b" had the same id can a mix-up of
  // the two services show.
  EXPECT_EQ(sent[0].id, before) << "the restarted service's ids start over";
  EXPECT_EQ(sent[0].replacesId, 0u);

  // This id meant conversation "9" under the old service, so a result of "10" shows that the click
  // was matched to the new notification.
  service->emitActionInvoked(sent[0].id, "default");
  ASSERT_TRUE(eventually(scope.queue(), [&] { return !opened.empty(); }));
  EXPECT_EQ(opened, std::vector<std::string>{"10"});

  // "a" is removed first, so a wrong close for it would go out before that of "b". Both share one
  // id, and the mistake would show as that id listed twice.
  center.removeDeliveredNotifications({"a"});  // shown by the dead service only
  center.removeDeliveredNotifications({"b"});
  ASSERT_TRUE(eventually(scope.queue(), [&] { return !service->closed().empty(); }));
  EXPECT_EQ(service->closed(), std::vector<std::uint32_t>{sent[0].id}) << "no close for the dead service's id";
}

TEST(FreedesktopNotificationRestartTest, AsksARestartedServiceForItsCapabilitiesAgain) {
  struct Case {
    const char* name;
    std::vector<std::string> before;
    std::vector<std::string> after;
    const char* bodyBefore;
    const char* bodyAfter;
  };
  const std::vector<std::string> markup = {"actions", "body", "body-markup"};
  const std::vector<std::string> plain = {"actions", "body"};
  // Both directions matter: remembering the old answer would show a literal `&amp;` in a plain
  // service, or send a bare `&` to one that reads markup.
  const Case cases[] = {
      {"markup, then plain text", markup, plain, "Fish &amp; Chips", "Fish & Chips"},
      {"plain text, then markup", plain, markup, "Fish & Chips", "Fish &amp; Chips"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    runloop::ScopedMainQueue scope;
    PrivateSessionBus bus;
    std::optional<FakeNotificationService> service(std::in_place, bus.address(), c.before);
    FreedesktopNotificationCenter center(bus.address(), "Host App", {});
    auto request = chatRequest("a", "9");
    request.content.body = "Fish & Chips";
    ASSERT_EQ(addAndDeliver(scope, center, request), std::nullopt);
    EXPECT_EQ(service->notifications().at(0).body, c.bodyBefore);

    service.reset();
    service.emplace(bus.address(), c.after);
    // The second request must not go out until the centre has noticed the new owner, since the
    // body's form depends on whose capabilities it knows.
    EXPECT_TRUE(eventually(scope.queue(), [&] { return delivered(scope.queue(), center).empty(); }));
    ASSERT_EQ(addAndDeliver(scope, center, request), std::nullopt);
    ASSERT_EQ(service->notifications().size(), 1u);
    EXPECT_EQ(service->notifications()[0].body, c.bodyAfter);
    // The new fake counts from zero, so 1 means that the second service was asked itself, and only
    // once.
    EXPECT_EQ(service->capabilityQuestions(), 1);
  }
}

TEST(FreedesktopNotificationRestartTest, OpensANewConnectionWhenTheBusComesBack) {
  runloop::ScopedMainQueue scope;
  log::ScopedLogCapture log;
  RestartableBus bus;
  std::optional<FakeNotificationService> service(std::in_place, bus.address());
  FreedesktopNotificationCenter center(bus.address(), "Host App", {});
  ASSERT_EQ(addAndDeliver(scope, center, chatRequest("a", "9")), std::nullopt);

  service.reset();
  bus.stop();
  EXPECT_TRUE(eventually(scope.queue(), [&] { return delivered(scope.queue(), center).empty(); }))
      << "what the bus's service showed went with the bus";
  // The refusal is final: "b" is not kept for the bus's return, as the list at the end holds only
  // "c".
  EXPECT_TRUE(addAndDeliver(scope, center, chatRequest("b", "9")).has_value()) << "no bus for now";

  bus.start();
  service.emplace(bus.address());
  // Nothing tells the centre that the bus is back; this request alone makes it connect again, to
  // the address it was given at construction.
  EXPECT_EQ(addAndDeliver(scope, center, chatRequest("c", "9")), std::nullopt);
  ASSERT_EQ(service->notifications().size(), 1u);
  EXPECT_EQ(service->notifications()[0].summary, "Olga Operator");
  EXPECT_EQ(identifiers(delivered(scope.queue(), center)), std::vector<std::string>{"c"});
}

TEST(FreedesktopNotificationFailureTest, RefusesAtTheTimeOutWhenTheServiceDoesNotAnswerAndSaysSoOnce) {
  runloop::ScopedMainQueue scope;
  log::ScopedLogCapture log;
  PrivateSessionBus bus;
  FakeNotificationService service(bus.address());
  service.stopAnswering();
  // The timeout runs in real time, which the manual clock does not move. 200 ms keeps each refusal
  // far below the 10 s that `answerOf` waits.
  FreedesktopNotificationCenter center(bus.address(), "Host App", {}, 200ms);
  for (const char* id : {"a", "b", "c"}) {
    SCOPED_TRACE(id);
    EXPECT_TRUE(addAndDeliver(scope, center, chatRequest(id, "9")).has_value());
  }
  EXPECT_EQ(service.capabilityQuestions(), 1) << "a silent service is not asked again";
  // Counts the lines rather than looking for one, because three refused requests must leave a
  // single line about the silence.
  int silentLines = 0;
  for (const auto& entry : log.entries())
    if (entry.category == "Notifications" && entry.text.find("does not answer") != std::string::npos) ++silentLines;
  EXPECT_EQ(silentLines, 1);
}

}  // namespace
