/*
 * Feeds socket text to a dispatcher whose state, notification sink and mark-read actions are
 * recording fakes, and compares what they recorded. State and sink write into one shared log, so
 * the expected vectors check the order across both, for instance that a message is merged before
 * it is offered. Typing indicators and mark-read calls are recorded in containers of their own.
 * The JSON helpers build complete messages and dialogs from the few fields that a test varies.
 * Because a frame is handled before handleSocketText returns, the tests read the results at once
 * without waiting.
 */
#include "wombat/realtime/rts_service.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "wombat/platform/log/log_capture.h"
#include "wombat/platform/rx/subjects.h"

namespace wombat {
namespace {

/// Conversation state kept in plain containers, with a log of every change in order.
class RecordingState : public RealtimeState {
 public:
  // The map's index operator creates an empty list for a dialog not seen before, so a lookup in an
  // unknown dialog gives no match instead of failing.
  std::shared_ptr<Message> findMessage(const std::string& dialogId, const Message& message) override {
    return find(lists[dialogId], message);
  }
  bool holdsMessage(const std::string& dialogId, const std::string& messageId) override {
    const auto& list = lists[dialogId];
    return std::any_of(list.begin(), list.end(), [&](const auto& m) { return m && m->id == messageId; });
  }
  void addMessage(const std::string& dialogId, const std::shared_ptr<Message>& message) override {
    lists[dialogId].push_back(message);
    log.push_back("add " + dialogId + " " + message->id);
  }
  // Matches the old copy by pointer, not by id, so it must be given the very object held in the
  // list; the log line is written even when nothing matched.
  void replaceMessage(const std::string& dialogId, const std::shared_ptr<Message>& old,
                      const std::shared_ptr<Message>& replacement) override {
    for (auto& m : lists[dialogId]) {
      if (m == old) m = replacement;
    }
    log.push_back("replace " + dialogId + " " + old->id + " " + replacement->id);
  }
  void incrementUnread(const std::optional<std::string>& dialogId) override {
    log.push_back("unread " + dialogId.value_or("none"));
  }
  void updateDialog(const std::shared_ptr<Message>& message) override { log.push_back("update " + message->id); }
  void addDialogs(const std::vector<Dialog>& dialogs) override {
    for (const auto& d : dialogs) {
      added.push_back(d);
      log.push_back("dialog " + d.id + " unread " + std::to_string(d.userUnreadCount));
    }
  }
  void addPopup(const Popup& popup) override { log.push_back("popup " + popup.id); }
  bool isChatOpen() const override { return open; }
  std::optional<std::string> openDialogId() const override { return dialogId; }
  void publishTypingIndicator(const std::shared_ptr<Message>& indicator) override { typing.push_back(indicator); }
  void publishDialogAdmin(const std::shared_ptr<Admin>& admin, const std::optional<std::string>& id) override {
    log.push_back("admin " + admin->id.value_or("none") + " in " + id.value_or("none"));
  }

  std::map<std::string, std::vector<std::shared_ptr<Message>>> lists;
  std::vector<std::string> log;
  std::vector<Dialog> added;
  std::vector<std::shared_ptr<Message>> typing;
  bool open = false;
  std::optional<std::string> dialogId;
};

class RecordingNotifications : public LocalNotificationSink {
 public:
  // Holds a reference into the recording state's log, so that state must outlive it; the fixture
  // declares state first, which destroys it last.
  explicit RecordingNotifications(std::vector<std::string>& log) : log_(log) {}
  void addNotification(const std::shared_ptr<Message>& message) override { log_.push_back("notify " + message->id); }

 private:
  std::vector<std::string>& log_;
};

/// Mark-read answers that the test releases by hand.
class ManualMarkRead : public MarkReadActions {
 public:
  rx::Observable<rx::Unit> markReadRequest(const std::string& dialogId) override {
    requested.push_back(dialogId);
    // The subject stays silent until a test calls onNext on the entry for this dialog, so the time
    // between request and answer can be inspected.
    return answers[dialogId].asObservable();
  }
  void markDialogRead(const std::string& dialogId) override { marked.push_back("dialog " + dialogId); }
  void markAllMessagesRead(const std::string& dialogId) override { marked.push_back("messages " + dialogId); }

