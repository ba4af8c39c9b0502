#include "wombat/platform/desktop/notifications/freedesktop_notification_center.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "wombat/platform/desktop/notifications/notification_service_test_support.h"
#include "wombat/platform/log/log_capture.h"
#include "wombat/platform/runloop/main_queue.h"

using namespace std::chrono_literals;
using namespace wombat;
using namespace wombat::notifications;
using desktop::FreedesktopNotificationCenter;
using desktop::test::FakeNotificationService;
using desktop::test::PrivateSessionBus;

namespace {

NotificationRequest chatRequest(const std::string& identifier, const std::string& conversation) {
  NotificationContent content;
  content.title = "Olga Operator";
  content.body = "How can I help?";
  content.sound = NotificationSound::defaultSound();
  content.threadIdentifier = conversation;
  content.userInfo = {{"conversation_id", conversation}, {"is_wombat", true}};
  return NotificationRequest{identifier, content, TimeIntervalTrigger{1s, false}};
}

template <typename T>
T within10s(std::future<T> future) {
  if (future.wait_for(10s) != std::future_status::ready) ADD_FAILURE() << "no answer in 10 s";
  return future.get();
}

/// Polls `done` (state that other threads change) for up to 10 s.
bool eventually(const std::function<bool()>& done) {
  for (auto deadline = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < deadline;) {
    if (done()) return true;
    std::this_thread::sleep_for(2ms);
  }
  return done();
}

std::vector<std::string> identifiers(const std::vector<DeliveredNotification>& delivered) {
  std::vector<std::string> ids;
  for (const auto& d : delivered) ids.push_back(d.request.identifier);
  return ids;
}

class FreedesktopNotificationCenterTest : public ::testing::Test {
 protected:
  runloop::ScopedMainQueue scope;
  PrivateSessionBus bus;
  FakeNotificationService service{bus.address()};
  std::mutex clickedMutex;
  std::vector<std::string> clicked;
  std::unique_ptr<FreedesktopNotificationCenter> center = makeCenter(bus.address());

  std::unique_ptr<FreedesktopNotificationCenter> makeCenter(const std::string& address) {
    return std::make_unique<FreedesktopNotificationCenter>(address, "Host App", [this](const DeliveredNotification& n) {
      std::lock_guard lock(clickedMutex);
      clicked.push_back(n.request.identifier);
    });
  }

  /// Adds `request`, lets its trigger come, and returns the centre's answer.
  std::optional<std::string> addAndDeliver(NotificationCenter& target, NotificationRequest request) {
    std::promise<std::optional<std::string>> answer;
    target.add(std::move(request), [&](std::optional<std::string> error) { answer.set_value(error); });
    scope.manualClock()->advance(1s);
    return within10s(answer.get_future());
  }

  std::vector<DeliveredNotification> delivered(NotificationCenter& target) {
    std::promise<std::vector<DeliveredNotification>> answer;
    target.getDeliveredNotifications([&](std::vector<DeliveredNotification> list) { answer.set_value(list); });
    return within10s(answer.get_future());
  }

  std::vector<std::string> clickedNow() {
    std::lock_guard lock(clickedMutex);
    return clicked;
  }
};

TEST_F(FreedesktopNotificationCenterTest, SendsNotifyOnceTheTriggerIsDueAndReplacesByIdentifier) {
  std::promise<std::optional<std::string>> answer;
  center->add(chatRequest("a", "9"), [&](std::optional<std::string> error) { answer.set_value(error); });
  scope.manualClock()->advance(999ms);
  EXPECT_TRUE(delivered(*center).empty());
  EXPECT_TRUE(service.notifications().empty());
  scope.manualClock()->advance(1ms);
  EXPECT_EQ(within10s(answer.get_future()), std::nullopt);

  auto sent = service.notifications();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].appName, "Host App");
  EXPECT_EQ(sent[0].replacesId, 0u);
  EXPECT_EQ(sent[0].icon, "");
  EXPECT_EQ(sent[0].summary, "Olga Operator");
  EXPECT_EQ(sent[0].body, "How can I help?");
  EXPECT_EQ(sent[0].actions, (std::vector<std::string>{"default", "Open"}));
  EXPECT_EQ(sent[0].hints, (std::map<std::string, std::string>{{"sound-name", "message-new-instant"},
                                                               {"x-wombat-thread-identifier", "9"}}));
  EXPECT_EQ(sent[0].expireTimeout, -1);
  auto list = delivered(*center);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].request, chatRequest("a", "9"));

  // The same identifier again replaces the shown one, in the service too.
  EXPECT_EQ(addAndDeliver(*center, chatRequest("a", "10")), std::nullopt);
  sent = service.notifications();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].replacesId, sent[0].id);
  list = delivered(*center);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].request.content.threadIdentifier, "10");
  EXPECT_EQ(service.capabilityQuestions(), 1) << "asked once, then known";

  // A request removed before its trigger is never sent.
  center->add(chatRequest("b", "9"));
  center->removePendingNotificationRequests({"b"});
  scope.manualClock()->advance(5s);
  EXPECT_EQ(identifiers(delivered(*center)), std::vector<std::string>{"a"});
  EXPECT_EQ(service.notifications().size(), 2u);
}

