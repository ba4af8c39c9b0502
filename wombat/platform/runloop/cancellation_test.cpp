/*
 * Checks that a token stays live as long as its source does, and that cancelling or destroying the
 * source reaches tokens already handed out.
 */
#include "wombat/platform/runloop/cancellation.h"

#include <gtest/gtest.h>

#include <optional>

namespace wombat::runloop {
namespace {

TEST(CancellationTest, TokensLiveUntilTheSourceIsCancelledOrDestroyed) {
  EXPECT_TRUE(CancellationToken().isCancelled());

  CancellationSource cancelled;
  const CancellationToken early = cancelled.token();
  const CancellationToken copy = early;
  EXPECT_FALSE(copy.isCancelled());
  cancelled.cancel();
  EXPECT_TRUE(early.isCancelled());
  EXPECT_TRUE(copy.isCancelled());
  // A token handed out after the cancel is cancelled too.
  EXPECT_TRUE(cancelled.token().isCancelled());

  // The optional ends the source's life while its token is still in scope. No cancel() is called,
  // so destruction alone must expire the token.
  std::optional<CancellationSource> destroyed;
  destroyed.emplace();
  const CancellationToken token = destroyed->token();
  EXPECT_FALSE(token.isCancelled());
  destroyed.reset();
  EXPECT_TRUE(token.isCancelled());
}

}  // namespace
}  // namespace wombat::runloop
