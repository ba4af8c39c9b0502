/*
 * Takes the library through whole user journeys against a local service, with real requests and
 * sockets rather than fakes of the library's parts. The fixture joins a runtime, the facade, the
 * push service, a dispatcher and a socket manager, and lets a recording notification centre show
 * what the user would see. Tests start an action, run the main queue until its effect appears,
 * then compare the library's state with what the service recorded. The parts refer to each other
 * by plain pointers and references, so the order of building and taking down matters.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "tools/local_service/local_service.h"
#include "wombat/api/conversation_service.h"
#include "wombat/api/reachability_service.h"
#include "wombat/platform/bundle/bundle.h"
#include "wombat/platform/bundle/temporary_bundle.h"
#include "wombat/platform/reachability/reachability_source.h"
#include "wombat/platform/runloop/main_queue.h"
#include "wombat/realtime/rts_manager.h"
#include "wombat/realtime/rts_service.h"
#include "wombat/sdk/sdk_dialogs.h"
#include "wombat/sdk/sdk_realtime.h"
#include "wombat/sdk/sdk_test_support.h"
#include "wombat/sdk/wombat.h"
#include "wombat/sdk/wombat_notification_service.h"

namespace wombat {
namespace {

using namespace std::chrono_literals;
using local_service::LocalService;
using reachability::ManualReachabilitySource;
using reachability::NetworkState;

/// The library's whole graph of its own against a fresh stand-in: runtime, facade and push
/// service over fresh repositories, the real-time channel on its own dispatcher and sockets.
class SdkRoadTest : public ::testing::Test {
 protected:
  sdk_test::ScopedDefaultsFolder folder;
  // Uses the system clock, so waits, retries and timeouts take real time.
  runloop::ScopedMainQueue scope{std::make_shared<runloop::SystemClock>()};
  LocalService service;
  bundle::TemporaryBundle libraryBundle;
  // Stays on Wi-Fi throughout, so nothing in these tests depends on the machine's own network.
  std::shared_ptr<ManualReachabilitySource> network =
      std::make_shared<ManualReachabilitySource>(NetworkState::reachableViaWiredOrWiFi);
  std::unique_ptr<ReachabilityService> reachability;
  std::shared_ptr<sdk_test::RecordingCenter> center = std::make_shared<sdk_test::RecordingCenter>();
  std::unique_ptr<sdk_test::RuntimeGraph> graph;
  std::unique_ptr<Wombat> sdk;
  std::unique_ptr<WombatNotificationService> push;
  std::unique_ptr<RtsService> dispatcher;
  std::shared_ptr<RtsManager> sockets;

  void SetUp() override {
    // The service must be running before its addresses can be written to the property list, and
    // that list must be in place before the graph is built from it.
    service.start();
    libraryBundle.writeInfoPlist("<key>apiUrl</key><string>" + service.baseUrl() +
                                 "</string><key>wssUrl</key><string>" + service.socketUrl() + "</string>");
    // This setting is global to the process, so `TearDown` takes it back for the tests that
    // follow.
    bundle::setLibraryBundleDirectory(libraryBundle.directory());
    reachability = std::make_unique<ReachabilityService>(network);
    graph = std::make_unique<sdk_test::RuntimeGraph>();
    Wombat::Environment environment;
    environment.app = graph->app.get();
    environment.reachability = reachability.get();
    environment.notificationCenter = center;
    sdk = Wombat::make(std::move(environment));
    // Push works on the runtime and the facade, so it comes after both.
    push = WombatNotificationService::make({*graph->app, *sdk, device::SystemDeviceInfo::shared(), center});
    // The push service is looked up through the fixture at each message, not captured now.
    dispatcher = std::make_unique<RtsService>(
        sdkRealtimeDependencies(*graph->app, [this]() -> WombatNotificationService& { return *push; }));
    // Background, foreground and reachability never send anything here, so sockets open and close
    // through the session alone.
    sockets = std::make_shared<RtsManager>(rx::Observable<rx::Unit>::never(), rx::Observable<rx::Unit>::never(),
                                           rx::Observable<bool>::never());
    // The channel holds the dispatcher by plain pointer, so the dispatcher must outlive it.
    graph->app->setRealtime(std::make_shared<RtsRealtimeChannel>(sockets, dispatcher.get()));
  }

  void TearDown() override {
    // Goes in the reverse order of `SetUp`: the channel leaves the runtime first, then the
    // sockets, and just then may the dispatcher they deliver to be destroyed.
    graph->app->setRealtime(nullptr);
    sockets.reset();
    dispatcher.reset();
    push.reset();
    sdk.reset();
    graph.reset();
    reachability.reset();
    bundle::setLibraryBundleDirectory(std::nullopt);
  }

  // Returns as soon as the condition holds, and false if ten seconds pass first, so a test waits
  // no longer than it needs.
  bool run(const std::function<bool()>& done) { return scope.queue().runUntil(done, 10s); }

  // Gives the settings of the moment; tests keep the pointer of an earlier session to compare it
  // with the later one.
  std::shared_ptr<NetworkSettings> settings() const { return graph->app->networkSetting().value(); }

  // Leaves the runtime with a session for an anonymous user, whose id and token the tests then
  // find in `settings`.
  void setUpSession() {
    sdk_test::HandlerOutcome setup;
    sdk->setup(service.config().apiKey, setup.success(), setup.failure());
    ASSERT_TRUE(run([&] { return setup.done; }));
    ASSERT_EQ(setup.error, "");
  }

  /// Whether a socket of `userId`'s session has been accepted and not ended.
  bool socketOpenFor(const std::string& userId) const {
    const auto all = service.handshakes();
    // A socket is matched by its first channel, which names the application and the user: for
    // application "A" and user "7" that is "conversation_reply.A.7". This keeps the socket of an
    // earlier user from passing for the new one's.
    return std::any_of(all.begin(), all.end(), [&](const auto& h) {
      return !h.refused && !h.ended && !h.channels.empty() &&
             h.channels.front() == "conversation_reply." + service.config().appId + "." + userId;
    });
  }

  /// The message bodies of a dialog's list.
  std::vector<std::string> bodiesOf(const std::string& dialogId) const {
    std::vector<std::string> bodies;
    // Keeps the order of the list, so tests can check the order of messages as well as their
    // presence.
    for (const auto& m : graph->repositories.messages->repository(dialogId)->messages().value())
      bodies.push_back(m->body);
    return bodies;
  }
};

// One session runs through setup, login, properties and events, a conversation and logout. Each
// stage relies on the one before, so a failed wait ends the test with ASSERT.
TEST_F(SdkRoadTest, FromSetupToLogoutWithTheOperatorsReplyShownLocally) {
  setUpSession();
  const auto anonymous = settings();
  auto standard = storage::UserDefaults::standard();
  EXPECT_EQ(standard->string("WombatUserId"), anonymous->userId);
  EXPECT_FALSE(standard->string("WombatToken")) << "the session token is kept out of the shared suite";
  EXPECT_EQ(UserStore::standard().secrets->string("WombatToken"), anonymous->token);
  // Setup opens the socket by itself; the test merely waits for the service to accept it.
  ASSERT_TRUE(run([&] { return socketOpenFor(anonymous->userId); }));

  sdk_test::HandlerOutcome auth;
  sdk->auth("host-user", service.config().userAuthKey, auth.success(), auth.failure());
  ASSERT_TRUE(run([&] { return auth.done; }));
  ASSERT_EQ(auth.error, "");
  const auto identified = settings();
  // Login brings a different user id, so the wait for a socket below cannot be met by the
  // anonymous user's.
  ASSERT_NE(identified->userId, anonymous->userId);
  EXPECT_EQ(standard->string("WombatUserId"), identified->userId);
  ASSERT_TRUE(run([&] { return socketOpenFor(identified->userId); }));

  // Forgets the requests of setup and login, so that the first match found below belongs to these
  // two calls.
  service.clearRequests();
  sdk->setUserProperty(
      {WombatUserProperty(WombatUserProperty::Property::name, "Ann", WombatUserProperty::Operations::updateOrCreate)});
  sdk->trackEvent("opened", R"({"from":"test"})");
  // The two requests are waited for together, as either may arrive first.
  ASSERT_TRUE(run([&] {
    return !service.requests("POST", "users/*/events").empty() && !service.requests("POST", "users/*/props").empty();
  }));
  const auto props = service.requests("POST", "users/*/props").front();
  // The property `name` is sent under the key "$name", and `updateOrCreate` as "update_or_create".
  EXPECT_EQ(props.formValue("operations"), R"([{"op":"update_or_create","key":"$name","value":"Ann"}])");
  EXPECT_EQ(props.queryValue("auth_token"), identified->token);
  const auto event = service.requests("POST", "users/*/events").front();
  EXPECT_EQ(event.formValue("event"), "opened");
  EXPECT_EQ(event.formValue("params"), R"({"from":"test"})");

  std::vector<int> unread;
  // The handler gets the current count at once, before the queue runs, and stays registered: it
  // later receives 1 for the reply and 0 at logout.
  sdk->getUreadConversations([&](int count) { unread.push_back(count); });
  EXPECT_EQ(unread, std::vector<int>{0});

  // The user writes; the dialog is loaded into the list before the operator answers.
  ConversationService conversations(identified);
  std::string dialogId;
  rx::DisposeBag bag;
  // The id of the new dialog comes back in the response; a failed result leaves `dialogId` empty
  // and the wait below times out.
  bag.insert(conversations.start("Hello").subscribe([&](const WBResult<WBResponse<SimpleId>>& result) {
    if (result.successValue()) dialogId = result.successValue()->data.id;
  }));
  ASSERT_TRUE(run([&] { return !dialogId.empty(); }));
  bool loaded = false;
  bag.insert(loadAllDialogs(*graph->app).subscribe([&](bool) { loaded = true; }));
  ASSERT_TRUE(run([&] { return loaded; }));
  ASSERT_EQ(graph->repositories.dialogs->dialogs().value().size(), 1u);
  // Set after "Hello" was sent, so just the next message is answered and the list ends with a
  // single reply.
  service.world().setOperatorAnswer("How can I help?");
  bag.insert(conversations.reply(dialogId, "Anyone there?", "77", "reply_user", std::nullopt)
                 .subscribe([](const WBResult<WBResponse<SimpleId>>&) {}));

  // The operator's reply arrives over the socket: merged, counted and shown as a local notification.
  ASSERT_TRUE(run([&] { return !center->added.empty() && unread.back() == 1; }));
  ASSERT_EQ(center->added.size(), 1u) << "the user's own echo is not notified";
  const auto& shown = center->added.front().content;
  EXPECT_EQ(shown.title, "Olga Operator");
  EXPECT_EQ(shown.body, "How can I help?");
  // The dialog id serves as the thread, which groups the notifications of one conversation.
  EXPECT_EQ(shown.threadIdentifier, dialogId);
  EXPECT_EQ(shown.userInfo.at("conversation_id"), notifications::UserInfoValue(dialogId));
  // Frames of one socket arrive in order: the echoes of both user messages came before the answer.
  EXPECT_EQ(bodiesOf(dialogId), (std::vector<std::string>{"Hello", "Anyone there?", "How can I help?"}));

  // Logout: nothing of the identified user stays in memory or goes out under its token.
  graph->repositories.currentState->saveOpenDialogId(dialogId);
  sdk->logout();
  // These checks run without turning the queue, so they show what logout does before it returns.
  EXPECT_FALSE(standard->string("WombatUserId"));
  EXPECT_FALSE(standard->string("dialogId"));
  EXPECT_FALSE(graph->repositories.currentState->dialogId().value());
  EXPECT_TRUE(graph->repositories.dialogs->dialogs().value().empty());
  EXPECT_EQ(unread.back(), 0);
  EXPECT_TRUE(bodiesOf(dialogId).empty());
  EXPECT_FALSE(sdk->presenceRunning());
  // The settings stay present with an empty token until the new session arrives, which is what the
  // next wait looks for.
  EXPECT_EQ(settings()->token, "");
  ASSERT_TRUE(run([&] { return !settings()->token.empty(); }));
  // The new session must not reuse the token of the user who logged out.
  EXPECT_NE(settings()->token, identified->token);
  EXPECT_EQ(standard->string("WombatUserId"), settings()->userId);
  EXPECT_TRUE(sdk->presenceRunning());
  // Logout ends with a working session again, including the new user's own socket.
  ASSERT_TRUE(run([&] { return socketOpenFor(settings()->userId); }));
}

