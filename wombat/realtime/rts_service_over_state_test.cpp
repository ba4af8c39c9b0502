// The dispatcher over the real state repositories, fed by the stand-in over a real socket.

#include <gtest/gtest.h>

#include <algorithm>

#include "tools/local_service/local_service.h"
#include "wombat/api/conversation_service.h"
#include "wombat/platform/bundle/bundle.h"
#include "wombat/platform/bundle/temporary_bundle.h"
#include "wombat/platform/log/log_capture.h"
#include "wombat/platform/runloop/main_queue.h"
#include "wombat/realtime/rts_manager.h"
#include "wombat/realtime/rts_service_wiring.h"
#include "wombat/state/conversation_service_source.h"
#include "wombat/state/dialog_loading.h"
#include "wombat/state/state_test_support.h"

namespace wombat {
namespace {

using Ids = std::vector<std::string>;

/// Records the messages offered as local notifications.
class RecordingNotificationSink : public LocalNotificationSink {
 public:
  void addNotification(const std::shared_ptr<Message>& message) override { offered.push_back(message->id); }
  Ids offered;
};

/// A fresh state graph and dispatcher, a user with one dialog at the stand-in, and a socket of
/// that user's session handing frames to the dispatcher.
class RtsServiceOverStateTest : public ::testing::Test {
 protected:
  // The order matters: the service must be running before its URLs can go into the bundle's
  // property list, the library is pointed at that bundle next, and the settings come last because
  // they carry the token and id of the user just added.
  RtsServiceOverStateTest() {
    service.start();
    bundle.writeInfoPlist("<key>apiUrl</key><string>" + service.baseUrl() + "</string><key>wssUrl</key><string>" +
                          service.socketUrl() + "</string>");
    bundle::setLibraryBundleDirectory(bundle.directory());
    user = service.world().addUser();
    dialogId = service.world().addDialog(user.id, "Hello");
    service.markEventsDelivered();  // the dialog is history; the socket starts after it
    settings = std::make_shared<NetworkSettings>(NetworkSettings::ConnectionType::sdk, user.token, "7", user.id);
  }
  // The bundle directory is set for the whole library, so it is cleared here; a later test would
  // otherwise still be pointed at this fixture's temporary bundle.
  ~RtsServiceOverStateTest() override { bundle::setLibraryBundleDirectory(std::nullopt); }

  bool waitFor(const std::function<bool()>& done) { return scope.queue().runUntil(done, std::chrono::seconds(10)); }

  /// Loads the user's dialogs over HTTP and connects the socket.
  void loadAndConnect() {
    bool loaded = false;
    auto loading = loadAllDialogs(ConversationServiceSource::make(settings, http::HttpClient::shared()), dialogs)
                       .subscribe([&](const bool&) { loaded = true; });
    ASSERT_TRUE(waitFor([&] { return loaded; }));
    // Three channels are asked for and typing is not among them. The call gets a bare pointer,
    // which holds because dispatcher is declared before manager and socket and is therefore
    // destroyed after both.
    socket = manager.startRts(*settings,
                              {Channel::conversationReply, Channel::conversationReplyChanged, Channel::conversation},
                              dispatcher.get());
    ASSERT_TRUE(socket);
    ASSERT_TRUE(waitFor([&] { return socket->isConnected(); }));
  }

  MessageList messages() const { return messagesManager->repository(dialogId)->messages().value(); }
  Ids messageIds() const {
    Ids ids;
    for (const auto& m : messages()) ids.push_back(m->id);
    return ids;
  }
  std::optional<Dialog> dialog(const std::string& id) const {
    for (const Dialog& d : dialogs->dialogs().value()) {
      if (d.id == id) return d;
    }
    return std::nullopt;
  }

  // Declared first, so the queue exists while the members below are built and is still there while
  // they are destroyed.
  runloop::ScopedMainQueue scope{std::make_shared<runloop::SystemClock>()};
  local_service::LocalService service;
  bundle::TemporaryBundle bundle;
  testsupport::TemporaryStore store;
  local_service::WorldUser user;
  std::string dialogId;
  std::shared_ptr<NetworkSettings> settings;

