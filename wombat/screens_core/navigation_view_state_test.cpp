/*
 * Tests the panel texts, retry-button flag and equality of screen states. The fixture installs a
 * look-up that wraps each key in angle brackets, so an expected text shows exactly which key was
 * asked for. Since look-up and cache are shared by the process, some tests install their own and
 * the fixture restores the default afterwards.
 */
#include "wombat/screens_core/navigation_view_state.h"

#include <gtest/gtest.h>

namespace wombat {
namespace {

using S = NavigationViewState;

class NavigationViewStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Appended, as GCC 12 misreports an overlap in "x" + text (GCC bug 105329).
    S::setTextLookup([](std::string_view key) { return std::string("<").append(key).append(">"); });
  }
  // A null function selects the library bundle again and clears the cached texts; it also drops
  // look-ups that refer to a finished test's locals.
  void TearDown() override { S::setTextLookup(nullptr); }
};

TEST_F(NavigationViewStateTest, TitlesDescriptionsAndButtonPerCase) {
  struct Case {
    S state;
    std::string title;
    std::string desc;
    bool buttonHidden;
  };
  const std::string serverTitle = "<wb_lib.server_error>", serverDesc = "<wb_lib.server_error_details>";
  // One row per kind, with a second zero-data row showing that empty caller texts stay empty
  // instead of falling back to the server-error ones.
  const std::vector<Case> cases = {
      {S::zeroData("Nothing", "here"), "Nothing", "here", true},
      {S::zeroData("", ""), "", "", true},
      {S::connectError(), "<wb_lib.no_internet>", "<wb_lib.no_internet_details>", false},
      {S::serverError(), serverTitle, serverDesc, false},
      {S::frameLoading({1, 2, 3, 4}), serverTitle, serverDesc, false},
      {S::hide(), serverTitle, serverDesc, false},
      {S::fullscreenLoading(), serverTitle, serverDesc, false},
      {S::contentLoading(), serverTitle, serverDesc, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.state.getTitle(), c.title) << static_cast<int>(c.state.kind());
    EXPECT_EQ(c.state.getDesc(), c.desc) << static_cast<int>(c.state.kind());
    EXPECT_EQ(c.state.isButtonHidden(), c.buttonHidden) << static_cast<int>(c.state.kind());
  }
}

TEST_F(NavigationViewStateTest, WithoutTextsTheQueriesAnswerEmpty) {
  S::setTextLookup([](std::string_view) { return std::string(); });  // no library bundle
  EXPECT_EQ(S::connectError().getTitle(), "");
  EXPECT_EQ(S::serverError().getDesc(), "");
}

TEST_F(NavigationViewStateTest, TextsAreLookedUpOnceOnFirstUse) {
  int lookups = 0;
  // Installing this look-up empties the cache, so the count starts from nothing.
  S::setTextLookup([&](std::string_view) {
    ++lookups;
    return std::string("t");
  });
  // The first query fetches all four texts and the next two reuse them. Fetching per query without
  // a cache would give 12 look-ups, and fetching only the needed text would give 3.
  S::connectError().getTitle();
  S::serverError().getDesc();
  S::hide().getTitle();
  EXPECT_EQ(lookups, 4);  // the four panel texts, once
}

TEST_F(NavigationViewStateTest, Equality) {
  EXPECT_EQ(S::frameLoading({0, 0, 10, 20}), S::frameLoading({0, 0, 10, 20}));
  EXPECT_NE(S::frameLoading({0, 0, 10, 20}), S::frameLoading({0, 1, 10, 20}));
  // Kinds are compared before frames, so an empty frame does not make these two equal.
  EXPECT_NE(S::frameLoading({}), S::fullscreenLoading());
  EXPECT_EQ(S::zeroData("a", "b"), S::zeroData("a", "b"));
  EXPECT_NE(S::zeroData("a", "b"), S::zeroData("a", "c"));
  EXPECT_NE(S::connectError(), S::serverError());
  EXPECT_EQ(S::hide(), S::hide());
}

}  // namespace
}  // namespace wombat