// Covers the gap between login and the first open socket: an answer written in that time has no
// socket to travel over, yet it has to appear once the channel opens.
TEST_F(SdkRoadTest, AnAnswerSentBeforeTheUsersChannelFirstOpensIsShownWhenItOpens) {
  setUpSession();
  // The identified user's channel stays shut until the operator has answered.
  service.setHandshakeFault(local_service::HandshakeFault::refused(503));
  sdk_test::HandlerOutcome auth;
  sdk->auth("host-user", service.config().userAuthKey, auth.success(), auth.failure());
  ASSERT_TRUE(run([&] { return auth.done; }));
  ASSERT_EQ(auth.error, "");
  const auto identified = settings();
  const std::string channel = "conversation_reply." + service.config().appId + "." + identified->userId;
  // Kept as a copy, since each call of `handshakes` gives a fresh list.
  std::optional<local_service::SocketHandshake> refused;
  ASSERT_TRUE(run([&] {
    for (const auto& h : service.handshakes()) {
      // Waiting for a refused attempt on this very channel proves that the library tried to
      // connect before the answer was written.
      if (h.refused && !h.channels.empty() && h.channels.front() == channel) refused = h;
    }
    return refused.has_value();
  }));
  EXPECT_FALSE(refused->queryValue("tag")) << "no frame came before: the channel has no resume point";

  std::vector<int> unread;
  sdk->getUreadConversations([&](int count) { unread.push_back(count); });
  // Created directly on the service, so the library learns of the dialog through the loading below
  // and not from a request of its own.
  const std::string dialogId = service.world().startDialog(identified->userId, "Hello");
  bool loaded = false;
  rx::DisposeBag bag;
  // Loaded before the operator writes, so the answer cannot come in with this list.
  bag.insert(loadAllDialogs(*graph->app).subscribe([&](bool) { loaded = true; }));
  ASSERT_TRUE(run([&] { return loaded; }));
  service.world().addOperatorMessage(dialogId, "How can I help?");

  // Nothing asks the library to connect again; its own retry has to find the service open.
  service.clearHandshakeFaults();
  // The open socket alone is not enough: the count of 1 shows that the missed answer was merged
  // too.
  ASSERT_TRUE(run([&] { return socketOpenFor(identified->userId) && unread.back() == 1; }));
  const auto bodies = bodiesOf(dialogId);
  // Exactly one copy: the answer is neither lost nor merged twice.
  EXPECT_EQ(std::count(bodies.begin(), bodies.end(), "How can I help?"), 1);
}

}  // namespace
}  // namespace wombat