  std::shared_ptr<CurrentStateRepository> currentState =
      std::make_shared<CurrentStateRepository>(storage::UserDefaults::standard());
  std::shared_ptr<PopupRepository> popups = std::make_shared<PopupRepository>();
  std::shared_ptr<DialogRepository> dialogs = std::make_shared<DialogRepository>(currentState, popups);
  std::shared_ptr<MessagesManager> messagesManager = std::make_shared<MessagesManager>();
  std::shared_ptr<RecordingNotificationSink> notifications = std::make_shared<RecordingNotificationSink>();
  // The session is passed as a function because settings is still null when this member is
  // initialised; the constructor's body fills it in later, and the function reads it at the time
  // of the call. The repositories used here have to be declared above this line.
  std::unique_ptr<RtsService> dispatcher = std::make_unique<RtsService>(makeRtsServiceDependencies(
      std::make_shared<RepositoryRealtimeState>(dialogs, messagesManager, currentState, popups), notifications,
      [this] { return settings; }));
  rx::EventStream<rx::Unit> never;
  RtsManager manager{never.asObservable(), never.asObservable(), rx::Observable<bool>::empty()};
  std::shared_ptr<WombatSocket> socket;
};

// The local copy and the reply request share the random id 1700000123. The service's echo brings a
// new id but the same random id, which is what ties it to the copy it replaces; the operator's
// answer has no such match and is appended.
TEST_F(RtsServiceOverStateTest, AnOperatorsAnswerLandsInTheOpenDialogAfterTheEchoReplacedTheLocalCopy) {
  loadAndConnect();
  ASSERT_TRUE(dialog(dialogId));
  const auto before = *dialog(dialogId);
  // mergeMessage publishes the author as admin just for the open dialog, so without this line the
  // check on the admin's name at the end would fail.
  currentState->saveOpenDialogId(dialogId);

  // The copy the composer shows until the service has the message.
  auto local = testsupport::makeMessage("local-1", dialogId, 1700000123, "reply_user");
  messagesManager->repository(dialogId)->add(local);
  std::vector<std::size_t> published;
  // The subscription first delivers the list as it stands, with the local copy in it, which is the
  // leading 1 in the sizes expected below.
  auto watcher = messagesManager->repository(dialogId)->messages().subscribe(
      [&](const MessageList& list) { published.push_back(list.size()); });

  service.world().setOperatorAnswer("We are on it");
  auto conversations = std::make_shared<ConversationService>(settings);
  auto sent =
      conversations->reply(dialogId, "Where is my order?", "1700000123", "reply_user", std::nullopt).subscribe();
  // handleReply offers a message after merging it, so once two offers are in, both messages are
  // already in the list.
  ASSERT_TRUE(waitFor([&] { return notifications->offered.size() == 2; }));
  watcher.dispose();

  const auto list = messages();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_NE(list[0]->id, "local-1");  // the echo took the local copy's place
  EXPECT_EQ(list[0]->randomId, 1700000123);
  EXPECT_EQ(list[0]->type, "reply_user");
  EXPECT_EQ(list[0]->body, "Where is my order?");
  EXPECT_EQ(list[1]->type, "reply_admin");
  EXPECT_EQ(list[1]->body, "We are on it");
  // The user's own echo is offered too: its id is not held when it arrives, since the local copy
  // has another one.
  EXPECT_EQ(notifications->offered, (Ids{list[0]->id, list[1]->id}));
  EXPECT_EQ(published, (std::vector<std::size_t>{1, 1, 2}));  // replaced, then added

  const auto after = *dialog(dialogId);
  EXPECT_EQ(after.userUnreadCount, before.userUnreadCount + 1);  // the operator's answer only
  EXPECT_EQ(after.unreadPartsCount, before.unreadPartsCount + 1);
  ASSERT_TRUE(after.partLast);
  EXPECT_EQ(after.partLast->id, list[1]->id);
  ASSERT_TRUE(currentState->admin().value());
  EXPECT_EQ(currentState->admin().value()->name, "Olga Operator");
}

TEST_F(RtsServiceOverStateTest, AFrameWithHalfAnEmojiIsDeliveredAndCostsNoOtherFrame) {
  loadAndConnect();
  // bodyJson goes in as raw JSON with its own quotes, so the escape reaches the service exactly as
  // written instead of being encoded by the test.
  const auto part = [&](const std::string& id, const std::string& bodyJson) {
    return R"({"id":")" + id + R"(","random_id":0,"body":)" + bodyJson +
           R"(,"type":"reply_admin","created":1,"direction":"a2u","sent_via":"web","reply_type":"text",)"
           R"("from":{"id":"42","type":"admin"},"conversation":")" +
           dialogId + R"("})";
  };
  // The fixture: the message text ends in a lone escaped surrogate, as JSON.stringify writes half an emoji.
  ASSERT_EQ(service.sendSocketEvent("conversation_reply", part("half-1", R"("see \ud83d")")), 1u);
  ASSERT_EQ(service.sendSocketEvent("conversation_reply", part("next-2", R"("next")")), 1u);
  ASSERT_TRUE(waitFor([&] { return messages().size() == 2; })) << ::testing::PrintToString(messageIds());
  EXPECT_EQ(messageIds(), (Ids{"half-1", "next-2"}));
  // The three bytes are U+FFFD in UTF-8: the lone surrogate becomes the replacement character
  // while the text before it is kept.
  EXPECT_EQ(messages()[0]->body, "see \xEF\xBF\xBD");
}