  std::map<std::string, rx::PublishSubject<rx::Unit>> answers;
  std::vector<std::string> requested;
  std::vector<std::string> marked;
};

std::string frame(std::string_view channel, std::string_view payload) {
  return R"({"id":1,"channel":")" + std::string(channel) + R"(","message":)" + std::string(payload) + "}";
}

// conversation and from are raw JSON: "\"12\"" gives the string 12 and "null" gives a JSON null,
// while id and type get their quotes here.
std::string messageJson(std::string_view id, std::int64_t randomId, std::string_view type,
                        std::string_view conversation,
                        std::string_view from = R"({"id":"17","type":"admin","name":"Ann"})") {
  return R"({"id":")" + std::string(id) + R"(","random_id":)" + std::to_string(randomId) + R"(,"body":"hi","type":")" +
         std::string(type) +
         R"(","created":1700000000,"direction":"a2u","sent_via":"web","reply_type":"text","from":)" +
         std::string(from) + R"(,"conversation":)" + std::string(conversation) + "}";
}

// With type popup_chat or block_popup_small alike, the result decodes as a dialog whose
// user_unread_count is 3, the number that the expected log lines show unless the handler set it to
// 0.
std::string dialogPayload(std::string_view type, std::string_view recipient, std::string_view id = "77") {
  return R"({"id":")" + std::string(id) + R"(","type":")" + std::string(type) + R"(","recipient_type":")" +
         std::string(recipient) + R"(","body_json":"{\"a\":1}","created":1,"reply_type":"text","part_last":)" +
         messageJson("p1", 0, "reply_admin", "\"77\"") +
         R"(,"parts_count":1,"last_admin":{"id":"17","type":"admin"},"last_update":5,"unread_parts_count":1,"user_unread_count":3})";
}

class RtsServiceTest : public ::testing::Test {
 protected:
  std::shared_ptr<RecordingState> state = std::make_shared<RecordingState>();
  std::shared_ptr<RecordingNotifications> notifications = std::make_shared<RecordingNotifications>(state->log);
  std::shared_ptr<ManualMarkRead> markRead = std::make_shared<ManualMarkRead>();
  RtsService service{RtsServiceDependencies{state, notifications, markRead}};
};

TEST_F(RtsServiceTest, AnOperatorsReplyIsMergedCountedAndThenOffered) {
  service.handleSocketText(frame("conversation_reply", messageJson("m1", 0, "reply_admin", "\"12\"")));
  // No dialog is open here, so the author is not published: the message names 12 and openDialogId
  // gives none.
  EXPECT_EQ(state->log, (std::vector<std::string>{"unread 12", "add 12 m1", "update m1", "notify m1"}));
  ASSERT_EQ(state->lists["12"].size(), 1u);
  EXPECT_EQ(state->lists["12"][0]->id, "m1");
}

// Both copies carry the random id 1700000000 while their ids differ, so the match is made without
// the id. A replacement logs no unread line, and the echo is still offered because m9 was not held
// before.
TEST_F(RtsServiceTest, TheEchoOfTheUsersMessageReplacesItsLocalCopy) {
  auto local = std::make_shared<Message>("1700000000", 1700000000, "hi", "reply_user", 1700000000, "u2a", true,
                                         "sdk_ios", "text", JsonValue::string(""), "12", std::nullopt, std::nullopt,
                                         std::nullopt, std::nullopt, std::nullopt, std::nullopt);
  state->lists["12"] = {local};
  service.handleSocketText(frame(
      "conversation_reply", messageJson("m9", 1700000000, "reply_user", "\"12\"", R"({"id":"u5","type":"user"})")));
  EXPECT_EQ(state->log, (std::vector<std::string>{"replace 12 1700000000 m9", "update m9", "notify m9"}));
  EXPECT_EQ(state->lists["12"][0]->id, "m9");
}

TEST_F(RtsServiceTest, AMessageAlreadyHeldUnderItsIdIsReplacedWithoutCountingOrOfferingAgain) {
  state->lists["12"] = {*Message::decode(*JsonValue::parse(messageJson("m1", 0, "reply_admin", "\"12\"")))};
  service.handleSocketText(frame("conversation_reply", messageJson("m1", 0, "reply_admin", "\"12\"")));
  EXPECT_EQ(state->log, (std::vector<std::string>{"replace 12 m1 m1", "update m1"}));

  state->log.clear();
  ::testing::internal::CaptureStdout();
  {
    // The capture is limited to this block, so the single entry expected is the one that
    // handleReplyChanged writes.
    log::ScopedLogCapture log;
    service.handleSocketText(frame("conversation_reply_changed", messageJson("m1", 0, "reply_admin", "\"12\"")));
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].text, "changed");
  }
  // The library's text goes to its log only.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(state->log, (std::vector<std::string>{"replace 12 m1 m1", "update m1"}));

  // A changed message that is new to this device counts, but is still not offered.
  state->log.clear();
  ::testing::internal::CaptureStdout();
  service.handleSocketText(frame("conversation_reply_changed", messageJson("m2", 0, "reply_admin", "\"12\"")));
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(state->log, (std::vector<std::string>{"unread 12", "add 12 m2", "update m2"}));
}

