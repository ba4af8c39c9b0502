/*
 * Answers a flow's visibility and dismissal from its root, falling back to the base defaults while
 * there is none, and hands that root out once the flow is ready.
 */
#include "wombat/platform/flow/flow.h"

#include "wombat/platform/rx/time.h"

namespace wombat::flow {

rx::Observable<bool> Flow::visibility() const {
  auto r = root();
  return r ? r->visibility() : Presentable::visibility();
}

rx::Observable<rx::Unit> Flow::dismissed() const {
  auto r = root();
  return r ? r->dismissed() : Presentable::dismissed();
}

rx::Disposable Flows::whenReady(const std::shared_ptr<Flow>& flow,
                                std::function<void(std::shared_ptr<Presentable> root)> block) {
  std::weak_ptr<Flow> weak = flow;
  return flow->readiness()
      .filter([](bool ready) { return ready; })
      .take(1)
      .observeOnMain()
      .subscribe([weak, block](bool) {
        // The root is read at delivery; a flow destroyed before then means `block` is never
        // called.
        if (auto f = weak.lock()) block(f->root());
      });
}

}  // namespace wombat::flow
