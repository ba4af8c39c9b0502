#include "wombat/platform/ui/layout_cycle.h"

#include <algorithm>

#include "wombat/platform/runloop/main_queue.h"
#include "wombat/platform/ui/damage_tracker.h"
#include "wombat/platform/ui/view.h"

namespace wombat::ui {

namespace {

struct PendingPass {
  std::vector<std::weak_ptr<Responder>> views;
  // The queue the pass task was posted to; a test that installs a fresh queue gets a fresh pass.
  // Held weakly rather than by address: a fresh queue may be made where a gone one was.
  std::weak_ptr<runloop::MainQueue> postedOn;
  // A layer changed with no view marked: the pass still runs, for the damage trackers.
  bool layersChanged = false;
  bool running = false;
};

using PassObserver = std::function<void(const std::vector<std::shared_ptr<View>>&)>;
std::vector<std::pair<std::uint64_t, std::shared_ptr<PassObserver>>>& passObservers() {
  static std::vector<std::pair<std::uint64_t, std::shared_ptr<PassObserver>>> observers;
  return observers;
}

PendingPass& pending() {
  static PendingPass p;
  return p;
}

void runPass() {
  auto& p = pending();
  p.postedOn.reset();
  p.layersChanged = false;
  p.running = true;
  auto views = std::move(p.views);
  p.views.clear();
  std::vector<std::shared_ptr<View>> roots;
  for (const auto& weak : views) {
    auto view = std::static_pointer_cast<View>(weak.lock());
    if (!view) continue;
    view->queuedForPassFlagReset();
    auto root = view->rootView();
    if (std::find(roots.begin(), roots.end(), root) == roots.end()) roots.push_back(root);
  }
  for (const auto& root : roots) root->layoutIfNeeded();
  for (const auto& root : roots) root->displayPassFromCycle();
  p.running = false;
  // What the pass changed is compared once, at its end.
  DamageTracker::afterPass();
  // A copy: an observer may add or remove observers.
  auto observers = passObservers();
  for (const auto& [id, observer] : observers) (*observer)(roots);
}

void post() {
  auto& p = pending();
  auto queue = runloop::MainQueue::sharedPtr();
  if (p.postedOn.lock() == queue) return;
  p.postedOn = queue;
  queue->post([] {
    if (!pending().postedOn.expired()) runPass();
  });
}

}  // namespace

void LayoutCycle::enqueue(View& view) {
  auto& p = pending();
  p.views.push_back(view.weak_from_this());
  post();
}

void LayoutCycle::requestPass() {
  auto& p = pending();
  if (p.running || (p.layersChanged && !p.postedOn.expired())) return;
  p.layersChanged = true;
  post();
}

void LayoutCycle::runPendingPass() {
  if (pending().views.empty() && !pending().layersChanged) return;
  runPass();
}

std::uint64_t LayoutCycle::addPassObserver(PassObserver observer) {
  static std::uint64_t nextId = 1;
  const auto id = nextId++;
  passObservers().emplace_back(id, std::make_shared<PassObserver>(std::move(observer)));
  return id;
}

void LayoutCycle::removePassObserver(std::uint64_t id) {
  auto& observers = passObservers();
  observers.erase(std::remove_if(observers.begin(), observers.end(), [id](const auto& e) { return e.first == id; }),
                  observers.end());
}

bool LayoutCycle::isPassPending() {
  return pending().postedOn.lock() == runloop::MainQueue::sharedPtr() && !pending().views.empty();
}

}  // namespace wombat::ui
