#pragma once

#include <memory>

namespace wombat::runloop {

class CancellationSource;

/// Held by work that an object posted, scheduled or subscribed: says whether that object is still
/// there to take the result. Copies may cross threads; check it on the thread the owner lives on.
class CancellationToken {
 public:
  /// A token that is cancelled from the start.
  CancellationToken() = default;

  bool isCancelled() const { return owner_.expired(); }

 private:
  friend class CancellationSource;
  explicit CancellationToken(std::weak_ptr<const void> owner) : owner_(std::move(owner)) {}
  std::weak_ptr<const void> owner_;
};

/// The owner's side, kept by an object that is not held by a shared_ptr (a process instance, a
/// member, an object on the stack), where `weak_from_this()` cannot tell: its tokens are
/// cancelled when it is destroyed, or earlier by `cancel()`.
class CancellationSource {
 public:
  CancellationSource() = default;
  CancellationSource(const CancellationSource&) = delete;
  CancellationSource& operator=(const CancellationSource&) = delete;

  /// A token that stays live until this source is cancelled or destroyed.
  CancellationToken token() const { return CancellationToken(state_); }
  /// Cancels every token handed out, before the owner's destructor tears down what they reach.
  void cancel() { state_.reset(); }

 private:
  std::shared_ptr<const void> state_ = std::make_shared<const char>(0);
};

}  // namespace wombat::runloop
