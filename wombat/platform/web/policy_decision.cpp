/*
 * Copies of a decision share one `State`: its flag lets only the first call through, and its
 * destructor sends a cancel if none came.
 */
#include "wombat/platform/web/policy_decision.h"

#include <utility>

namespace wombat::web {

struct PolicyDecision::State {
  std::function<void(NavigationPolicy)> answer;
  bool answered = false;

  ~State() {
    if (!answered && answer) answer(NavigationPolicy::cancel);
  }
};

PolicyDecision::PolicyDecision(std::function<void(NavigationPolicy)> answer) : state_(std::make_shared<State>()) {
  state_->answer = std::move(answer);
}

void PolicyDecision::operator()(NavigationPolicy policy) const {
  if (state_->answered) return;
  // Set before the handler runs, so a call made from inside it returns early.
  state_->answered = true;
  auto answer = std::move(state_->answer);
  if (answer) answer(policy);
}

bool PolicyDecision::isAnswered() const { return state_->answered; }

}  // namespace wombat::web
