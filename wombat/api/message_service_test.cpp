/*
 * Runs message requests against the local test service and checks method, route, parameters and
 * decoded data. The constructor creates a user with one dialog, so the calls have records to act
 * on. Tests play a stream with `run` and then read the recorded request through last(), which must
 * happen before the next call replaces it.
 */
#include "wombat/api/message_service.h"

#include "wombat/api/api_test_support.h"

namespace wombat {
namespace {

using local_service::RecordedRequest;
using Names = std::vector<std::string>;

class MessageServiceTest : public testsupport::ApiTest {
 protected:
  // The order matters: the dialog needs the user's id, and the settings need the token the service
  // gave that user.
  MessageServiceTest() {
    user = service.world().addUser();
    dialogId = service.world().addDialog(user.id, "hello");
    messages = std::make_shared<MessageService>(
        std::make_shared<NetworkSettings>(NetworkSettings::ConnectionType::sdk, user.token, "7", user.id));
  }
  // Gives an empty request when none was recorded, so the checks fail instead of reading an empty
  // optional.
  RecordedRequest last() { return service.lastRequest().value_or(RecordedRequest{}); }

  local_service::WorldUser user;
  std::string dialogId;
  std::shared_ptr<MessageService> messages;
};

TEST_F(MessageServiceTest, PagesCarryPagingOnlyWithAPosition) {
  auto newest = run(MessageService::getMessagesRequest(dialogId, std::nullopt, messages));
  ASSERT_EQ(newest.values.size(), 1u);
  ASSERT_TRUE(newest.values[0].succeed());
  EXPECT_FALSE(newest.values[0].successValue()->data.empty());
  auto request = last();
  EXPECT_EQ(request.method, "GET");
  EXPECT_EQ(request.routePath, "conversations/" + dialogId + "/parts");
  EXPECT_EQ(request.queryNames(), (Names{"auth_token", "id_as_string"}));

  // The space in the position exercises the encoding: "17 00" must arrive as 17%2000.
  run(messages->getMessages(dialogId, std::string("17 00")));
  request = last();
  EXPECT_EQ(request.queryNames(),
            (Names{"after", "auth_token", "id_as_string", "paginate_direction", "paginate_include"}));
  // The trailing & shows that the value ends there and that another parameter follows.
  EXPECT_NE(request.rawQuery.find("after=17%2000&"), std::string::npos) << request.rawQuery;
  EXPECT_EQ(request.queryValue("paginate_include"), "false");
  EXPECT_EQ(request.queryValue("paginate_direction"), "before");
}

TEST_F(MessageServiceTest, MetaDataDeleteAndEditUseTheirMethodsAndForms) {
  auto page = run(messages->getMessages(dialogId, std::nullopt));
  // The later calls need the id of an existing message; at() throws if no page or no message came
  // back.
  const std::string messageId = page.values.at(0).successValue()->data.at(0)->id;

  run(messages->updateMessage(messageId, ""));
  auto request = last();
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.routePath, "conversationparts/" + messageId + "/meta_data");
  EXPECT_EQ(request.queryNames(), (Names{"auth_token", "id_as_string"}));
  EXPECT_EQ(request.formNames(), Names{"meta_data"});
  // An empty meta text is still sent as a field, not left out.
  EXPECT_EQ(request.formValue("meta_data"), "");

  auto edited = run(messages->editMessage(messageId, "new text"));
  EXPECT_EQ(edited.values.size(), 1u);
  request = last();
  EXPECT_EQ(request.method, "PUT");
  EXPECT_EQ(request.routePath, "conversationparts/" + messageId);
  EXPECT_EQ(request.formNames(), (Names{"app", "body"}));
  EXPECT_EQ(request.formValue("app"), "7");
  EXPECT_EQ(request.formValue("body"), "new text");

  auto deleted = run(messages->deleteMessage(messageId));
  EXPECT_EQ(deleted.values.size(), 1u);
  request = last();
  EXPECT_EQ(request.method, "DELETE");
  EXPECT_EQ(request.routePath, "conversationparts/" + messageId);
  // For a delete, app moves to the query and the form stays empty.
  EXPECT_EQ(request.queryNames(), (Names{"app", "auth_token", "id_as_string"}));
  EXPECT_EQ(request.queryValue("app"), "7");
  EXPECT_TRUE(request.form.empty());
}

TEST_F(MessageServiceTest, AHistoryPageKeepsEveryMessageWhenOneHoldsHalfAnEmoji) {
  // The service's page as JavaScript wrote it: the middle message ends in a lone escaped surrogate.
  const auto part = [](const std::string& id, const std::string& bodyJson) {
    // `bodyJson` is inserted as raw JSON, so it must bring its own quotes.
    return R"({"id":")" + id + R"(","random_id":0,"body":)" + bodyJson +
           R"(,"type":"reply_admin","created":1,"direction":"a2u","sent_via":"web","reply_type":"text",)"
           R"("from":{"id":"42","type":"admin"},"conversation":"d1"})";
  };
  const std::string page = R"({"meta":{"status":200},"data":[)" + part("p1", R"("first")") + "," +
                           part("p2", R"("cut \ud83d")") + "," + part("p3", R"("third")") + "]}";
  service.setRoute("GET", "conversations/*/parts",
                   [page](const RecordedRequest&) { return local_service::Response::json(200, page); });
  auto answer = run(messages->getMessages(dialogId, std::nullopt));
  ASSERT_EQ(answer.values.size(), 1u);
  ASSERT_TRUE(answer.values[0].succeed());
  const auto& data = answer.values[0].successValue()->data;
  ASSERT_EQ(data.size(), 3u);
  EXPECT_EQ(data[0]->body, "first");
  // The lone surrogate has no UTF-8 form and becomes U+FFFD, the bytes EF BF BD; the messages
  // around it are untouched.
  EXPECT_EQ(data[1]->body, "cut \xEF\xBF\xBD");
  EXPECT_EQ(data[2]->body, "third");
}

}  // namespace
}  // namespace wombat
