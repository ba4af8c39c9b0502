/*
 * Nests two pairs of scopes and checks that leaving the inner pair brings back the values set
 * under the outer one.
 */
#include "wombat/platform/ui/scoped_screen.h"

#include <gtest/gtest.h>

namespace wombat::ui {
namespace {

TEST(ScopedScreenTest, PutsBackWhatItFoundNotTheDefaults) {
  ScopedScreen outer;
  Screen::main().setBounds({0, 0, 1024, 768});
  Screen::main().setScale(2);
  ScopedUserInterfaceIdiom outerIdiom(UserInterfaceIdiom::mac);
  {
    // Saves 1024 x 768 at scale 2, which differs from the 375 x 812 at 3 a fresh screen has, so a
    // reset to defaults would fail below.
    ScopedScreen inner;
    ScopedUserInterfaceIdiom innerIdiom(UserInterfaceIdiom::pad);
    EXPECT_EQ(Device::current().userInterfaceIdiom(), UserInterfaceIdiom::pad);
    Screen::main().setBounds({0, 0, 320, 480});
    Screen::main().setScale(1);
  }
  EXPECT_EQ(Screen::main().bounds(), (Rect{0, 0, 1024, 768}));
  EXPECT_EQ(Screen::main().scale(), 2);
  EXPECT_EQ(Device::current().userInterfaceIdiom(), UserInterfaceIdiom::mac);
}

}  // namespace
}  // namespace wombat::ui
