/*
 * Checks the conversion of messages into page entities at three points: the copied fields with
 * their two statuses, attachments that cannot be read as a complete list, and the stream over
 * several messages. The cases share the JSON records and the `sample` message below, and vary the
 * attachments. No service or run loop is involved.
 */
#include "wombat/webscreens/messages/message_entity_conversion.h"

#include <gtest/gtest.h>

namespace wombat {
namespace {

// A literal that does not parse fails the test with its text but does not stop it: the caller goes
// on with a default `JsonValue`.
JsonValue parsed(std::string_view text) {
  auto value = JsonValue::parse(text);
  EXPECT_TRUE(value.ok()) << text;
  return value.valueOr(JsonValue());
}

// Carries a numeric id and a status of its own, so the tests can see the id become the text "981"
// and "loaded" give way to the caller's status.
constexpr std::string_view kPdf =
    R"({"id":981,"created":1,"type":"file","filename":"a.pdf","mime_type":"application/pdf","url":"https://f/a.pdf","size":2,"status":"loaded"})";
constexpr std::string_view kPng =
    R"({"id":"p","created":1,"type":"file","filename":"b.png","mime_type":"image/png","url":"https://f/b.png","size":3})";
// Lacks `filename`, which is enough to make the record incomplete.
constexpr std::string_view kNoName =
    R"({"id":"q","created":1,"type":"file","mime_type":"image/png","url":"https://f/c.png","size":3})";

// The time-like numbers all differ, so two fields swapped in the conversion would show: random id
// 1700000000, created 1700000001, edited 1700000002.
Message sample(std::optional<JsonValue> attachments) {
  Message m("15", 1700000000, "hi <b>there</b>", "reply_user", 1700000001, "u2a", true, "sdk_ios", "text",
            parsed(R"({"id":"u1","type":"user"})"), "7", parsed(R"({"k":1})"), parsed(R"({"vote":5})"),
            std::move(attachments), 1700009999, 1700000002, std::nullopt);
  m.actions = std::vector<std::shared_ptr<ActionMessage>>{};
  return m;
}

TEST(MessageEntityConversionTest, CopiesTheFieldsAndSetsBothStatuses) {
  const Message message = sample(parsed("[" + std::string(kPdf) + "," + std::string(kPng) + "]"));
  auto entity = makeEntity(message, "downloading", "loading");
  EXPECT_EQ(entity->status, "loading");
  EXPECT_EQ(entity->id, "15");
  EXPECT_EQ(entity->randomId, 1700000000);
  EXPECT_EQ(entity->body, "hi <b>there</b>");
  EXPECT_EQ(entity->type, "reply_user");
  EXPECT_EQ(entity->created, 1700000001);
  EXPECT_EQ(entity->direction, "u2a");
  EXPECT_TRUE(entity->read);
  EXPECT_EQ(entity->sentVia, "sdk_ios");
  EXPECT_EQ(entity->replyType, "text");
  EXPECT_EQ(entity->from.asString(), message.from.asString());
  EXPECT_EQ(entity->conversation, "7");
  EXPECT_EQ(entity->bodyJson->asString(), R"({"k":1})");
  EXPECT_EQ(entity->metaData->asString(), R"({"vote":5})");
  EXPECT_EQ(entity->edited, 1700000002);
  EXPECT_EQ(entity->removed, std::nullopt);
  ASSERT_TRUE(entity->attachments);
  ASSERT_EQ(entity->attachments->size(), 2u);
  EXPECT_EQ((*entity->attachments)[0].filename, "a.pdf");
  EXPECT_EQ((*entity->attachments)[0].id, "981");
  EXPECT_EQ((*entity->attachments)[1].filename, "b.png");
  for (const auto& attachment : *entity->attachments) EXPECT_EQ(attachment.status, "downloading");
  EXPECT_EQ(message.attachments->asString()->find("downloading"), std::string::npos);  // the message is untouched
}

TEST(MessageEntityConversionTest, AttachmentsThatAreNoCompleteListGiveNone) {
  // The last row puts a complete record before the bad one: an implementation that kept what it
  // had decoded so far would return one attachment and fail here.
  const std::pair<const char*, std::optional<JsonValue>> cases[] = {
      {"absent", std::nullopt},
      {"empty value", JsonValue()},
      {"null", parsed("null")},
      {"object", parsed(kPng)},
      {"one element without a file name", parsed("[" + std::string(kPng) + "," + std::string(kNoName) + "]")},
  };
  for (const auto& [name, attachments] : cases) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(makeEntity(sample(attachments), "", "")->attachments);
  }
  // An empty array is a complete list of nothing, so the attachments are present and empty, unlike
  // in the rows above.
  auto empty = makeEntity(sample(parsed("[]")), "", "");
  ASSERT_TRUE(empty->attachments);
  EXPECT_TRUE(empty->attachments->empty());
}

TEST(MessageEntityConversionTest, MakeEntitiesKeepsTheOrderWithEmptyStatusesOnSubscription) {
  auto first = std::make_shared<Message>(sample(std::nullopt));
  auto second = std::make_shared<Message>(sample(parsed("[" + std::string(kPdf) + "]")));
  second->id = "16";
  auto stream = makeEntities({first, second});
  first->id = "14";  // read when subscribed, not when built
  std::vector<std::vector<std::shared_ptr<MessageEntity>>> lists;
  bool completed = false;
  // The value and the completion arrive within `subscribe`, so the checks can follow at once
  // without waiting.
  stream
      .subscribe([&](const std::vector<std::shared_ptr<MessageEntity>>& list) { lists.push_back(list); }, {},
                 [&] { completed = true; })
      .detach();
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_TRUE(completed);
  ASSERT_EQ(lists[0].size(), 2u);
  EXPECT_EQ(lists[0][0]->id, "14");
  EXPECT_EQ(lists[0][1]->id, "16");
  EXPECT_EQ(lists[0][1]->status, "");
  // `kPdf` says "loaded"; the empty status replaces it too.
  EXPECT_EQ((*lists[0][1]->attachments)[0].status, "");
}

}  // namespace
}  // namespace wombat
