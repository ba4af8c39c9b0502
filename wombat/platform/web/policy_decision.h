#pragma once

#include <functional>
#include <memory>

namespace wombat::web {

/// What becomes of a navigation: it goes ahead, or it is cancelled before anything loads.
enum class NavigationPolicy { cancel, allow };

/// The answer to one navigation action, given at once or later, at most once. Copies share
/// one answer; when the last copy goes away unanswered the navigation is cancelled, so a
/// forgotten decision never leaves the engine waiting and never lets an unchecked URL through.
class PolicyDecision {
 public:
  explicit PolicyDecision(std::function<void(NavigationPolicy)> answer);

  /// Answers; later calls (on any copy) do nothing.
  void operator()(NavigationPolicy policy) const;
  bool isAnswered() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace wombat::web
