#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "wombat/platform/flow/stepper.h"
#include "wombat/platform/rx/single.h"

namespace wombat::flow {

/// Something a flow shows: a screen, or a flow. The coordinator watches it to decide whether its
/// stepper's steps are still taken. Both streams should send their current state at once.
class Presentable {
 public:
  virtual ~Presentable() = default;
  /// Whether the presentable is displayed (true by default).
  virtual rx::Observable<bool> visibility() const { return rx::Observable<bool>::just(true); }
  /// Sends once the presentable was dismissed (never by default).
  virtual rx::Observable<rx::Unit> dismissed() const { return rx::Observable<rx::Unit>::never(); }
};

/// What a flow asks the coordinator to listen to next: `stepper`'s steps, while `presentable` is
/// displayed and until it is dismissed (unless allowed otherwise). A presentable that is a Flow
/// is started as a child flow with `stepper`.
struct FlowContributor {
  std::shared_ptr<Presentable> presentable;
  std::shared_ptr<Stepper> stepper;
  bool allowStepWhenNotPresented = false;
  bool allowStepWhenDismissed = false;
};

/// The answer of a flow to a step: nothing, contributors to listen to, or the end of the flow
/// with a step forwarded to the parent flow.
class FlowContributors {
 public:
  enum class Kind { none, one, multiple, end };

  static FlowContributors none() { return FlowContributors(Kind::none, {}, NoneStep{}); }
  static FlowContributors one(FlowContributor contributor) {
    return FlowContributors(Kind::one, {std::move(contributor)}, NoneStep{});
  }
  static FlowContributors multiple(std::vector<FlowContributor> contributors) {
    return FlowContributors(Kind::multiple, std::move(contributors), NoneStep{});
  }
  /// Ends the flow; `forwardToParent` goes to the parent flow, if there is one.
  static FlowContributors end(Step forwardToParent) {
    return FlowContributors(Kind::end, {}, std::move(forwardToParent));
  }

  Kind kind() const { return kind_; }
  const std::vector<FlowContributor>& contributors() const { return contributors_; }
  const Step& forwardedStep() const { return forwarded_; }

 private:
  FlowContributors(Kind kind, std::vector<FlowContributor> contributors, Step forwarded)
      : kind_(kind), contributors_(std::move(contributors)), forwarded_(std::move(forwarded)) {}
  Kind kind_;
  std::vector<FlowContributor> contributors_;
  Step forwarded_;
};

/// A navigation flow: a root presentable, and the answer to each step. Its visibility and
/// dismissal are those of its root. The flow reports itself ready once it handled its first step
/// and the contributors of that step are heard.
class Flow : public Presentable {
 public:
  /// What the flow shows (its navigation controller).
  virtual std::shared_ptr<Presentable> root() const = 0;
  /// Performs the navigation for `step` and says what to listen to next.
  virtual FlowContributors navigate(const Step& step) = 0;
  /// Turns a step into the one handed to `navigate` (unchanged by default).
  virtual rx::Single<Step> adapt(const Step& step) { return rx::Single<Step>::just(step); }

  rx::Observable<bool> visibility() const override;
  rx::Observable<rx::Unit> dismissed() const override;

  /// False until the flow handled its first step, then true; replays its latest value.
  rx::Observable<bool> readiness() const { return ready_.asObservable(); }
  bool isReady() const { return ready_.value(); }

 private:
  friend class FlowCoordinator;
  /// What the coordinator that runs the flow calls once the flow handled its first step.
  void markReady() {
    if (!ready_.value()) ready_.accept(true);
  }
  rx::Cell<bool> ready_{false};
};

/// Helpers around flows.
struct Flows {
  /// Calls `block` with the flow's root once the flow is ready (at once when it is already),
  /// on the main queue. The flow is held weakly. Call on the main thread.
  static rx::Disposable whenReady(const std::shared_ptr<Flow>& flow,
                                  std::function<void(std::shared_ptr<Presentable> root)> block);
};

}  // namespace wombat::flow
