/*
 * Keeps a registry of live trackers and, for each, a list of damaged rectangles. An update walks
 * the drawn layers from the root, compares each with its entry in seen_, and sends old and new
 * areas to addDamage(), which clips and merges them into damage_. take() runs the same update
 * before emptying the list. The two entry points share told_: afterPass() sets it when it calls a
 * handler, and that tracker's handler is not called again until take() clears it.
 */
#include "wombat/platform/ui/damage_tracker.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "wombat/platform/ui/layer.h"
#include "wombat/platform/ui/layer_extent.h"
#include "wombat/platform/ui/layout_cycle.h"
#include "wombat/platform/ui/view.h"

namespace wombat::ui {
namespace {

// Past this many separate areas, one rectangle around them all is cheaper to redraw than to clip by.
constexpr std::size_t kMostAreas = 16;

std::vector<DamageTracker*>& damageTrackers() {
  static std::vector<DamageTracker*> trackers;
  return trackers;
}

// Edges count, unlike in Rect::intersects, so two areas that merely share a border become one.
bool touchesOrOverlaps(const Rect& a, const Rect& b) {
  return a.x <= b.x + b.width && b.x <= a.x + a.width && a.y <= b.y + b.height && b.y <= a.y + a.height;
}

}  // namespace

DamageTracker::DamageTracker(View& root, std::function<void()> onDamage) : root_(root), onDamage_(std::move(onDamage)) {
  damageTrackers().push_back(this);
  update();
}

DamageTracker::~DamageTracker() { std::erase(damageTrackers(), this); }

void DamageTracker::noteLayerChange() {
  if (!damageTrackers().empty()) LayoutCycle::requestPass();
}

void DamageTracker::afterPass() {
  // A copy, because a handler may create or destroy trackers and so change the registry during the
  // loop.
  const auto trackers = damageTrackers();
  for (DamageTracker* tracker : trackers) {
    // A handler may have destroyed a later tracker's window.
    if (std::find(damageTrackers().begin(), damageTrackers().end(), tracker) == damageTrackers().end()) continue;
    tracker->update();
    if (!tracker->hasDamage() || tracker->told_) continue;
    // Set before the call, so that a handler which takes the damage at once leaves the flag
    // cleared.
    tracker->told_ = true;
    // The copy keeps the callable alive even if the handler destroys its own tracker.
    auto handler = tracker->onDamage_;
    if (handler) handler();
  }
}

void DamageTracker::update() {
  // Entries that visit() does not stamp with this new number belong to layers no longer drawn; the
  // loop below damages their last area and drops them.
  ++sweep_;
  const Layer& rootLayer = *root_.layer();
  rootBounds_ = rootLayer.bounds().standardized();
  visit(rootLayer, AffineTransform::translation(0, 0));
  for (auto it = seen_.begin(); it != seen_.end();) {
    if (it->second.sweep == sweep_) {
      ++it;
      continue;
    }
    addDamage(it->second.area);
    it = seen_.erase(it);
  }
}

void DamageTracker::visit(const Layer& layer, const AffineTransform& toRoot) {
  const Rect area = toRoot.apply(paintedExtent(layer));
  // An existing entry is left as it was, so the old area is still there to compare and damage.
  auto [it, added] = seen_.try_emplace(&layer, Seen{layer.drawGeneration(), area, sweep_});
  if (added) {
    addDamage(area);
  } else {
    Seen& seen = it->second;
    if (seen.generation != layer.drawGeneration() || seen.area != area) {
      addDamage(seen.area);
      addDamage(area);
    }
    seen = Seen{layer.drawGeneration(), area, sweep_};
  }
  for (const auto& sublayer : layer.sublayers()) {
    // Not drawn, so not seen: what it drew before is damaged by the sweep.
    if (sublayer->isHidden() || sublayer->opacity() <= 0) continue;
    visit(*sublayer, transformToSuperlayer(*sublayer).concat(toRoot));
  }
}

void DamageTracker::addDamage(Rect area) {
  area = area.standardized();
  if (area.width <= 0 || area.height <= 0 || !std::isfinite(area.width) || !std::isfinite(area.height)) return;
  // Antialiased edges reach into the next pixel; whole points keep every scale's pixels covered.
  const double x0 = std::max(std::floor(area.x - 1), std::floor(rootBounds_.x));
  // An area from y 111.5 to 162.5 becomes 110 to 164.
  const double y0 = std::max(std::floor(area.y - 1), std::floor(rootBounds_.y));
  const double x1 = std::min(std::ceil(area.maxX() + 1), std::ceil(rootBounds_.maxX()));
  const double y1 = std::min(std::ceil(area.maxY() + 1), std::ceil(rootBounds_.maxY()));
  if (x1 <= x0 || y1 <= y0) return;
  Rect merged{x0, y0, x1 - x0, y1 - y0};
  // A grown rectangle may reach one already passed over, so the scan restarts after each merge;
  // erasing also invalidates the iterator.
  for (bool grew = true; grew;) {
    grew = false;
    for (auto it = damage_.begin(); it != damage_.end(); ++it) {
      if (!touchesOrOverlaps(*it, merged)) continue;
      merged = merged.unionWith(*it);
      damage_.erase(it);
      grew = true;
      break;
    }
  }
  damage_.push_back(merged);
  if (damage_.size() > kMostAreas) {
    Rect all = damage_.front();
    for (const auto& r : damage_) all = all.unionWith(r);
    damage_ = {all};
  }
}

std::vector<Rect> DamageTracker::take() {
  update();
  told_ = false;
  return std::exchange(damage_, {});
}

}  // namespace wombat::ui
