#include "wombat/platform/flow/flow_coordinator.h"

#include "wombat/platform/runloop/main_thread.h"
#include "wombat/platform/rx/combine.h"
#include "wombat/platform/rx/subjects.h"
#include "wombat/platform/rx/time.h"

namespace wombat::flow {

struct FlowCoordinator::State : std::enable_shared_from_this<FlowCoordinator::State> {
  std::shared_ptr<Flow> flow;
  std::weak_ptr<State> parent;
  std::uint64_t idInParent = 0;
  std::map<std::uint64_t, std::shared_ptr<State>> children;
  std::uint64_t nextChildId = 0;
  rx::DisposeBag bag;
  std::deque<Step> queue;
  bool draining = false;
  bool running = false;
  rx::ReplaySubject<rx::Unit> endedSubject{1};

  void start(std::shared_ptr<Flow> f, std::shared_ptr<Stepper> stepper) {
    flow = std::move(f);
    running = true;
    // A flow whose root was dismissed takes no more steps from any of its steppers, and a child
    // flow leaves its parent; nothing is forwarded, since the flow did not end itself.
    std::weak_ptr<State> weak = weak_from_this();
    flow->dismissed()
        .take(1)
        .subscribe([weak](rx::Unit) {
          if (auto self = weak.lock()) self->leave();
        })
        .disposed(bag);
    if (!running) return;
    listen(stepper, rx::Observable<rx::Unit>::never(), std::nullopt);
  }

  /// Feeds `stepper`'s steps (its initial one first) into this coordinator until `until` sends,
  /// then tells the stepper it may emit. The subscription does not keep the stepper: a screen's
  /// presenter lives as long as its screen holds it.
  void listen(const std::shared_ptr<Stepper>& stepper, rx::Observable<rx::Unit> until,
              std::optional<rx::Observable<bool>> visibility) {
    rx::Observable<Step> steps = stepper->stepStream().startWith(stepper->initialStep()).observeOnMain();
    if (visibility) {
      steps =
          steps
              .withLatestFrom(*visibility, [](const Step& step, bool visible) { return std::make_pair(step, visible); })
              .filter([](const auto& pair) { return pair.second; })
              .map([](const auto& pair) { return pair.first; });
    }
    steps = steps.filter([](const Step& step) { return !step.isNone(); }).takeUntil(until);
    std::weak_ptr<State> weak = weak_from_this();
    steps
        .subscribe([weak](const Step& step) {
          if (auto self = weak.lock()) self->accept(step);
        })
        .disposed(bag);
    stepper->readyToEmitSteps();
  }

  /// Queues `step`; handles the queue unless a step is being handled already (a step emitted
  /// during a navigation is handled right after it).
  void accept(const Step& step) {
    if (!running) return;
    queue.push_back(step);
    if (draining) return;
    draining = true;
    auto keepAlive = shared_from_this();
    while (!queue.empty() && running) {
      Step next = std::move(queue.front());
      queue.pop_front();
      handle(next);
    }
    queue.clear();
    draining = false;
  }

  void handle(const Step& step) {
    std::weak_ptr<State> weak = weak_from_this();
    flow->adapt(step)
        .subscribe([weak](const Step& adapted) {
          if (auto self = weak.lock(); self && self->running) self->navigate(adapted);
        })
        .disposed(bag);
  }

  void navigate(const Step& step) {
    auto keepAlive = shared_from_this();
    FlowContributors contributors = flow->navigate(step);
    if (contributors.kind() == FlowContributors::Kind::end) {
      markReady();
      end(contributors.forwardedStep());
      return;
    }
    for (const auto& contributor : contributors.contributors()) {
      if (!running) break;
      contribute(contributor);
    }
    // Ready only now: whoever shows the flow's root on readiness may make a screen appear at
    // once, and that screen's steps must find its contributor already heard.
    markReady();
  }

  void markReady() { flow->markReady(); }

  void contribute(const FlowContributor& contributor) {
    if (!contributor.presentable || !contributor.stepper) return;
    if (auto childFlow = std::dynamic_pointer_cast<Flow>(contributor.presentable)) {
      auto child = std::make_shared<State>();
      child->parent = weak_from_this();
      child->idInParent = nextChildId++;
      children.emplace(child->idInParent, child);
      child->start(childFlow, contributor.stepper);
      return;
    }
    auto until =
        contributor.allowStepWhenDismissed ? rx::Observable<rx::Unit>::never() : contributor.presentable->dismissed();
    std::optional<rx::Observable<bool>> visibility;
    if (!contributor.allowStepWhenNotPresented) visibility = contributor.presentable->visibility();
    listen(contributor.stepper, until, visibility);
  }

  void end(const Step& forwarded) {
    auto keepAlive = shared_from_this();
    if (!running) return;
    stop();
    endedSubject.onNext(rx::Unit{});
    if (auto p = parent.lock()) {
      p->children.erase(idInParent);
      p->accept(forwarded);
    }
  }

  /// Stops the flow after its root was dismissed.
  void leave() {
    auto keepAlive = shared_from_this();
    stop();
    if (auto p = parent.lock()) p->children.erase(idInParent);
  }

  void stop() {
    if (!running) return;
    running = false;
    queue.clear();
    bag.dispose();
    auto kids = std::move(children);
    children.clear();
    for (auto& [id, child] : kids) child->stop();
  }
};

FlowCoordinator::FlowCoordinator() : state_(std::make_shared<State>()) {}

FlowCoordinator::~FlowCoordinator() { state_->stop(); }

void FlowCoordinator::coordinate(std::shared_ptr<Flow> flow, std::shared_ptr<Stepper> stepper) {
  WOMBAT_ASSERT_MAIN();
  if (!flow || !stepper || state_->running || state_->flow) return;
  state_->start(std::move(flow), std::move(stepper));
}

bool FlowCoordinator::isCoordinating() const { return state_->running; }

rx::Observable<rx::Unit> FlowCoordinator::ended() const { return state_->endedSubject.asObservable(); }

}  // namespace wombat::flow