TEST_F(FreedesktopNotificationCenterTest, ForgetsWhatTheServiceClosedAndClosesWhatIsRemoved) {
  for (const char* id : {"a", "b", "c"}) ASSERT_EQ(addAndDeliver(*center, chatRequest(id, "9")), std::nullopt);
  const auto sent = service.notifications();
  ASSERT_EQ(sent.size(), 3u);

  service.emitClosed(sent[1].id, 2);  // the user dismissed "b"
  EXPECT_TRUE(eventually([&] { return identifiers(delivered(*center)) == std::vector<std::string>{"a", "c"}; }));

  center->removeDeliveredNotifications({"a", "unknown", "b"});
  EXPECT_EQ(identifiers(delivered(*center)), std::vector<std::string>{"c"});
  EXPECT_TRUE(eventually([&] { return service.closed() == std::vector<std::uint32_t>{sent[0].id}; }));

  center->removeAllDeliveredNotifications();
  EXPECT_TRUE(delivered(*center).empty());
  EXPECT_TRUE(eventually([&] { return service.closed() == (std::vector<std::uint32_t>{sent[0].id, sent[2].id}); }));
}

TEST_F(FreedesktopNotificationCenterTest, HandsOnAClickOnTheDefaultActionOfItsOwnNotificationsOnly) {
  ASSERT_EQ(addAndDeliver(*center, chatRequest("a", "9")), std::nullopt);
  ASSERT_EQ(addAndDeliver(*center, chatRequest("b", "10")), std::nullopt);
  const auto sent = service.notifications();
  service.emitActionInvoked(sent[0].id, "reply");          // not the default action
  service.emitActionInvoked(sent[1].id + 100, "default");  // another program's notification
  service.emitActionInvoked(sent[1].id, "default");
  ASSERT_TRUE(eventually([&] { return !clickedNow().empty(); }));
  EXPECT_EQ(clickedNow(), std::vector<std::string>{"b"});
}

TEST(FreedesktopNotificationCenterMarkupTest, EscapesTheBodyForAServiceThatReadsMarkup) {
  runloop::ScopedMainQueue scope;
  PrivateSessionBus bus;
  FakeNotificationService service(bus.address(), {"actions", "body", "body-markup"});
  FreedesktopNotificationCenter center(bus.address(), "Host App", {});
  auto request = chatRequest("a", "9");
  request.content.body = "1 < 2 & <b>bold</b>";
  std::promise<std::optional<std::string>> answer;
  center.add(request, [&](std::optional<std::string> error) { answer.set_value(error); });
  scope.manualClock()->advance(1s);
  ASSERT_EQ(within10s(answer.get_future()), std::nullopt);
  ASSERT_EQ(service.notifications().size(), 1u);
  EXPECT_EQ(service.notifications()[0].body, "1 &lt; 2 &amp; &lt;b&gt;bold&lt;/b&gt;");
}

TEST(FreedesktopNotificationCenterFailureTest, RefusesWithALogLineWhenTheBusOrTheServiceFails) {
  struct Case {
    const char* name;
    bool withBus;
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
    std::optional<PrivateSessionBus> bus;
    std::optional<FakeNotificationService> service;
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
      FreedesktopNotificationCenter center(address, "Host App", {});
      std::promise<std::optional<std::string>> answer;
      center.add(chatRequest("a", "9"), [&](std::optional<std::string> error) { answer.set_value(error); });
      scope.manualClock()->advance(1s);
      const auto error = within10s(answer.get_future());
      ASSERT_TRUE(error.has_value());
      std::promise<std::size_t> shown;
      center.getDeliveredNotifications([&](std::vector<DeliveredNotification> list) { shown.set_value(list.size()); });
      EXPECT_EQ(within10s(shown.get_future()), 0u);
    }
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
  std::promise<std::optional<std::string>> answer;
  center.add(request, [&](std::optional<std::string> error) { answer.set_value(error); });
  EXPECT_TRUE(within10s(answer.get_future()).has_value());
}

}  // namespace