// The log has no add line: an absent conversation is looked up as "0" but not stored under it. The
// unread and update steps still run, and the message is offered since its id was not found.
TEST_F(RtsServiceTest, AMessageWithoutDialogIsStoredNowhere) {
  service.handleSocketText(frame("conversation_reply", messageJson("m1", 0, "reply_admin", "null")));
  // No dialog open and none on the message count as the same dialog.
  EXPECT_EQ(state->log, (std::vector<std::string>{"unread none", "update m1", "admin 17 in none", "notify m1"}));
}

// The cases vary the open dialog, the message's conversation and the sender. A sender that is a
// bare string or an object without a type does not decode as an operator, so it stays unpublished
// even in the open dialog.
TEST_F(RtsServiceTest, TheAuthorBecomesTheCurrentAdminOnlyInTheOpenDialog) {
  const struct {
    std::optional<std::string> open;
    std::string conversation;
    std::string from;
    bool published;
    std::string type = "reply_admin";
  } cases[] = {
      {"12", "\"12\"", R"({"id":"17","type":"admin"})", true},
      {"13", "\"12\"", R"({"id":"17","type":"admin"})", false},
      {std::nullopt, "null", R"({"id":"17","type":"admin"})", true},
      {std::nullopt, "\"12\"", R"({"id":"17","type":"admin"})", false},
      {"12", "\"12\"", R"("17")", false},
      {"12", "\"12\"", R"({"id":"17"})", false},
      // The user's own messages name no operator, whatever their sender decodes as.
      {"12", "\"12\"", R"({"id":"u5","type":"user"})", false, "reply_user"},
      {"12", "\"12\"", R"({"id":"17","type":"admin"})", false, "reply_user"},
      {"12", "\"12\"", R"({"id":"u5","type":"user"})", false, "chat_bot_user"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type + " from " + c.from + " in " + c.conversation);
    // The state is shared by the cases, so the log is cleared for each; the held messages stay,
    // which is why the ids count up from m1 and no case is a replay.
    state->log.clear();
    state->dialogId = c.open;
    // Appended, as GCC 12 misreports an overlap in "x" + text (GCC bug 105329).
    const std::string id = std::string("m").append(std::to_string(++n));
    service.handleSocketText(frame("conversation_reply", messageJson(id, 0, c.type, c.conversation, c.from)));
    const bool published = std::any_of(state->log.begin(), state->log.end(),
                                       [](const std::string& line) { return line.rfind("admin ", 0) == 0; });
    EXPECT_EQ(published, c.published);
  }
}

// Shows the fallbacks: a numeric conversation 12 becomes "0" while a numeric admin id 5 becomes
// "5", and an admin that is plain text is kept as the author with the id "0".
TEST_F(RtsServiceTest, TypingFramesBecomeIndicators) {
  const struct {
    const char* payload;
    const char* id;
    const char* conversation;
    JsonValue from;
  } cases[] = {
      {R"({"conversation":"12","admin":{"id":5,"name":"Ann"}})", "5", "12",
       *JsonValue::parse(R"({"id":5,"name":"Ann"})")},
      {R"({"conversation":12,"admin":{"id":"a7"}})", "a7", "0", *JsonValue::parse(R"({"id":"a7"})")},
      {R"({"conversation":"12","admin":{"id":null}})", "0", "12", *JsonValue::parse(R"({"id":null})")},
      {R"({"conversation":"12","admin":{}})", "0", "12", *JsonValue::parse(R"({})")},
      {R"({"conversation":"12","admin":"bot"})", "0", "12", JsonValue::string("bot")},
      {R"({"conversation":"12","admin":null})", "0", "12", JsonValue::string("0")},
      {R"({})", "0", "0", JsonValue::string("0")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.payload);
    state->typing.clear();
    // The extra parts 5 and 9 in the channel check that it is reduced to its first part before
    // being looked up.
    service.handleSocketText(frame("conversation_typing.5.9", c.payload));
    ASSERT_EQ(state->typing.size(), 1u);
    const auto& indicator = *state->typing[0];
    EXPECT_EQ(indicator.id, c.id);
    EXPECT_EQ(indicator.conversation, c.conversation);
    EXPECT_EQ(indicator.type, "typing_admin");
    EXPECT_EQ(indicator.from, c.from);
    EXPECT_EQ(indicator.direction, "u2a");
    EXPECT_GT(indicator.created, 1700000000);
  }
}

