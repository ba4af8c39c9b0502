/*
 * Limits how often a dialog is marked read: asks made while a marking runs, or until its spacing
 * has passed, merge into one repeat. `mark` starts a marking or flags its entry, `finished` waits
 * out the spacing, and `next` frees the entry and sends again if flagged. Callbacks hold the
 * object weakly, so it must be owned by a `shared_ptr`.
 */
#include "wombat/webscreens/messages/mark_read_coalescer.h"

namespace wombat {

MarkReadCoalescer::~MarkReadCoalescer() {
  // Moved out first, so that disposing cannot change the map being walked.
  auto running = std::move(dialogs_);
  for (auto& [id, entry] : running) {
    entry.subscription.dispose();
    entry.turn.cancel();
  }
}

void MarkReadCoalescer::mark(const std::string& dialogId) {
  if (auto it = dialogs_.find(dialogId); it != dialogs_.end()) {
    it->second.markAgain = true;
    return;
  }
  send(dialogId);
}

void MarkReadCoalescer::send(const std::string& dialogId) {
  const std::uint64_t generation = ++nextGeneration_;
  // Entered before subscribing, because a marking may finish within `subscribe`.
  dialogs_[dialogId] = Running{generation, false, runloop::MainQueue::shared().clock().now(), {}, {}};
  std::weak_ptr<MarkReadCoalescer> weak = weak_from_this();
  auto done = [weak, dialogId, generation] {
    if (auto self = weak.lock()) self->finished(dialogId, generation);
  };
  auto subscription =
      marking_(dialogId).subscribe([](const std::string&) {}, [done](std::exception_ptr) { done(); }, done);
  // A marking that ended within `subscribe` has already left (or replaced) its entry.
  if (auto it = dialogs_.find(dialogId); it != dialogs_.end() && it->second.generation == generation) {
    it->second.subscription = std::move(subscription);
  } else {
    subscription.dispose();
  }
}

void MarkReadCoalescer::finished(const std::string& dialogId, std::uint64_t generation) {
  auto it = dialogs_.find(dialogId);
  if (it == dialogs_.end() || it->second.generation != generation) return;
  auto& queue = runloop::MainQueue::shared();
  // With a spacing of 2 s, a marking begun at 10 s and ended at 10.5 s waits 1.5 s more.
  const auto wait = it->second.startedAt + spacing_ - queue.clock().now();
  if (wait <= runloop::Duration::zero()) {
    next(it);
    return;
  }
  // The dialog keeps its entry until the spacing has passed: asks meanwhile wait with it.
  const std::uint64_t waiting = ++nextGeneration_;
  // A new generation makes late callbacks of the finished marking miss.
  it->second.generation = waiting;
  it->second.subscription = {};
  std::weak_ptr<MarkReadCoalescer> weak = weak_from_this();
  it->second.turn = queue.postAfter(wait, [weak, dialogId, waiting] {
    auto self = weak.lock();
    if (!self) return;
    auto entry = self->dialogs_.find(dialogId);
    if (entry != self->dialogs_.end() && entry->second.generation == waiting) self->next(entry);
  });
}

void MarkReadCoalescer::next(std::map<std::string, Running>::iterator entry) {
  // Copied, since erasing the entry destroys its key.
  const std::string dialogId = entry->first;
  const bool again = entry->second.markAgain;
  dialogs_.erase(entry);
  if (again) send(dialogId);
}

}  // namespace wombat
