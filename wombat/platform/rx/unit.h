#pragma once

namespace wombat::rx {

/// The value of a stream whose events carry no data (a tap, a "something changed").
struct Unit {
  friend bool operator==(Unit, Unit) { return true; }
};

}  // namespace wombat::rx
