/*
 * Draws each reconnection wait at random from the upper half of a ceiling that doubles per attempt
 * up to the cap.
 */
#include "wombat/platform/websocket/reconnect_backoff.h"

#include <algorithm>

namespace wombat::websocket {
namespace {

// Jitter needs no strong randomness, only different sequences in different processes.
std::uint_fast32_t seed() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  static std::uint_fast32_t counter = 0;
  // The counter gives instances made within one clock tick different seeds.
  return static_cast<std::uint_fast32_t>(now) ^ (++counter * 2654435761u);
}

}  // namespace

ReconnectBackoff::ReconnectBackoff(std::chrono::milliseconds first, std::chrono::milliseconds cap)
    : first_(std::max(first, std::chrono::milliseconds(1))), cap_(std::max(cap, first_)), random_(seed()) {}

std::chrono::milliseconds ReconnectBackoff::ceiling(unsigned attempt) const {
  auto wait = first_;
  // Stopping at the cap keeps large attempts from overflowing: 1000 ms with a 30000 cap ends at
  // 32000 after five doublings, then is cut to 30000.
  for (unsigned i = 0; i < attempt && wait < cap_; ++i) wait *= 2;
  return std::min(wait, cap_);
}

std::chrono::milliseconds ReconnectBackoff::next() {
  const auto most = ceiling(attempt_);
  // Saturates, so the count cannot wrap back to short waits.
  if (attempt_ < 64) ++attempt_;
  std::uniform_int_distribution<std::int64_t> pick(most.count() / 2, most.count());
  return std::chrono::milliseconds(pick(random_));
}

}  // namespace wombat::websocket
