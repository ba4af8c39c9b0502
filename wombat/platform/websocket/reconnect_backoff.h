#pragma once

#include <chrono>
#include <cstdint>
#include <random>

namespace wombat::websocket {

/// The waits between reconnection attempts: capped exponential growth with jitter, so clients
/// that lost the server together do not come back together. The n-th wait (from 0) is drawn
/// evenly from [d/2, d] with d = min(cap, first * 2^n); `reset` starts over after a success.
class ReconnectBackoff {
 public:
  static constexpr std::chrono::milliseconds kFirst{std::chrono::seconds(1)};
  static constexpr std::chrono::milliseconds kCap{std::chrono::seconds(30)};

  explicit ReconnectBackoff(std::chrono::milliseconds first = kFirst, std::chrono::milliseconds cap = kCap);

  /// The wait before the next attempt; each call counts one attempt.
  std::chrono::milliseconds next();
  /// The most the wait before attempt `attempt` can be (tests advance a manual clock by it).
  std::chrono::milliseconds ceiling(unsigned attempt) const;
  void reset() { attempt_ = 0; }
  unsigned attempts() const { return attempt_; }

 private:
  std::chrono::milliseconds first_;
  std::chrono::milliseconds cap_;
  unsigned attempt_ = 0;
  std::minstd_rand random_;
};

}  // namespace wombat::websocket
