/*
 * Holds the geometry, tree edits and keyed animations of a layer. Property changes and insertions
 * give the layer a fresh generation and notify the damage tracker, which is how a redraw is found
 * to be needed. The insert methods turn their request into an index for insertAt, which refuses
 * cycles and takes the layer out of its old parent. A parent owns its sublayers and is referred
 * back to weakly.
 */
#include "wombat/platform/ui/layer.h"

#include <algorithm>

#include "wombat/platform/ui/animation.h"
#include "wombat/platform/ui/damage_tracker.h"
#include "wombat/platform/ui/view.h"

namespace wombat::ui {

double LayerAnimation::totalDuration() const {
  if (repeatsForever()) return forever();
  // A count of zero or less still runs one cycle: 0.25 seconds, 3 repeats and autoreverse give
  // 0.25 * 3 * 2 = 1.5 seconds.
  double cycles = repeatCount > 0 ? repeatCount : 1;
  return duration * cycles * (autoreverses ? 2 : 1);
}

Layer::~Layer() {
  for (auto& [key, timer] : animationTimers_) timer.cancel();
}

std::uint64_t Layer::nextGeneration() {
  // One counter serves all layers, so two layers never share a generation; the first value handed
  // out is 1.
  static std::uint64_t last = 0;
  return ++last;
}

void Layer::contentDidChange() {
  generation_ = nextGeneration();
  DamageTracker::noteLayerChange();
}

std::shared_ptr<View> Layer::owningView() const {
  if (view_ == nullptr) return nullptr;
  return std::static_pointer_cast<View>(view_->weak_from_this().lock());
}

Point Layer::position() const { return {origin_.x + bounds_.width / 2, origin_.y + bounds_.height / 2}; }

void Layer::setPosition(Point p) { assign(origin_, Point{p.x - bounds_.width / 2, p.y - bounds_.height / 2}); }

Rect Layer::frame() const {
  Rect untransformed{origin_, bounds_.size()};
  if (transform_.isIdentity()) return untransformed;
  Point c = position();
  // Moves the centre to the origin, transforms, then moves it back, so that the layer turns about
  // its centre and not its corner.
  AffineTransform t = AffineTransform::translation(-c.x, -c.y)
                          .concat(transform_.affine())
                          .concat(AffineTransform::translation(c.x, c.y));
  return t.apply(untransformed);
}

void Layer::setFrame(const Rect& frame) {
  Rect r = frame.standardized();
  if (transform_.isIdentity()) {
    assign(origin_, r.origin());
    assign(bounds_, Rect{bounds_.x, bounds_.y, r.width, r.height});
    return;
  }
  // With a transform the frame is only a bounding box: keep its centre and take its size as the bounds.
  Point c = r.center();
  // The size must be stored before setPosition, which subtracts half of the current bounds to find
  // the origin.
  assign(bounds_, Rect{bounds_.x, bounds_.y, r.width, r.height});
  setPosition(c);
}

void Layer::setBounds(const Rect& bounds) {
  // The centre is read before the size changes: a 20 by 20 layer at (10, 10) has its centre at
  // (20, 20), so growing to 40 by 40 moves its origin to (0, 0).
  Point c = position();
  assign(bounds_, bounds);
  if (bounds.width != 0 || bounds.height != 0 || c.x != 0 || c.y != 0) setPosition(c);
}

void Layer::insertAt(const std::shared_ptr<Layer>& layer, std::size_t index) {
  if (!layer || layer.get() == this) return;
  for (auto p = superlayer(); p; p = p->superlayer()) {
    if (p == layer) return;  // a layer cannot hold its own ancestor
  }
  if (auto old = layer->superlayer()) {
    if (old.get() == this) {
      auto it = std::find(sublayers_.begin(), sublayers_.end(), layer);
      auto at = static_cast<std::size_t>(it - sublayers_.begin());
      sublayers_.erase(it);
      // Taking the layer out from below the target moves the later siblings down one, so the index
      // follows them.
      if (at < index) --index;
    } else {
      old->detachChild(layer.get());
    }
  }
  index = std::min(index, sublayers_.size());
  sublayers_.insert(sublayers_.begin() + static_cast<std::ptrdiff_t>(index), layer);
  layer->superlayer_ = weak_from_this();
  // Drawn in a new place or order: the layer's area is redrawn (what it left is found gone).
  layer->contentDidChange();
}

void Layer::addSublayer(const std::shared_ptr<Layer>& layer) {
  // Moving a present sublayer to the top: its removal shortens the list by one first.
  insertAt(layer, sublayers_.size() + 1);
}

void Layer::insertSublayer(const std::shared_ptr<Layer>& layer, std::size_t index) {
  if (layer && layer->superlayer().get() == this) {
    auto it = std::find(sublayers_.begin(), sublayers_.end(), layer);
    // Cancels the decrement in insertAt, so that the index is the layer's final place: moving A to
    // 1 in [A, B, C] passes 2, which becomes 1 after the removal and gives [B, A, C].
    if (static_cast<std::size_t>(it - sublayers_.begin()) < index) ++index;
  }
  insertAt(layer, index);
}

void Layer::insertSublayerAbove(const std::shared_ptr<Layer>& layer, const std::shared_ptr<Layer>& sibling) {
  if (!layer || layer == sibling) return;
  // Detached first so that the sibling's index is counted in a list without the layer. An unknown
  // sibling puts the layer on top here, and at the bottom in insertSublayerBelow.
  if (layer->superlayer().get() == this) detachChild(layer.get());
  auto it = std::find(sublayers_.begin(), sublayers_.end(), sibling);
  insertAt(layer, it == sublayers_.end() ? sublayers_.size() : static_cast<std::size_t>(it - sublayers_.begin()) + 1);
}

void Layer::insertSublayerBelow(const std::shared_ptr<Layer>& layer, const std::shared_ptr<Layer>& sibling) {
  if (!layer || layer == sibling) return;
  if (layer->superlayer().get() == this) detachChild(layer.get());
  auto it = std::find(sublayers_.begin(), sublayers_.end(), sibling);
  insertAt(layer, it == sublayers_.end() ? 0 : static_cast<std::size_t>(it - sublayers_.begin()));
}

void Layer::removeFromSuperlayer() {
  if (auto parent = superlayer()) parent->detachChild(this);
}

void Layer::detachChild(Layer* child) {
  auto it = std::find_if(sublayers_.begin(), sublayers_.end(), [&](const auto& l) { return l.get() == child; });
  if (it == sublayers_.end()) return;
  auto keep = *it;  // the child may be owned only by this list
  sublayers_.erase(it);
  keep->superlayer_.reset();
  // The removed layer keeps its generation, so the tracker has to be told of the change directly.
  DamageTracker::noteLayerChange();
}

void Layer::addAnimation(const LayerAnimation& animation, const std::string& key) {
  // Also cancels the timer of an earlier animation under this key, which would otherwise drop the
  // new one too soon.
  removeAnimation(key);
  animations_[key] = animation;
  Animator::shared().recordLayerAnimation(*this, animation, key);
  // An endless animation has an infinite duration that cannot become a timer delay, so it stays
  // until removed.
  if (!animation.repeatsForever() && animation.isRemovedOnCompletion) {
    auto delay =
        std::chrono::duration_cast<runloop::Duration>(std::chrono::duration<double>(animation.totalDuration()));
    animationTimers_[key] = runloop::MainQueue::shared().postAfter(delay, [weak = weak_from_this(), key] {
      if (auto self = weak.lock()) {
        self->animationTimers_.erase(key);
        self->animations_.erase(key);
      }
    });
  }
}

const LayerAnimation* Layer::animation(const std::string& key) const {
  auto it = animations_.find(key);
  return it == animations_.end() ? nullptr : &it->second;
}

std::vector<std::string> Layer::animationKeys() const {
  std::vector<std::string> keys;
  for (const auto& [key, a] : animations_) keys.push_back(key);
  return keys;
}

void Layer::removeAnimation(const std::string& key) {
  if (auto it = animationTimers_.find(key); it != animationTimers_.end()) {
    it->second.cancel();
    animationTimers_.erase(it);
  }
  animations_.erase(key);
}

void Layer::removeAllAnimations() {
  for (auto& [key, timer] : animationTimers_) timer.cancel();
  animationTimers_.clear();
  animations_.clear();
  // For a view's layer the animator's running animations on that view are interrupted as well; a
  // free layer only drops its own records.
  if (auto view = owningView()) Animator::shared().interruptAnimations(*view);
}

}  // namespace wombat::ui
