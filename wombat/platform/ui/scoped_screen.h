#pragma once

#include "wombat/platform/ui/screen.h"

namespace wombat::ui {

/// Keeps the main screen's bounds and scale as they are and puts them back when it goes, so a test
/// may change them freely and leaves the next test the screen it found.
class ScopedScreen {
 public:
  ScopedScreen() : saved_(Screen::main()) {}
  ~ScopedScreen() { Screen::main() = saved_; }
  ScopedScreen(const ScopedScreen&) = delete;
  ScopedScreen& operator=(const ScopedScreen&) = delete;

 private:
  Screen saved_;
};

/// Sets the device's interface idiom for a scope and puts back the one it found.
class ScopedUserInterfaceIdiom {
 public:
  explicit ScopedUserInterfaceIdiom(UserInterfaceIdiom idiom) : saved_(Device::current().userInterfaceIdiom()) {
    Device::current().setUserInterfaceIdiom(idiom);
  }
  ~ScopedUserInterfaceIdiom() { Device::current().setUserInterfaceIdiom(saved_); }
  ScopedUserInterfaceIdiom(const ScopedUserInterfaceIdiom&) = delete;
  ScopedUserInterfaceIdiom& operator=(const ScopedUserInterfaceIdiom&) = delete;

 private:
  UserInterfaceIdiom saved_;
};

}  // namespace wombat::ui
