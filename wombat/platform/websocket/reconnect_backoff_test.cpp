/*
 * Checks drawn waits against hand-computed ceilings, and that two instances diverge.
 */
#include "wombat/platform/websocket/reconnect_backoff.h"

#include <gtest/gtest.h>

namespace wombat::websocket {
namespace {

using std::chrono::milliseconds;

TEST(ReconnectBackoffTest, WaitsGrowByDoublingUpToTheCapWithJitterInTheUpperHalf) {
  ReconnectBackoff backoff(milliseconds(1000), milliseconds(30000));
  const std::int64_t ceilings[] = {1000, 2000, 4000, 8000, 16000, 30000, 30000, 30000};
  for (std::int64_t most : ceilings) {
    const auto wait = backoff.next();
    EXPECT_GE(wait.count(), most / 2);
    EXPECT_LE(wait.count(), most);
  }
  // By now a wait would be at least 15000, so one within 1000 proves the restart.
  backoff.reset();
  EXPECT_LE(backoff.next().count(), 1000);
  EXPECT_EQ(backoff.ceiling(1000), milliseconds(30000));
}

TEST(ReconnectBackoffTest, TwoClientsDoNotDrawTheSameWaits) {
  // The 2^30 ms cap is not reached in 16 draws, so the ranges keep widening and a full match by
  // chance is very unlikely.
  ReconnectBackoff first(milliseconds(1000), milliseconds(1 << 30));
  ReconnectBackoff second(milliseconds(1000), milliseconds(1 << 30));
  bool differ = false;
  for (int i = 0; i < 16 && !differ; ++i) differ = first.next() != second.next();
  EXPECT_TRUE(differ);
}

}  // namespace
}  // namespace wombat::websocket
