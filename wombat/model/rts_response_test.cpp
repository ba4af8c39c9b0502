/*
 * Checks how RtsResponse::decode treats complete frames written as JSON text. One realistic frame
 * is read member by member and sent through a round trip, then a table feeds in sound and broken
 * variants, and a last test nests the payload very deeply. Together they pin down which members
 * are strict about their JSON type and that bad input comes back as an error value.
 */
#include "wombat/model/rts_response.h"

#include <gtest/gtest.h>

#include "wombat/model/record_test_support.h"

namespace wombat {
namespace {

using testing_support::expectRoundTrip;

// A frame of the "conversation_reply" channel as the socket receives it.
constexpr const char* kFrame = R"({
  "id": 7, "channel": "conversation_reply",
  "message": {"id": "9001", "conversation": "501", "body": "Hello \u2014 see https:\/\/x.example.com",
              "from": {"type": "admin", "id": "12", "name": "Anna"}},
  "tag": "t1", "time": "42", "extra": [1, 2]
})";

TEST(RtsResponseTest, DecodesTheResumePointOfAFrame) {
  auto frame = RtsResponse::decode(std::string_view(kFrame));
  // ASSERT rather than EXPECT, since the lines below dereference the result and need it to hold a
  // frame.
  ASSERT_TRUE(frame) << frame.error().describe();
  EXPECT_EQ(frame->id(), 7);
  EXPECT_EQ(frame->channel(), "conversation_reply");
  EXPECT_EQ(frame->tag(), "t1");
  EXPECT_EQ(frame->time(), "42");
  EXPECT_EQ(frame->message().getString("conversation"), "501");
  expectRoundTrip<RtsResponse>(kFrame);
}

TEST(RtsResponseTest, DecodeCases) {
  struct Case {
    std::string text;
    bool decodes;
    // Read only for rows that decode, so the failing rows leave the default in place.
    JsonValue::Kind messageKind = JsonValue::Kind::object;
  };
  // The arguments are pasted in as raw JSON: a string must bring its own quotes, so R"("42")"
  // gives a text for "time" while 42 gives a number.
  auto frame = [](const std::string& id, const std::string& message, const std::string& time) {
    return R"({"id": )" + id + R"(, "channel": "c", "message": )" + message + R"(, "tag": "t1", "time": )" + time + "}";
  };
  // The message may be of any JSON kind, even null, but its key must be present. An id of 7.0
  // counts as whole, 7.5 and 18446744073709551616 (2 to the power 64) do not. In the last row 0xC3
  // opens a two-byte UTF-8 sequence that 0x28 cannot continue.
  const Case cases[] = {
      {frame("7", "{}", R"("42")"), true, JsonValue::Kind::object},
      {frame("7", R"("text")", R"("42")"), true, JsonValue::Kind::string},
      {frame("7", "3", R"("42")"), true, JsonValue::Kind::int_},
      {frame("7", "[1]", R"("42")"), true, JsonValue::Kind::array},
      {frame("7", "null", R"("42")"), true, JsonValue::Kind::empty},
      {frame("7.0", "{}", R"("42")"), true, JsonValue::Kind::object},
      {frame("7", "{}", "42"), false},
      {frame(R"("7")", "{}", R"("42")"), false},
      {frame("7.5", "{}", R"("42")"), false},
      {frame("18446744073709551616", "{}", R"("42")"), false},
      {R"({"id": 7, "channel": "c", "message": {}, "time": "42"})", false},
      {R"({"id": 7, "channel": "c", "tag": "t", "time": "42"})", false},
      {R"({"id": 7, "channel": null, "message": {}, "tag": "t", "time": "42"})", false},
      {"", false},
      {"[]", false},
      {"\"frame\"", false},
      {R"({"id": 7, "channel": "c", "message": {}, "tag": "t1", "time": "42")", false},
      {"{\"id\": 7, \"channel\": \"\xC3\x28\", \"message\": {}, \"tag\": \"t\", \"time\": \"1\"}", false},
  };
  for (const auto& c : cases) {
    auto decoded = RtsResponse::decode(std::string_view(c.text));
    ASSERT_EQ(decoded.ok(), c.decodes) << c.text;
    if (decoded) {
      EXPECT_EQ(decoded->message().kind(), c.messageKind) << c.text;
    }
  }
  EXPECT_EQ(RtsResponse::rootKeysFromRawValue("time"), RtsResponse::RootKeys::time);
  EXPECT_EQ(RtsResponse::rootKeysFromRawValue("0"), std::nullopt);
}

TEST(RtsResponseTest, DeepNestingFailsCleanly) {
  std::string deep = R"({"id": 1, "channel": "c", "tag": "t", "time": "1", "message": )";
  // The brackets are never closed, so an error is the only right answer; a reader that recursed
  // once per bracket without a bound could exhaust the stack before giving it.
  for (int i = 0; i < 100000; ++i) deep += '[';
  EXPECT_FALSE(RtsResponse::decode(std::string_view(deep)));
}

}  // namespace
}  // namespace wombat
