#include "wombat/webscreens/chat/message_list_web_view_presenter.h"

#include <algorithm>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "wombat/state/current_state_repository.h"
#include "wombat/webscreens/chat/chat_page_test_support.h"

namespace wombat {
namespace {

using chattest::entity;
using ::testing::ElementsAre;

using Messages = std::vector<std::shared_ptr<MessageEntity>>;

struct ChatPageMessagesTest : ::testing::Test, chattest::ChatPageFixture {
  std::vector<std::string> displayedIds() const {
    std::vector<std::string> ids;
    for (const auto& message : presenter->displayedMessages) ids.push_back(message->id);
    return ids;
  }
};

TEST_F(ChatPageMessagesTest, FirstListIsAddedInOneCallAndAnEqualListSendsNothing) {
  presenter->update({entity("1"), entity("2")});
  auto calls = takePageCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].rfind("addMessages [", 0), 0u) << calls[0];
  EXPECT_NE(calls[0].find("\"id\":\"1\""), std::string::npos);
  EXPECT_NE(calls[0].find("\"id\":\"2\""), std::string::npos);

  // Equal lists (fresh objects), one whose only change is the read flag, and an empty list.
  presenter->update({entity("1"), entity("2")});
  auto read = entity("2");
  read->read = true;
  presenter->update({entity("1"), read});
  presenter->update({});
  EXPECT_TRUE(pageCalls().empty()) << pageCalls().front();
  EXPECT_THAT(displayedIds(), ElementsAre("1", "2"));
}

TEST_F(ChatPageMessagesTest, LocalCopyIsReplacedByTheServerEcho) {
  presenter->update({entity("41", 41, "hi", "reply_user", "loading")});
  takePageCalls();

  // Only the status changed: the id still equals the random id, so the page keeps "loading".
  presenter->update({entity("41", 41, "hi", "reply_user", "warning")});
  EXPECT_THAT(takePageCalls(), ElementsAre(R"(updateMessage 41 [{"id":"41"},{"status":"loading"},{"read":false},{"body":"hi"}])"));

  auto echo = entity("9001", 41, "hi", "reply_user");
  echo->edited = 1700000000;
  presenter->update({echo});
  EXPECT_THAT(takePageCalls(), ElementsAre(R"(updateMessage 41 [{"id":"9001"},{"status":""},{"read":false},{"body":"hi"},{"edited":1700000000}])"));
  ASSERT_EQ(presenter->displayedMessages.size(), 1u);
  EXPECT_EQ(presenter->displayedMessages[0], echo);
}

TEST_F(ChatPageMessagesTest, DeletionsThenUpdatesThenOneBatchOfAdditions) {
  presenter->update({entity("1"), entity("2", 0, "old"), entity("3")});
  takePageCalls();
  presenter->update({entity("2", 0, "new"), entity("4"), entity("5")});
  auto calls = takePageCalls();
  // "1" and "3" keep their place: a displayed random id 0 stays while a new message has 0 too.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0], R"(updateMessage 2 [{"id":"2"},{"status":""},{"read":false},{"body":"new"}])");
  EXPECT_EQ(calls[1].rfind("addMessages", 0), 0u);

  // An updated message moves to the end of the displayed list.
  presenter->update({entity("7", 70)});
  EXPECT_THAT(takePageCalls(), ElementsAre("deleteMessage 1", "deleteMessage 3", "deleteMessage 2", "deleteMessage 4",
                                           "deleteMessage 5", ::testing::StartsWith("addMessages")));
  EXPECT_THAT(displayedIds(), ElementsAre("7"));
}

TEST_F(ChatPageMessagesTest, VotesAndAutoRepliesGetTheMembersThePageReads) {
  auto vote = entity("1", 0, "", "vote");
  auto keptVote = entity("2", 0, "", "vote");
  keptVote->metaData = JsonValue::object({{"vote", JsonValue::string("4")}, {"comment", JsonValue::array({})}});
  auto textMeta = entity("3", 0, "", "vote");
  textMeta->metaData = JsonValue::string("as is");
  auto autoReply = entity("4", 0, "", "auto_reply");
  auto local = entity("55", 55, "", "reply_user");
  presenter->update({vote, keptVote, textMeta, autoReply, local});

  EXPECT_EQ(vote->metaData->asString(), R"({"comment":"","vote":0,"loading":false,"replied":false})");
  EXPECT_EQ(keptVote->metaData->asString(), R"({"vote":"4","comment":"","loading":false,"replied":false})");
  EXPECT_EQ(textMeta->metaData->asString(), R"("as is")");
  EXPECT_EQ(autoReply->metaData->asString(), R"({"loading":false,"replied":false})");
  EXPECT_EQ(local->status, "loading");
  EXPECT_NE(pageCalls().at(0).find(R"("meta_data":{"comment":"","vote":0)"), std::string::npos) << pageCalls().at(0);
}

