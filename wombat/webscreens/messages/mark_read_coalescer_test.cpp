#include "wombat/webscreens/messages/mark_read_coalescer.h"

#include <gtest/gtest.h>

#include <chrono>

#include "wombat/api/api_test_support.h"
#include "wombat/state/state_test_support.h"
#include "wombat/webscreens/messages/message_paging.h"

namespace wombat {
namespace {

using local_service::Fault;
using namespace std::chrono_literals;

/// Read marking of a busy dialog against the stand-in: the operator writes while the user's chat
/// asks to mark the dialog read after every message, as the chat page does.
class MarkReadCoalescerTest : public wombat::testsupport::ApiTest {
 protected:
  MarkReadCoalescerTest() {
    user = service.world().addUser();
    dialogId = service.world().addDialog(user.id, "first", true);
    settings = std::make_shared<NetworkSettings>(NetworkSettings::ConnectionType::sdk, user.token, "7", user.id);
    auto listed = wombat::testsupport::makeDialog(dialogId, 10);
    listed.userUnreadCount = 5;
    dialogs->appendNew({listed});
    messages->repository(dialogId)->add(wombat::testsupport::makeMessage("u", dialogId));
  }

  std::shared_ptr<MarkReadCoalescer> coalescer() {
    MessagePagingContext context{.settings = settings,
                                 .currentState = currentState,
                                 .dialogs = dialogs,
                                 .messages = messages,
                                 .client = &http::HttpClient::shared()};
    return std::make_shared<MarkReadCoalescer>([context](const std::string& id) {
      return markDialogAsRead(rx::Observable<std::optional<std::string>>::just(id), context);
    });
  }
  /// The operator writes `count` messages; the chat asks to mark the dialog read after each.
  void burst(MarkReadCoalescer& marking, int count, const std::string& id) {
    for (int i = 0; i < count; ++i) {
      service.world().addOperatorMessage(id, "busy " + std::to_string(i));
      marking.mark(id);
    }
  }
  bool settled(const MarkReadCoalescer& marking, const std::string& id) {
    return scope.queue().runUntil([&] { return !marking.isRunning(id); }, 10s);
  }
  /// Whether the service holds every message of the dialog as read: the last request came after
  /// the last message.
  bool serviceHoldsAllRead(const std::string& id) {
    const auto dialog = service.world().dialog(id);
    if (!dialog) return false;
    for (const auto& message : dialog->messages) {
      if (!message.read) return false;
    }
    return true;
  }
  std::size_t markReads() const { return service.requests("POST", "conversations/*/markread").size(); }

  wombat::testsupport::TemporaryStore store;
  std::shared_ptr<CurrentStateRepository> currentState =
      std::make_shared<CurrentStateRepository>(storage::UserDefaults::standard());
  std::shared_ptr<DialogRepository> dialogs =
      std::make_shared<DialogRepository>(currentState, std::make_shared<PopupRepository>());
  std::shared_ptr<MessagesManager> messages = std::make_shared<MessagesManager>();
  std::shared_ptr<NetworkSettings> settings;
  local_service::WorldUser user;
  std::string dialogId;
};

TEST_F(MarkReadCoalescerTest, ABurstSendsOneRequestAndTheLatestAfterIt) {
  service.setFault("POST", "conversations/*/markread", Fault::delayed(100ms));
  auto marking = coalescer();
  burst(*marking, 500, dialogId);
  ASSERT_TRUE(settled(*marking, dialogId));
  EXPECT_EQ(markReads(), 2u) << "the first ask at once, all the others as one after it";
  EXPECT_TRUE(serviceHoldsAllRead(dialogId));
  EXPECT_EQ(dialogs->dialogs().value().back().userUnreadCount, 0);
  EXPECT_TRUE(messages->repository(dialogId)->messages().value()[0]->read);

  // Asks spread over time never overlap: each waits for the one before to end.
  service.clearFaults();
  service.clearRequests();
  service.setFault("POST", "conversations/*/markread", Fault::delayed(30ms));
  for (int i = 0; i < 20; ++i) {
    burst(*marking, 5, dialogId);
    scope.queue().runFor(10ms);
  }
  ASSERT_TRUE(settled(*marking, dialogId));
  EXPECT_GE(markReads(), 2u);
  EXPECT_LE(markReads(), 10u) << "at most one request per 30 ms answer, and one at the end";
  EXPECT_TRUE(serviceHoldsAllRead(dialogId));
}

TEST_F(MarkReadCoalescerTest, QuickAnswersStillSpaceTheRequests) {
  // Loopback answers at once: without the spacing every ask would find the last request done.
  auto marking = coalescer();
  const auto start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - start < 1s) {
    burst(*marking, 1, dialogId);
    scope.queue().runFor(5ms);
  }
  ASSERT_TRUE(settled(*marking, dialogId));
  const auto spacings =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start) /
      MarkReadCoalescer::kSpacing;
  EXPECT_GE(markReads(), 2u);
  EXPECT_LE(markReads(), static_cast<std::size_t>(spacings) + 1) << "one request a spacing at most";
  EXPECT_TRUE(serviceHoldsAllRead(dialogId)) << "the last ask was sent after its wait";
}

TEST_F(MarkReadCoalescerTest, AFailedRequestStillLetsTheLatestGo) {
  struct Case {
    const char* name;
    Fault fault;
  };
  for (Case test : {Case{"dropped connection", Fault::dropped()}, Case{"error status", Fault::withStatus(500, "{}")}}) {
    SCOPED_TRACE(test.name);
    service.clearRequests();
    // Only the first request fails, after a while: the burst comes while it runs.
    test.fault.delay = 100ms;
    test.fault.remaining = 1;
    service.setFault("POST", "conversations/*/markread", test.fault);
    auto marking = coalescer();
    burst(*marking, 50, dialogId);
    ASSERT_TRUE(settled(*marking, dialogId));
    EXPECT_EQ(markReads(), 2u);
    EXPECT_TRUE(serviceHoldsAllRead(dialogId)) << "the request after the failed one marked the last message";
  }
}

TEST_F(MarkReadCoalescerTest, DialogsRunSideBySideAndAnEndedCoalescerSendsNoMore) {
  const std::string other = service.world().addDialog(user.id, "other", true);
  service.setFault("POST", "conversations/*/markread", Fault::delayed(100ms));
  auto marking = coalescer();
  marking->mark(dialogId);
  marking->mark(other);
  EXPECT_TRUE(marking->isRunning(dialogId));
  EXPECT_TRUE(marking->isRunning(other));
  waitForRequests(2);
  EXPECT_EQ(markReads(), 2u) << "one in flight for each dialog";

  // Asks waiting behind a running request end with the coalescer.
  burst(*marking, 10, dialogId);
  marking.reset();
  scope.queue().runFor(300ms);
  EXPECT_EQ(markReads(), 2u);
}

}  // namespace
}  // namespace wombat