// Recipients are compared exactly, so "SDK" is refused although "sdk" passes. The unread count of
// 3 in the payload is kept while the chat is open and logged as 0 while it is closed.
TEST_F(RtsServiceTest, PopupsGoToTheRecipientsOfTheSdk) {
  const struct {
    const char* recipient;
    bool open;
    std::vector<std::string> log;
  } cases[] = {
      {"sdk", false, {"popup 77", "dialog 77 unread 0"}},
      {"all", false, {"popup 77", "dialog 77 unread 0"}},
      {"sdk_i", false, {"popup 77", "dialog 77 unread 0"}},
      {"sdk_i", true, {"popup 77", "dialog 77 unread 3"}},
      {"web", false, {}},
      {"SDK", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.recipient);
    state->log.clear();
    markRead->requested.clear();
    state->open = c.open;
    service.handleSocketText(frame("conversation", dialogPayload("block_popup_small", c.recipient)));
    EXPECT_EQ(state->log, c.log);
    // An expected empty log also means no mark-read request; otherwise there is exactly one, as
    // the pop-up is handled.
    EXPECT_EQ(markRead->requested.size(), c.log.empty() ? 0u : 1u);
  }
}

TEST_F(RtsServiceTest, APopupMarksItsDialogReadWhenTheAnswerArrives) {
  service.handleSocketText(frame("conversation", dialogPayload("block_popup_small", "sdk")));
  ASSERT_EQ(markRead->requested, std::vector<std::string>{"77"});
  // The request alone marks nothing; the marking waits for the service's answer, which the next
  // step releases.
  EXPECT_TRUE(markRead->marked.empty());
  markRead->answers["77"].onNext(rx::Unit{});
  EXPECT_EQ(markRead->marked, (std::vector<std::string>{"dialog 77", "messages 77"}));
}

// The payload lacks the part_last and the counts that dialogPayload supplies. The log must not
// even hold the pop-up, so the test fails if the handler adds it before decoding the dialog.
TEST_F(RtsServiceTest, APopupWhosePayloadIsNoDialogAddsNothing) {
  service.handleSocketText(
      frame("conversation", R"({"type":"block_popup_small","recipient_type":"sdk","id":"77","body_json":"{}"})"));
  EXPECT_TRUE(state->log.empty());
  EXPECT_TRUE(markRead->requested.empty());
}

TEST_F(RtsServiceTest, APopupChatIsAddedAndAnnounced) {
  std::vector<std::string> announced;
  auto subscription = service.newDialog().subscribe([&](const Dialog& d) { announced.push_back(d.id); });
  // The recipient "web" does not stop a pop-up chat: recipients are compared for block_popup_small
  // alone. The count stays 3 although the chat is closed.
  service.handleSocketText(frame("conversation", dialogPayload("popup_chat", "web", "88")));
  EXPECT_EQ(state->log, std::vector<std::string>{"dialog 88 unread 3"});
  EXPECT_EQ(announced, std::vector<std::string>{"88"});
  subscription.dispose();
}

TEST_F(RtsServiceTest, FramesItCannotUseChangeNothing) {
  // A valid message, so that the frames below built from it fail because of their channel or id
  // and not their payload.
  const std::string reply = messageJson("m1", 0, "reply_admin", "\"12\"");
  const std::string frames[] = {
      frame("conversation_replyX.5", reply),
      frame("", reply),
      frame("..", reply),
      frame("ping", reply),
      frame("conversation_read", reply),
      frame("users_removed", reply),
      frame("conversation", R"("block_popup_small")"),
      frame("conversation", R"([1,2])"),
      frame("conversation", R"({})"),
      frame("conversation", R"({"type":null,"recipient_type":null})"),
      frame("conversation", R"({"type":"other","recipient_type":"sdk"})"),
      frame("conversation_typing", R"("12")"),
      frame("conversation_typing", R"([])"),
      frame("conversation_reply", R"({"id":"m1"})"),
      frame("conversation_reply", R"(null)"),
      R"({"id":"1","channel":"conversation_reply","message":)" + reply + "}",
      R"({"channel":"conversation_reply","message":)" + reply + "}",
      "not json",
      "",
  };
  // All frames go to one dispatcher, and the checks after the loop cover them together; the valid
  // frame at the end shows that it still works after them.
  for (const auto& text : frames) service.handleSocketText(text);
  EXPECT_TRUE(state->log.empty());
  EXPECT_TRUE(state->typing.empty());
  EXPECT_TRUE(markRead->requested.empty());

  service.handleSocketText(frame("conversation_reply.5.9", reply));
  EXPECT_EQ(state->log, (std::vector<std::string>{"unread 12", "add 12 m1", "update m1", "notify m1"}));
}

}  // namespace
}  // namespace wombat
