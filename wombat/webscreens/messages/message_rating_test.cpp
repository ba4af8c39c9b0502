/*
 * Checks the exact text made for a rating, then that the same text reaches the message through the
 * test service, and only once the returned stream is run.
 */
#include "wombat/webscreens/messages/message_rating.h"

#include <gtest/gtest.h>

#include "wombat/api/api_test_support.h"

namespace wombat {
namespace {

TEST(MessageRatingTest, MetaDataText) {
  EXPECT_EQ(ratingMetaData(5, std::nullopt), R"({"vote":5})");
  // A present but empty comment is still written; only nullopt drops the member.
  EXPECT_EQ(ratingMetaData(1, std::string()), R"({"vote":1,"comment":""})");
  // The raw string shows the escaped form: the real quotes and line feed leave as \" and \n.
  EXPECT_EQ(ratingMetaData(-2, std::string("say \"hi\"\nbye")), R"({"vote":-2,"comment":"say \"hi\"\nbye"})");
}

class MessageRatingServiceTest : public wombat::testsupport::ApiTest {};

TEST_F(MessageRatingServiceTest, SendsTheVoteAsTheMessagesMetaDataOnSubscription) {
  const auto user = service.world().addUser();
  const auto dialogId = service.world().addDialog(user.id, "rate us", true);
  const auto messageId = service.world().dialog(dialogId)->messages.at(0).id;
  auto messages = std::make_shared<MessageService>(
      std::make_shared<NetworkSettings>(NetworkSettings::ConnectionType::sdk, user.token, "7", user.id));

  auto stream = sendRating(messageId, 4, std::string("fine"), *messages);
  // Building the stream sends nothing; run subscribes, and the request follows from that.
  EXPECT_EQ(service.requestCount(), 0u);
  auto events = run(stream);
  ASSERT_EQ(events.values.size(), 1u);
  EXPECT_TRUE(events.values[0].succeed());
  const auto sent = service.requests("POST", "conversationparts/*/meta_data");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(service.world().dialog(dialogId)->messages.at(0).metaDataText, R"({"vote":4,"comment":"fine"})");
}

}  // namespace
}  // namespace wombat
