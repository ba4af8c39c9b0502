/*
 * Checks that decoding a record directly from JSON text and decoding it from an already parsed
 * JsonValue give the same outcome, on failure as well as success. expectSameOutcome runs both
 * paths on one text; other tests pin down duplicate keys, large objects, number kinds and a parse
 * started in the middle of a decode.
 */
#include "wombat/model/json_node.h"

#include <gtest/gtest.h>

#include "wombat/model/dialog.h"
#include "wombat/model/json_coding.h"
#include "wombat/model/message.h"
#include "wombat/model/record_fixtures_test.h"

namespace wombat {
namespace {

// Reading straight from parsed text and reading from the parsed JsonValue must agree.
template <class T>
void expectSameOutcome(std::string_view text) {
  auto direct = decodeJsonText<T>(text);
  auto parsed = JsonValue::parse(text);
  // A failed assert returns from this helper only, so the calling test goes on to its next text.
  ASSERT_TRUE(parsed.ok()) << text;
  auto viaValue = decodeValue<T>(*parsed);
  ASSERT_EQ(direct.ok(), viaValue.ok()) << text;
  if (!direct.ok()) {
    // Equal errors mean that both paths stop at the same member for the same reason.
    EXPECT_EQ(direct.error(), viaValue.error()) << text;
  }
}

TEST(JsonNode, TextAndValueReadTheSame) {
  const std::string_view texts[] = {
      fixtures::kAdminMessage,
      R"({"id":1,"body":"b","type":"t","created":1.0,"direction":"d","sent_via":"s","reply_type":"r","from":null})",
      R"({"id":1,"body":"b","type":"t","created":1.5,"direction":"d","sent_via":"s","reply_type":"r","from":null})",
      R"({"body":"a","body":5,"type":"t","created":1,"direction":"d","sent_via":"s","reply_type":"r","from":{}})",
      R"({"body":5,"body":"a","type":"t","created":1,"direction":"d","sent_via":"s","reply_type":"r","from":{}})",
      R"({"id":9223372036854775808,"body":"b","type":"t","created":-9223372036854775808,"direction":"d",)"
      R"("sent_via":"s","reply_type":"r","from":[1,2.5,"x",null,{"a":{}}]})",
      R"([1,2])",
      R"(null)",
  };
  for (auto text : texts) {
    expectSameOutcome<std::shared_ptr<Message>>(text);
    // JsonValue accepts whatever parses, so this exercises the success path even for texts that
    // Message rejects, such as null.
    expectSameOutcome<JsonValue>(text);
  }
  expectSameOutcome<Dialog>(fixtures::kDialog);
}

TEST(JsonNode, DuplicateKeysKeepTheLastValue) {
  // The first body, 5, is not text, so decoding succeeds only if the later value has replaced it.
  auto m = decodeJsonText<std::shared_ptr<Message>>(
      R"({"body":5,"body":"later","type":"t","created":1,"direction":"d","sent_via":"s","reply_type":"r","from":{}})");
  ASSERT_TRUE(m.ok());
  EXPECT_EQ((*m)->body, "later");
}

TEST(JsonNode, LargeObjectsAreReadByIndex) {
  std::string text = R"({"body":"b","type":"t","created":1,"direction":"d","sent_via":"s","reply_type":"r",)";
  // Each filler member ends in a comma so that the closing piece can follow directly. That piece
  // repeats k17 and puts from behind all 5000 fillers.
  for (int i = 0; i < 5000; ++i) text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  text += R"("k17":"again","from":{"name":"n"}})";
  auto m = decodeJsonText<std::shared_ptr<Message>>(text);
  ASSERT_TRUE(m.ok());
  EXPECT_EQ((*m)->from.getString("name"), "n");
  expectSameOutcome<std::shared_ptr<Message>>(text);
}

// A record whose decoding parses another text (as a frame with JSON inside a string would).
struct Wrapper {
  JsonValue inner;
  std::string after;
  static Decoded<Wrapper> decode(const JsonNode& node) {
    Wrapper w;
    ObjectReader r(node);
    std::string text;
    r.required("text", text);
    // Without this check a missing text would go on to be parsed as an empty string.
    if (r.ok()) {
      auto parsed = JsonValue::parse(text);
      if (!parsed.ok()) r.fail(parsed.error(), "text");
      if (parsed.ok()) w.inner = *parsed;
    }
    // Read after the inner parse on purpose: simdjson reuses a parser's buffers, so this member
    // shows whether the outer document survived. If an earlier step failed, the read does nothing
    // and finish returns that first error.
    r.required("after", w.after);
    return r.finish(std::move(w));
  }
};

TEST(JsonNode, ParsingInsideADecodeLeavesTheOuterDocumentIntact) {
  auto w = decodeJsonText<Wrapper>(R"({"text":"{\"a\":[1,2,3],\"b\":\"x\"}","after":"still here"})");
  ASSERT_TRUE(w.ok()) << w.error().describe();
  EXPECT_EQ(w->inner.asString(), R"({"a":[1,2,3],"b":"x"})");
  EXPECT_EQ(w->after, "still here");
}

TEST(JsonNode, KindsOfParsedNumbers) {
  struct Case {
    const char* json;
    JsonNode::Kind kind;
  };
  // 9223372036854775808 is one above the signed range and stays a double. -9223372036854775809
  // rounds to exactly -2^63, which the parser also leaves as a double.
  const Case cases[] = {
      {"1", JsonNode::Kind::integer},      {"1.0", JsonNode::Kind::integer},
      {"1.5", JsonNode::Kind::double_},    {"9223372036854775808", JsonNode::Kind::double_},
      {"1e300", JsonNode::Kind::double_},  {"-9223372036854775809", JsonNode::Kind::double_},
      {"\"1\"", JsonNode::Kind::string},   {"null", JsonNode::Kind::null},
  };
  for (const auto& c : cases) {
    DecodeError error;
    // No row expects model, so a callback that never ran would show up as a wrong kind.
    JsonNode::Kind kind = JsonNode::Kind::model;
    ASSERT_TRUE(JsonNode::parse(c.json, [&](const JsonNode& root) { kind = root.kind(); }, error)) << c.json;
    EXPECT_EQ(kind, c.kind) << c.json;
    // The temporary JsonValue lives until the end of this full expression, long enough for kind().
    EXPECT_EQ(JsonNode(*JsonValue::parse(c.json)).kind(), c.kind) << c.json;
  }
}

}  // namespace
}  // namespace wombat
