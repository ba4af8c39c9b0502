/*
 * Pins the JSON behaviour of attachments and of the message display form. Attachment cases start
 * from one valid text, change a single member, and check either the decoded values or the key
 * named in the error. Entity cases start from the shared admin message decoded as a Message, copy
 * its fields into an entity, and then encode it, turn it back into a Message, or search for it in
 * a list. The expected texts are compared whole, so member order and slash escaping are part of
 * what is fixed here.
 */
#include "wombat/model/message_entity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "wombat/model/message.h"
#include "wombat/model/record_fixtures_test.h"
#include "wombat/platform/json/json_coding.h"

namespace wombat {
namespace {

// The id is a number and there is no status, so decoding this text unchanged already exercises the
// number-to-text conversion and the empty default.
constexpr std::string_view kAttachment =
    R"({"id":981,"created":1700000001,"type":"file","filename":"invoice.pdf","mime_type":"application/pdf",)"
    R"("url":"https://files.example.com/f/981","size":20480})";

// Each row replaces or removes one member of the valid attachment. Status is lenient, so 5 and
// null both read as empty text, while the other members are strict: a size of "20480" in quotes
// fails.
TEST(AttachmentEntityDecode, Table) {
  struct Case {
    const char* key;
    std::optional<std::string_view> replacement;
    bool ok;
    const char* id = "981";
    const char* status = "";
  };
  const Case cases[] = {
      {"id", "981", true},           {"id", R"("f-981")", true, "f-981"},
      {"id", "true", false},         {"id", "9.5", false},
      {"id", std::nullopt, false},   {"status", R"("loaded")", true, "981", "loaded"},
      {"status", "5", true},         {"status", "null", true},
      {"size", std::nullopt, false}, {"size", R"("20480")", false},
      {"created", "null", false},    {"type", std::nullopt, false},
      {"filename", "1", false},      {"mime_type", std::nullopt, false},
      {"url", "{}", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " = " + std::string(c.replacement.value_or("<removed>")));
    auto decoded = AttachmentEntity::decode(fixtures::withMember(kAttachment, c.key, c.replacement));
    ASSERT_EQ(decoded.ok(), c.ok);
    if (c.ok) {
      EXPECT_EQ(decoded->id, c.id);
      EXPECT_EQ(decoded->status, c.status);
    } else {
      // The error path is the bare key because the attachment itself is the root being decoded.
      EXPECT_EQ(decoded.error().path, c.key);
    }
  }
}

// The numeric id 981 comes out as "981", and the absent status comes out as an empty string, not
// null. Decoding that text again gives an equal struct, since equality compares the fields and
// both forms lead to the same ones.
TEST(AttachmentEntityEncode, IdIsAlwaysAStringAndRoundTrips) {
  auto a = decodeJsonText<AttachmentEntity>(kAttachment);
  ASSERT_TRUE(a.ok());
  const std::string text = *a->encode().asString();
  EXPECT_EQ(text,
            R"({"id":"981","created":1700000001,"type":"file","filename":"invoice.pdf","mime_type":"application\/pdf",)"
            R"("url":"https:\/\/files.example.com\/f\/981","size":20480,"status":""})");
  auto again = decodeJsonText<AttachmentEntity>(text);
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(*again, *a);
}

// Every result is dereferenced unchecked, so the fixture must decode and must carry an attachments
// array whose elements all read as attachments.
std::shared_ptr<MessageEntity> entityFromFixture(std::string status) {
  auto message = *decodeJsonText<std::shared_ptr<Message>>(fixtures::kAdminMessage);
  auto attachments = decodeValue<std::vector<AttachmentEntity>>(*message->attachments);
  return std::make_shared<MessageEntity>(
      std::move(status), message->id, message->randomId, message->body, message->type, message->created,
      message->direction, message->read, message->sentVia, message->replyType, message->from, message->conversation,
      message->bodyJson, message->metaData, *attachments, message->edited, message->removed);
}

TEST(MessageEntityEncode, WritesSeventeenMembersWithNulls) {
  MessageEntity e("loading", "1700000200", 1700000200, "hi", "reply_user", 1700000200, "u2a", false, "sdk_ios", "text",
                  JsonValue(), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
  EXPECT_EQ(e.encode().asString(),
            R"({"id":"1700000200","random_id":1700000200,"body":"hi","type":"reply_user","created":1700000200,)"
            R"("direction":"u2a","read":false,"sent_via":"sdk_ios","reply_type":"text","from":null,)"
            R"("conversation":null,"body_json":null,"meta_data":null,"attachments":null,"status":"loading",)"
            R"("edited":null,"removed":null})");
}

TEST(MessageEntityToMessage, GoesThroughTheJsonForm) {
  auto e = entityFromFixture("loading");
  e->edited = 1700000300;
  auto m = e->toMessage();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->id, "4711");
  EXPECT_EQ(m->edited, 1700000300);
  EXPECT_EQ(m->expirationTime, std::nullopt);
  EXPECT_EQ(m->actions, std::nullopt);
  ASSERT_TRUE(m->attachments && m->attachments->isArray());
  // The fixture's attachment gains a status member here because the entity writes its typed
  // attachments in full.
  EXPECT_EQ(m->attachments->getItemFromArray(0)->getString("status"), "");
  EXPECT_EQ(m->attachments->getItemFromArray(0)->getString("id"), "981");
  // The entity's own status has no counterpart in Message, so it is lost on the way.
  EXPECT_EQ(m->encode().asString()->find("loading"), std::string::npos);

  // Conversion decodes the JSON form again, so the article rule replaces the body with the name
  // from bodyJson.
  e->type = "article";
  e->bodyJson = JsonValue::object({{"name", JsonValue::string("Delivery times")}});
  EXPECT_EQ(e->toMessage()->body, "Delivery times");

  // JSON has no NaN, so encoding fails and the conversion yields null.
  e->metaData = JsonValue::double_(std::nan(""));
  EXPECT_EQ(e->toMessage(), nullptr);
}

// The probe matches byRandom through random id 7 and the type, and byId through id "2". Whichever
// stands first is returned, so neither rule outranks the other.
TEST(MessageEntityFind, ListOrderDecides) {
  auto byRandom = entityFromFixture("");
  byRandom->id = "1";
  byRandom->randomId = 7;
  byRandom->type = "reply_user";
  auto byId = entityFromFixture("");
  byId->id = "2";
  MessageEntity probe = *byId;
  probe.randomId = 7;
  probe.type = "reply_user";
  EXPECT_EQ(find({byRandom, byId}, probe), byRandom);
  EXPECT_EQ(find({byId, byRandom}, probe), byId);
  // Id "3" equals neither "1" nor "2", and random id 0 does not equal the 7 of byRandom, so
  // nothing is left to match.
  probe.id = "3";
  probe.randomId = 0;
  EXPECT_EQ(find({byRandom, byId}, probe), nullptr);
}

}  // namespace
}  // namespace wombat
