/*
 * Keeps the count and the waiting blocks in one state shared by all copies, and posts blocks to
 * the main queue instead of calling them inline.
 */
#include "wombat/platform/runloop/dispatch_group.h"

#include <utility>

#include "wombat/platform/runloop/main_queue.h"

namespace wombat::runloop {

DispatchGroup::DispatchGroup() : state_(std::make_shared<State>()) {}

void DispatchGroup::enter() { ++state_->count; }

void DispatchGroup::leave() {
  if (state_->count == 0) return;
  if (--state_->count > 0) return;
  // Emptying the list before posting means a later round cannot post these blocks again.
  auto waiting = std::move(state_->waiting);
  state_->waiting.clear();
  for (auto& block : waiting) MainQueue::shared().post(std::move(block));
}

void DispatchGroup::notify(std::function<void()> block) {
  if (!block) return;
  if (state_->count == 0) {
    MainQueue::shared().post(std::move(block));
    return;
  }
  state_->waiting.push_back(std::move(block));
}

std::size_t DispatchGroup::outstanding() const { return state_->count; }

}  // namespace wombat::runloop
