/*
 * Checks decoding of pop-ups and video meetings, and the sharing of a shown pop-up's height.
 * Sample replies are decoded, compared field by field or as whole records, and sent through a
 * write-and-read round trip. Tables of small variants then settle which inputs are refused and,
 * for meetings, which path the error names.
 */
#include "wombat/model/popup.h"

#include <gtest/gtest.h>

#include <memory>

#include "wombat/model/meeting.h"
#include "wombat/model/record_test_support.h"

namespace wombat {
namespace {

using testing_support::decodeText;
using testing_support::expectRoundTrip;

// The message object of a pop-up frame as the real-time channel delivers it.
constexpr const char* kPopupMessage = R"({
  "id": "7731",
  "body_json": "{\"title\":\"Sale\",\"buttons\":[{\"text\":\"Go\",\"url\":\"https:\/\/shop.example.com\/sale\"}]}",
  "type": "popup_small",
  "created": 1718000000
})";

// The body is a JSON string inside JSON, so the outer parse removes one level of escapes: each \"
// becomes a plain quote and each \/ a plain slash. The inner text is not parsed, and the type and
// created members are ignored.
TEST(PopupTest, KeepsTheBodyTextUnparsed) {
  auto popup = decodeText<Popup>(kPopupMessage);
  ASSERT_TRUE(popup) << popup.error().describe();
  EXPECT_EQ(popup->id, "7731");
  EXPECT_EQ(popup->json, R"({"title":"Sale","buttons":[{"text":"Go","url":"https://shop.example.com/sale"}]})");
  EXPECT_TRUE(popup->images.empty());
  expectRoundTrip<Popup>(kPopupMessage);
}

// The body has to be a string but need not hold JSON, so an empty one decodes while a nested
// object does not. A numeric id is not converted to text.
TEST(PopupTest, DecodeCases) {
  struct Case {
    const char* json;
    bool decodes;
  };
  const Case cases[] = {
      {R"({"id": "1", "body_json": "{}"})", true},
      {R"({"id": "1", "body_json": ""})", true},
      {R"({"id": "1", "body_json": {"title": "x"}})", false},
      {R"({"id": 1, "body_json": "{}"})", false},
      {R"({"id": "1"})", false},
      {R"({"id": "1", "body_json": null})", false},
      {R"({"body_json": "{}"})", false},
      {R"(["1", "{}"])", false},
      {"null", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decodeText<Popup>(c.json).ok(), c.decodes) << c.json;
  }
}

// Both pointers refer to one entity, so the height written through one is read through the other.
TEST(PopupEntityTest, HoldersShareOneHeight) {
  auto entity = std::make_shared<PopupEntity>("7731", "{}", 0);
  auto other = entity;
  EXPECT_EQ(entity->height, 0);
  other->height = 312.5;
  EXPECT_EQ(entity->height, 312.5);
  EXPECT_EQ(entity->id(), "7731");
  EXPECT_EQ(entity->bodyJson(), "{}");
}

// A create-meeting reply's data as the video-meeting service relays it.
constexpr const char* kMeeting = R"({
  "meeting": {
    "uuid": "q2Hk3v==", "id": 84512037711, "topic": "Support call",
    "start_url": "https:\/\/zoom.example.com\/s\/84512037711?zak=abc",
    "join_url": "https:\/\/zoom.example.com\/j\/84512037711?pwd=xyz",
    "password": "x1y2z3", "settings": {"host_video": true}
  },
  "status": "created"
})";

// The id needs more than 32 bits. The status beside the meeting object and the settings inside it
// do not affect the result.
TEST(MeetingTest, DecodesTheNestedMeetingObject) {
  auto meeting = decodeText<Meeting>(kMeeting);
  ASSERT_TRUE(meeting) << meeting.error().describe();
  EXPECT_EQ(*meeting,
            (Meeting{"q2Hk3v==", 84512037711, "Support call", "https://zoom.example.com/s/84512037711?zak=abc",
                     "https://zoom.example.com/j/84512037711?pwd=xyz", "x1y2z3"}));
  expectRoundTrip<Meeting>(kMeeting);
}

TEST(MeetingTest, DecodeCases) {
  // These are the valid string members, so a case that pastes them in varies only the id, the
  // nesting or a repeated member.
  const std::string members = R"("uuid": "u", "topic": "t", "start_url": "s", "join_url": "j", "password": "p")";
  struct Case {
    std::string json;
    bool decodes;
    // Dotted path of the member that failed; compared only when the decoding fails, so it is empty
    // for the cases that succeed.
    std::string failurePath;
  };
  // 1.0 passes as a whole number, while 9223372036854775808 is one above the 64-bit maximum. With
  // only id and uuid given, topic is the first missing member reported. Where password appears
  // twice the later null wins, so the valid one before it does not help.
  const Case cases[] = {
      {R"({"meeting": {"id": 1, )" + members + "}}", true, ""},
      {R"({"meeting": {"id": 1.0, )" + members + "}}", true, ""},
      {R"({"id": 1, )" + members + "}", false, "meeting"},
      {R"({"meeting": {"id": "12", )" + members + "}}", false, "meeting.id"},
      {R"({"meeting": {"id": 1.5, )" + members + "}}", false, "meeting.id"},
      {R"({"meeting": {"id": 9223372036854775808, )" + members + "}}", false, "meeting.id"},
      {R"({"meeting": {"id": 1, "uuid": "u"}})", false, "meeting.topic"},
      {R"({"meeting": {"id": 1, )" + members + R"(, "password": null}})", false, "meeting.password"},
      {R"({"meeting": "x"})", false, "meeting"},
      {R"({"meeting": null})", false, "meeting"},
  };
  for (const auto& c : cases) {
    auto decoded = decodeText<Meeting>(c.json);
    EXPECT_EQ(decoded.ok(), c.decodes) << c.json;
    if (!decoded) {
      EXPECT_EQ(decoded.error().path, c.failurePath) << c.json;
    }
  }
}

}  // namespace
}  // namespace wombat
