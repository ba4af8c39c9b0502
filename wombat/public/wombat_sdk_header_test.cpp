// What a host reaches through the one public header alone.
#include <gtest/gtest.h>

#include <string>

#include "wombat/public/wombat_sdk.h"

namespace {

// Taking each function's address also makes the build fail to link if one of the six is declared
// but not defined.
TEST(WombatSdkHeaderTest, PublishesTheSixMeetingLinkTests) {
  const struct {
    const char* name;
    bool (*recognises)(std::string_view);
    std::string link;
  } cases[] = {
      {"isLinkToSkype", wombat::isLinkToSkype, "https://join.skype.com/invite/AbC123"},
      {"isLinkToHangouts", wombat::isLinkToHangouts, "https://hangouts.google.com/call/xyz"},
      {"isLinkToWhereby", wombat::isLinkToWhereby, "https://whereby.com/team-room"},
      {"isLinkToGoToMeeting", wombat::isLinkToGoToMeeting, "https://meet.google.com/abc-defg-hij"},
      {"isLinkToZoom", wombat::isLinkToZoom, "zoom.us/j/123456789"},
      {"isLinkToCalendly", wombat::isLinkToCalendly, "https://calendly.com/acme/30min"},
  };
  for (const auto& c : cases) {
    // Names the failing row, since all rows share the same two checks.
    SCOPED_TRACE(c.name);
    // Text on both sides of the link shows that the whole string is searched, not just its start.
    EXPECT_TRUE(c.recognises("Join at " + c.link + " please"));
    EXPECT_FALSE(c.recognises("no link here"));
  }
}

}  // namespace
