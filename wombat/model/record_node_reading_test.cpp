/*
 * Compares two ways of reading a record: straight from JSON text, and through a parsed value
 * first. Both must accept the same texts and report equal errors for those they refuse. Further
 * tests pin down repeated keys and objects with thousands of members, where the two ways could
 * most easily drift apart.
 */
#include <gtest/gtest.h>

#include "wombat/model/dialog.h"
#include "wombat/model/message.h"
#include "wombat/model/record_fixtures_test.h"
#include "wombat/platform/json/json_coding.h"

namespace wombat {
namespace {

// Reading straight from parsed text and reading from the parsed JsonValue must agree.
template <class T>
void expectSameOutcome(std::string_view text) {
  auto direct = decodeJsonText<T>(text);
  auto parsed = JsonValue::parse(text);
  // The texts have to be valid JSON, so that any failure compared below comes from reading the
  // record and not from parsing.
  ASSERT_TRUE(parsed.ok()) << text;
  auto viaValue = decodeValue<T>(*parsed);
  ASSERT_EQ(direct.ok(), viaValue.ok()) << text;
  if (!direct.ok()) {
    EXPECT_EQ(direct.error(), viaValue.error()) << text;
  }
}

// The texts probe whole and fractional numbers, a repeated body with the wrong kind first and then
// last, integers at and beyond the 64-bit limits, and roots that are no object. Reading each as a
// plain JSON value as well covers the generic path.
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
    expectSameOutcome<JsonValue>(text);
  }
  expectSameOutcome<Dialog>(fixtures::kDialog);
}

// The first body is a number and the second a string, so "later" can only come from the last one.
TEST(JsonNode, DuplicateKeysKeepTheLastValue) {
  auto m = decodeJsonText<std::shared_ptr<Message>>(
      R"({"body":5,"body":"later","type":"t","created":1,"direction":"d","sent_via":"s","reply_type":"r","from":{}})");
  ASSERT_TRUE(m.ok());
  EXPECT_EQ((*m)->body, "later");
}

// The 5000 filler members stand between the needed ones, and from comes after them all, so it must
// still be found at the far end.
TEST(JsonNode, LargeObjectsAreReadByIndex) {
  std::string text = R"({"body":"b","type":"t","created":1,"direction":"d","sent_via":"s","reply_type":"r",)";
  for (int i = 0; i < 5000; ++i) text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  // Repeats a key from the filler, so the large object holds a duplicate too.
  text += R"("k17":"again","from":{"name":"n"}})";
  auto m = decodeJsonText<std::shared_ptr<Message>>(text);
  ASSERT_TRUE(m.ok());
  EXPECT_EQ((*m)->from.getString("name"), "n");
  expectSameOutcome<std::shared_ptr<Message>>(text);
}

}  // namespace
}  // namespace wombat
