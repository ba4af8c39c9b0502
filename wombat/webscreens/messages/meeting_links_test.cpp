/*
 * Runs a table of sample texts through the six link tests and compares the whole row of answers,
 * so a pattern that begins to accept another service's link fails here just as one that stops
 * accepting its own. The rows share no state and may stand in any order.
 */
#include "wombat/webscreens/messages/meeting_links.h"

#include <gtest/gtest.h>

#include <string>

namespace wombat {
namespace {

TEST(MeetingLinksTest, RecognisesEachServiceAndOnlyIt) {
  struct Case {
    std::string text;
    // Expected answers, filled by position in the rows below: a change of order here needs the
    // same change in every row.
    bool skype, hangouts, whereby, meet, zoom, calendly;
  };
  // In the row with `//_/calendar/abc` the pattern's `(call|hangouts|)` matches nothing between
  // the two slashes, `_/calendar/` is the optional group and `abc` is the text required at the
  // end.
  const Case cases[] = {
      {"https://join.skype.com/invite/AbC123", true, false, false, false, false, false},
      {"http://join.skype.com", true, false, false, false, false, false},
      {"https://hangouts.google.com/call/xyz", false, true, false, false, false, false},
      {"https://hangouts.google.com//_/calendar/abc", false, true, false, false, false, false},
      {"https://hangouts.google.com/other/xyz", false, false, false, false, false, false},
      {"https://whereby.com/", false, false, false, false, false, false},  // a room name is needed
      {"https://whereby.com/team-room", false, false, true, false, false, false},
      // Google Meet answers the meeting test, not the Hangouts one.
      {"https://meet.google.com/abc-defg-hij", false, false, false, true, false, false},
      {"zoom.us/j/123456789", false, false, false, false, true, false},  // no scheme needed
      {"https://us02web.zoom.us/j/85?pwd=x", false, false, false, false, true, false},
      {"https://zoom.us/meeting/1", false, false, false, false, false, false},  // one letter only
      {"Book a slot at https://calendly.com/acme/30min today", false, false, false, false, false, true},
      {"HTTPS://calendly.com/acme", false, false, false, false, false, false},  // case-sensitive
      {"https://Whereby.com/room", false, false, false, false, false, false},
      {"\xF0\x9F\x98\x80\xF0\x9F\x8E\x89 https://whereby.com/room", false, false, true, false, false, false},
      {"", false, false, false, false, false, false},
  };
  for (const auto& c : cases) {
    // The trace names the text, and `EXPECT` lets one row report several wrong answers.
    SCOPED_TRACE(c.text);
    EXPECT_EQ(isLinkToSkype(c.text), c.skype);
    EXPECT_EQ(isLinkToHangouts(c.text), c.hangouts);
    EXPECT_EQ(isLinkToWhereby(c.text), c.whereby);
    EXPECT_EQ(isLinkToGoToMeeting(c.text), c.meet);
    EXPECT_EQ(isLinkToZoom(c.text), c.zoom);
    EXPECT_EQ(isLinkToCalendly(c.text), c.calendly);
  }
}

}  // namespace
}  // namespace wombat
