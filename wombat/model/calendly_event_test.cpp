/*
 * Tests decoding of the scheduling service's event types, first with a realistic two-event reply
 * and then with small variations that break one rule at a time. The second test assembles its JSON
 * from string pieces, so each case differs from a valid event only in the attributes under test.
 * Both go through decodeText, which takes the JSON as text.
 */
#include "wombat/model/calendly_event.h"

#include <gtest/gtest.h>

#include "wombat/model/coding_keys.h"
#include "wombat/model/record_test_support.h"

namespace wombat {
namespace {

using testing_support::decodeText;
using testing_support::expectRoundTrip;

// The "data" of the event-type reply of the scheduling service.
constexpr const char* kEventTypes = R"([
  {"type": "event_types", "id": "AAAA1",
   "attributes": {"name": "15 Minute Meeting", "color": "#fff200", "duration": 15,
                  "created_at": "2024-01-02T10:00:00.000000Z", "updated_at": "2024-02-03T11:00:00.000000Z",
                  "slug": "15min", "active": true, "location": "Zoom", "description": "A quick call",
                  "url": "https:\/\/calendly.com\/team\/15min", "kind": "solo"}},
  {"type": "event_types", "id": "AAAA2",
   "attributes": {"name": "Demo", "color": "#8247f5", "duration": 60,
                  "created_at": "2024-01-02T10:00:00.000000Z", "updated_at": "2024-01-02T10:00:00.000000Z",
                  "slug": "demo", "active": false, "location": null, "url": "https:\/\/calendly.com\/team\/demo"}}
])";

// The sample also covers details that must not disturb decoding: the first event has an extra
// "kind" member, and its URL is written with escaped slashes that come out as plain ones.
TEST(CalendlyEventTest, DecodesTheEventTypesList) {
  auto container = decodeText<EventsContainer>(kEventTypes);
  ASSERT_TRUE(container) << container.error().describe();
  ASSERT_EQ(container->events.size(), 2u);
  EXPECT_EQ(container->events[0],
            CalendlyEvent("event_types", "AAAA1",
                          EventAttributes("15 Minute Meeting", "#fff200", 15, "2024-01-02T10:00:00.000000Z",
                                          "2024-02-03T11:00:00.000000Z", "15min", true, "Zoom", "A quick call",
                                          "https://calendly.com/team/15min")));
  // The second event sends location as null and omits description; both have to end up absent.
  EXPECT_FALSE(container->events[1].attributes.location);
  EXPECT_FALSE(container->events[1].attributes.description);
  expectRoundTrip<EventsContainer>(kEventTypes);
}

TEST(CalendlyEventTest, OneBadEventFailsTheWholeList) {
  // Duration and active are missing from this base on purpose, so that each case can supply them,
  // distort them or leave them out.
  const std::string base =
      R"("name": "n", "color": "c", "created_at": "a", "updated_at": "b", "slug": "s", "url": "u")";
  struct Case {
    std::string attributes;
    bool decodes;
  };
  // The two optional texts tolerate an object or a number in their place. Duration and active do
  // not: the text "30", the fraction 30.5 and the numbers 1 and 0 for a boolean are refused.
  const Case cases[] = {
      {base + R"(, "duration": 30, "active": true)", true},
      {base + R"(, "duration": 30, "active": true, "location": {"kind": "zoom"}, "description": 5)", true},
      {base + R"(, "duration": "30", "active": true)", false},
      {base + R"(, "duration": 30, "active": 1)", false},
      {base + R"(, "duration": 30, "active": 0)", false},
      {base + R"(, "duration": 30.5, "active": true)", false},
      {base + R"(, "active": true)", false},
      {R"("name": "n", "duration": 30, "active": true)", false},
  };
  for (const auto& c : cases) {
    const std::string good =
        R"({"type": "t", "id": "g", "attributes": {)" + base + R"(, "duration": 1, "active": true}})";
    // A valid event comes first, so a refusal shows that the bad second event fails the whole list
    // rather than being skipped.
    const std::string list = "[" + good + R"(, {"type": "t", "id": "x", "attributes": {)" + c.attributes + "}}]";
    EXPECT_EQ(decodeText<EventsContainer>(list).ok(), c.decodes) << c.attributes;
  }
  const std::string attributes = "{" + base + R"(, "duration": 1, "active": true})";
  // The attributes are valid here, which leaves the numeric id as the sole reason to refuse.
  EXPECT_FALSE(decodeText<CalendlyEvent>(R"({"type": "t", "id": 7, "attributes": )" + attributes + "}"));
  EXPECT_FALSE(decodeText<CalendlyEvent>(R"({"type": "t", "id": "7"})"));
  EXPECT_TRUE(decodeText<EventsContainer>("[]"));
  // The container is the array itself, so an object with an "events" member does not decode, while
  // an empty array does.
  EXPECT_FALSE(decodeText<EventsContainer>(R"({"events": []})"));
  EXPECT_EQ(CalendlyEvent::codingKeysFromRawValue("attributes"), CalendlyEvent::CodingKeys::attributes);
  // "name" is a key in the shared CodingKeys but not in this record's own three-case enum.
  EXPECT_EQ(CalendlyEvent::codingKeysFromRawValue("name"), std::nullopt);
}

}  // namespace
}  // namespace wombat