TEST_F(ChatPageMessagesTest, MessageStatusesReachThePage) {
  CurrentStateRepository::shared().publishMessageStatus({"12", "warning"});
  EXPECT_THAT(takePageCalls(), ElementsAre(R"(updateMessage 12 [{"status":"warning"}])"));
}

TEST_F(ChatPageMessagesTest, TypingIndicatorLeavesBeforeTheOperatorsMessageAndAfterTenSeconds) {
  auto operatorSeven = JsonValue::object({{"id", JsonValue::int_(7)}, {"type", JsonValue::string("admin")}});
  presenter->showTyping(entity("7", 0, "", "typing_admin", "", operatorSeven));
  EXPECT_THAT(takePageCalls(), ElementsAre(::testing::HasSubstr(R"("id":"7")")));
  EXPECT_THAT(presenter->typingList(), ElementsAre("7"));

  ui.advance(3);
  presenter->update({entity("100", 0, "hello", "reply_admin", "", operatorSeven)});
  auto calls = takePageCalls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0], "deleteMessage 7");
  EXPECT_NE(calls[1].find(R"("id":"100")"), std::string::npos);
  EXPECT_THAT(displayedIds(), ElementsAre("100"));

  ui.advance(7.1);
  EXPECT_THAT(takePageCalls(), ElementsAre("deleteMessage 7"));
  EXPECT_TRUE(presenter->typingList().empty());
}

TEST_F(ChatPageMessagesTest, ASecondTypingEventRestartsTheTimer) {
  presenter->showTyping(entity("7", 0, "", "typing_admin"));
  ui.advance(6);
  presenter->showTyping(entity("7", 0, "", "typing_admin"));
  takePageCalls();
  ui.advance(6);
  EXPECT_TRUE(pageCalls().empty());
  EXPECT_THAT(presenter->typingList(), ElementsAre("7"));
  ui.advance(4.1);
  EXPECT_THAT(takePageCalls(), ElementsAre("deleteMessage 7"));
  EXPECT_TRUE(presenter->typingList().empty());
}

TEST_F(ChatPageMessagesTest, TypingIndicatorsOfTheOpenDialogOnly) {
  CurrentStateRepository::shared().saveOpenDialogId("10");
  auto typing = [](std::string conversation) {
    auto message = std::make_shared<Message>();
    message->id = "7";
    message->type = "typing_admin";
    message->conversation = std::move(conversation);
    message->from = JsonValue::object({});
    return message;
  };
  CurrentStateRepository::shared().showTypingIndicator(typing("11"));
  EXPECT_TRUE(pageCalls().empty());
  CurrentStateRepository::shared().showTypingIndicator(typing("10"));
  EXPECT_THAT(takePageCalls(), ElementsAre(::testing::HasSubstr(R"("type":"typing_admin")")));
  EXPECT_THAT(presenter->typingList(), ElementsAre("7"));
  CurrentStateRepository::shared().saveOpenDialogId(std::nullopt);
}

TEST_F(ChatPageMessagesTest, OlderPagesLoadOneAtATime) {
  CurrentStateRepository::shared().setPaginatePosition(std::nullopt);
  command("zeverovezadu://onScrollTop");
  ui.advance(0.2);
  EXPECT_TRUE(pageCalls().empty());
  EXPECT_FALSE(presenter->webViewIsLoadContent());

  // Without network settings the load fails at once; the flag is free again for the next one.
  CurrentStateRepository::shared().saveOpenDialogId("10");
  CurrentStateRepository::shared().setPaginatePosition("500");
  command("zeverovezadu://onScrollTop");
  ui.advance(0.15);
  command("zeverovezadu://onScrollTop");
  ui.advance(0.2);
  EXPECT_EQ(engine().scripts().back(), "window.webView.showBackContentLoader()");
  EXPECT_EQ(std::count(engine().scripts().begin(), engine().scripts().end(), "window.webView.showBackContentLoader()"), 1);
  EXPECT_FALSE(presenter->webViewIsLoadContent());
  CurrentStateRepository::shared().saveOpenDialogId(std::nullopt);
  CurrentStateRepository::shared().setPaginatePosition(std::nullopt);
}

TEST_F(ChatPageMessagesTest, WithoutAViewTheStateStillChanges) {
  auto detached = MessageListWebViewPresenter::make();
  detached->update({entity("1")});
  detached->showTyping(entity("7", 0, "", "typing_admin"));
  EXPECT_EQ(detached->displayedMessages.size(), 1u);
  EXPECT_THAT(detached->typingList(), ElementsAre("7"));
  EXPECT_TRUE(pageCalls().empty());
}

}  // namespace
}  // namespace wombat
