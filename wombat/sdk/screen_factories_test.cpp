#include "wombat/sdk/screen_factories.h"

#include <gtest/gtest.h>

#include "wombat/sdk/headless_chat_ui.h"

namespace wombat {
namespace {

// The slot is process-wide; the test installs headless factories only, so later users of the
// shared runtime see what they would have seen anyway.
TEST(ScreenFactories, HeadlessUntilInstalledAndEmptyMembersKeepWhatIsThere) {
  const ScreenFactories before = installedScreenFactories();
  ASSERT_TRUE(before.ui);
  ASSERT_TRUE(before.buttons);

  auto ui = std::make_shared<HeadlessChatUiFactory>();
  installScreenFactories(ScreenFactories{ui, nullptr});
  EXPECT_EQ(installedScreenFactories().ui, ui);
  EXPECT_TRUE(installedScreenFactories().buttons);

  auto buttons = std::make_shared<HeadlessChatButtonFactory>();
  installScreenFactories(ScreenFactories{nullptr, buttons});
  EXPECT_EQ(installedScreenFactories().ui, ui);  // an empty member leaves the installed one
  EXPECT_EQ(installedScreenFactories().buttons, buttons);
}

}  // namespace
}  // namespace wombat