TEST_F(RtsServiceOverStateTest, AnEditedMessageReplacesItsCopyWithoutCountingOrOfferingAgain) {
  loadAndConnect();
  const auto answer = service.world().addOperatorMessage(dialogId, "Your order has shipped");
  ASSERT_TRUE(answer);
  ASSERT_TRUE(waitFor([&] { return notifications->offered.size() == 1; }));
  const auto counted = *dialog(dialogId);
  EXPECT_EQ(messageIds(), Ids{answer->id});

  ::testing::internal::CaptureStdout();
  log::ScopedLogCapture log;
  ASSERT_TRUE(service.world().editMessage(answer->id, "Your order has shipped today"));
  // A change is not offered as a notification, so the wait watches the body. Its result is kept
  // and asserted after the capture has ended, so that a timeout does not leave standard output
  // captured.
  const bool arrived =
      waitFor([&] { return !messages().empty() && messages()[0]->body == "Your order has shipped today"; });
  const std::string printed = ::testing::internal::GetCapturedStdout();
  ASSERT_TRUE(arrived);
  EXPECT_EQ(printed, "");
  const auto entries = log.entries();
  EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [](const log::LogEntry& e) { return e.text == "changed"; }));
  EXPECT_EQ(messageIds(), Ids{answer->id});
  EXPECT_EQ(dialog(dialogId)->userUnreadCount, counted.userUnreadCount);
  EXPECT_EQ(notifications->offered, Ids{answer->id});
}

TEST_F(RtsServiceOverStateTest, APopupOverTheSocketIsShownAddedAndMarkedReadAtTheService) {
  loadAndConnect();
  // A campaign pop-up whose dialog this device does not list yet; the chat is closed.
  const std::string popupDialog = service.world().addDialog(user.id, "campaign", true);
  const std::string payload =
      R"({"id":")" + popupDialog +
      R"(","type":"block_popup_small","recipient_type":"sdk_i","body_json":"{\"title\":\"Sale\"}",)"
      R"("created":1,"reply_type":"text","part_last":{"id":"p1","random_id":0,"body":"Sale","type":"reply_admin",)"
      R"("created":1,"direction":"a2u","sent_via":"web","reply_type":"text","from":{"id":"42","type":"admin"},)"
      R"("conversation":")" +
      popupDialog +
      R"("},"parts_count":1,"last_admin":{"id":"42","type":"admin"},)"
      R"("last_update":5,"unread_parts_count":1,"user_unread_count":3})";
  Ids shown;
  auto popupWatcher =
      popups->incomingPopup().subscribe([&](const std::shared_ptr<Popup>& p) { shown.push_back(p->id); });
  ASSERT_EQ(service.sendSocketEvent("conversation", payload), 1u);

  // The frame brings last_update 5, so the value 6 shows that the dialog was changed again after
  // being added; waiting for the dialog alone could end before the mark-read answer had been
  // applied.
  ASSERT_TRUE(waitFor([&] { return dialog(popupDialog) && dialog(popupDialog)->lastUpdate == 6; }));
  popupWatcher.dispose();
  EXPECT_EQ(shown, Ids{popupDialog});
  EXPECT_TRUE(popups->activePopup(popupDialog));
  EXPECT_EQ(dialog(popupDialog)->userUnreadCount, 0);
  // The handler itself zeroes just the user's count and adds the dialog with unread_parts_count 1,
  // so this 0 comes from the later marking.
  EXPECT_EQ(dialog(popupDialog)->unreadPartsCount, 0);
  const auto marks = service.requests("POST", "conversations/*/markread");
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_EQ(marks[0].routeSegments.at(1), popupDialog);
  EXPECT_EQ(marks[0].queryValue("auth_token"), user.token);  // the session of the moment
}

}  // namespace
}  // namespace wombat
