#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace wombat::runloop {

/// Counts outstanding pieces of work on the main queue and runs the blocks given to `notify` on the
/// main queue once the count is back at zero. A copy shares the count, so completions can carry the
/// group. Main thread only.
class DispatchGroup {
 public:
  DispatchGroup();

  void enter();
  /// Ends one piece of work; a leave without a matching enter is ignored.
  void leave();
  /// Posts `block` to the main queue as soon as the group is empty: at once when it already is.
  void notify(std::function<void()> block);
  std::size_t outstanding() const;

 private:
  struct State {
    std::size_t count = 0;
    std::vector<std::function<void()>> waiting;
  };
  std::shared_ptr<State> state_;
};

}  // namespace wombat::runloop
