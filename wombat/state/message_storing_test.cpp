#include "wombat/state/message_storing.h"

#include <gtest/gtest.h>

#include "wombat/platform/runloop/main_queue.h"
#include "wombat/state/state_test_support.h"

namespace wombat {
namespace {

using testsupport::makeDialog;
using testsupport::makeMessage;
using testsupport::messageIds;

class MessageStoringTest : public ::testing::Test {
 protected:
  runloop::ScopedMainQueue scope_;
  testsupport::TemporaryStore store_;
  std::shared_ptr<CurrentStateRepository> currentState_ =
      std::make_shared<CurrentStateRepository>(storage::UserDefaults::standard());
  std::shared_ptr<DialogRepository> dialogs_ =
      std::make_shared<DialogRepository>(currentState_, std::make_shared<PopupRepository>());
  std::shared_ptr<MessagesManager> messages_ = std::make_shared<MessagesManager>();
  RepositoryMessageStore repositories_{dialogs_, messages_};

  int unread(const std::string& id) {
    for (const Dialog& d : dialogs_->dialogs().value()) {
      if (d.id == id) return d.userUnreadCount;
    }
    return -1;
  }
  std::vector<std::string> listOf(const std::string& id) {
    return messageIds(messages_->repository(id)->messages().value());
  }
};

TEST_F(MessageStoringTest, AppendsReplacesAndCountsOnlyNewOperatorMessages) {
  dialogs_->appendNew({makeDialog("7")});
  // An operator message new to the device: appended and counted.
  storeMessage(makeMessage("1", "7"), nullptr, repositories_);
  EXPECT_EQ(listOf("7"), std::vector<std::string>{"1"});
  EXPECT_EQ(unread("7"), 1);
  EXPECT_EQ(dialogs_->dialogs().value().back().partLast->id, "1");

  // The user's local copy, then the server's echo matched by random id: replaced, never counted.
  auto local = makeMessage("1700000000", "7", 1700000000, "reply_user");
  storeMessage(local, nullptr, repositories_);
  auto echo = makeMessage("900", "7", 1700000000, "reply_user");
  EXPECT_EQ(storeMessage(echo, local, repositories_), echo);
  EXPECT_EQ(listOf("7"), (std::vector<std::string>{"1", "900"}));
  EXPECT_EQ(unread("7"), 1);

  // A change of a message already there (found by its id) replaces it without counting it again.
  storeMessage(makeMessage("1", "7"), messages_->repository("7")->messages().value()[0], repositories_);
  EXPECT_EQ(listOf("7"), (std::vector<std::string>{"900", "1"}));
  EXPECT_EQ(unread("7"), 1);

  // Without a conversation nothing is listed anywhere.
  storeMessage(makeMessage("2"), nullptr, repositories_);
  EXPECT_TRUE(listOf("0").empty());
}

TEST_F(MessageStoringTest, PairsAMessageWithTheListOfItsDialogOrOfDialogZero) {
  messages_->repository("7")->add(makeMessage("a", "7"));
  messages_->repository("0")->add(makeMessage("z", "0"));
  std::vector<std::vector<std::string>> seen;
  pairWithDialogMessages(makeMessage("b", "7"), messages_)
      .subscribe([&](const MessageWithDialogList& pair) { seen.push_back(messageIds(pair.second)); })
      .detach();
  pairWithDialogMessages(makeMessage("c"), messages_)
      .subscribe([&](const MessageWithDialogList& pair) { seen.push_back(messageIds(pair.second)); })
      .detach();
  EXPECT_EQ(seen, (std::vector<std::vector<std::string>>{{"a"}, {"z"}}));
}

TEST_F(MessageStoringTest, MessengerAvatarUrlFollowsTheSettings) {
  auto messenger = std::make_shared<MessengerRepository>();
  std::vector<std::string> urls;
  auto subscription =
      messengerAvatarUrl(messenger, nullptr).subscribe([&](const std::string& url) { urls.push_back(url); });
  Messenger settings;
  settings.avatar = "https://cdn.example.com/a.png";
  messenger->update(settings);
  settings.avatar = "";
  messenger->update(settings);
  EXPECT_EQ(urls, (std::vector<std::string>{"", "https://cdn.example.com/a.png", ""}));
  subscription.dispose();
}

TEST(TypingIndicatorTest, IsABlankTypingMessageOfTheOperator) {
  auto indicator = typingIndicator("42", "7", JsonValue::string("0"));
  EXPECT_EQ(indicator->id, "42");
  EXPECT_EQ(indicator->type, "typing_admin");
  EXPECT_EQ(indicator->conversation, "7");
  EXPECT_EQ(indicator->body, "");
  EXPECT_EQ(indicator->randomId, 0);
  EXPECT_EQ(indicator->from.asStringValue(), "0");
  EXPECT_GT(indicator->created, 1'600'000'000);
}

}  // namespace
}  // namespace wombat
