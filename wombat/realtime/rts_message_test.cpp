/*
 * Runs the frame decoder over a table of texts, each with the channel expected from it or none
 * when decoding must fail, and then checks the payload of one frame separately. The second test
 * checks the mapping between channel values and their names in both directions.
 */
#include "wombat/realtime/rts_message.h"

#include <gtest/gtest.h>

#include "wombat/realtime/channel.h"

namespace wombat {
namespace {

TEST(RtsMessageTest, ReadsTheFirstChannelPartAndAnyPayload) {
  const struct {
    const char* text;
    std::optional<std::string> channel;  // none: the frame does not decode
  } cases[] = {
      {R"({"id":7,"channel":"conversation_reply","message":{"a":1}})", "conversation_reply"},
      {R"({"id":7,"channel":"conversation_reply.5.9","message":{}})", "conversation_reply"},
      {R"({"id":7,"channel":".ping","message":"x"})", "ping"},
      {R"({"id":7,"channel":"..a..b","message":null})", "a"},
      {R"({"id":7,"channel":"conversation_replyX.5","message":[]})", "conversation_replyX"},
      {R"({"id":7,"channel":"ping","message":1,"tag":5,"extra":true})", "ping"},
      {R"({"id":7,"channel":"","message":{}})", std::nullopt},
      {R"({"id":7,"channel":"..","message":{}})", std::nullopt},
      {R"({"id":"7","channel":"ping","message":{}})", std::nullopt},
      {R"({"id":7.5,"channel":"ping","message":{}})", std::nullopt},
      {R"({"channel":"ping","message":{}})", std::nullopt},
      {R"({"id":7,"message":{}})", std::nullopt},
      {R"({"id":7,"channel":"ping"})", std::nullopt},
      {R"({"id":7,"channel":3,"message":{}})", std::nullopt},
      {R"([1])", std::nullopt},
      {"not json", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto frame = RtsMessage::decode(c.text);
    // Asserted rather than expected, since going on after a mismatch would read an empty optional
    // or a failed result below.
    ASSERT_EQ(frame.ok(), c.channel.has_value());
    if (!frame) continue;
    EXPECT_EQ(frame->id, 7);
    EXPECT_EQ(frame->channel, *c.channel);
  }
  EXPECT_EQ(RtsMessage::decode(R"({"id":1,"channel":"a","message":{"k":"v"}})")->message.getString("k"), "v");
}

TEST(ChannelTest, NamesRoundTripAndUnknownNamesGiveNone) {
  // Walks the values by number from 0, so the bound has to be the last enumerator; one added
  // behind it would go untested.
  for (int i = 0; i <= static_cast<int>(Channel::conversationTagRemovedFromApp); ++i) {
    const auto channel = static_cast<Channel>(i);
    EXPECT_EQ(channelFromRawValue(rawValue(channel)), channel);
  }
  // The loop would also pass with a misspelt name, so one spelling is pinned here.
  EXPECT_EQ(rawValue(Channel::conversationReplyChanged), "conversation_reply_changed");
  EXPECT_EQ(channelFromRawValue("Conversation"), std::nullopt);
  EXPECT_EQ(channelFromRawValue(""), std::nullopt);
}

}  // namespace
}  // namespace wombat
