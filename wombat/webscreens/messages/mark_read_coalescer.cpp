#include "wombat/webscreens/messages/mark_read_coalescer.h"

namespace wombat {

MarkReadCoalescer::~MarkReadCoalescer() {
  auto running = std::move(dialogs_);
  for (auto& [id, entry] : running) entry.subscription.dispose();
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
  dialogs_[dialogId] = Running{generation, false, {}};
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
  const bool again = it->second.markAgain;
  dialogs_.erase(it);
  if (again) send(dialogId);
}

}  // namespace wombat
