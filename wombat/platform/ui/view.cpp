/*
 * Implements the view tree on top of a parallel tree of layers, which hold the geometry and
 * appearance. Setters report old and new values to the animator while an animation is being
 * recorded, then write to the layer; size changes go on to autoresizing and layout. Layout and
 * display are only marked here and queued for a later pass, unless layout is asked for at once.
 * Tree changes keep subviews and layers in step and run the move hooks around them. Coordinate
 * conversion, hit testing and the responder chain walk the same parent links.
 */
#include "wombat/platform/ui/view.h"

#include <algorithm>

#include "wombat/platform/runloop/main_thread.h"
#include "wombat/platform/ui/animation.h"
#include "wombat/platform/ui/gesture_recognizer.h"
#include "wombat/platform/ui/layout_cycle.h"
#include "wombat/platform/ui/window.h"

namespace wombat::ui {

View::View(const Rect& frame) : layer_(Layer::create()) {
  layer_->view_ = this;
  layer_->setFrame(frame);
}

View::~View() {
  // Something else may still hold the layer, so its plain pointer back to this view is cleared.
  layer_->view_ = nullptr;
  for (auto& r : recognizers_) r->detach();
}

// Geometry ---------------------------------------------------------------------------------------

void View::setFrame(const Rect& frame) {
  Rect old = this->frame();
  // Compares bounds sizes, not frame sizes, since layout works in bounds. A frame that only moves
  // causes no layout.
  Size oldSize = bounds().size();
  if (Animator::shared().isAnimating()) Animator::shared().noteChange(*this, AnimatedProperty::frame, old, frame);
  layer_->setFrame(frame);
  if (bounds().size() != oldSize) boundsSizeDidChange(oldSize);
  notifyObservers(ObservedProperty::frame);
}

void View::setBounds(const Rect& bounds) {
  Rect old = this->bounds();
  if (Animator::shared().isAnimating()) Animator::shared().noteChange(*this, AnimatedProperty::bounds, old, bounds);
  layer_->setBounds(bounds);
  // A change of origin alone, as in scrolling, skips autoresizing and layout but still tells
  // observers.
  if (bounds.size() != old.size()) boundsSizeDidChange(old.size());
  notifyObservers(ObservedProperty::bounds);
}

void View::setCenter(Point center) {
  if (Animator::shared().isAnimating())
    Animator::shared().noteChange(*this, AnimatedProperty::center, this->center(), center);
  layer_->setPosition(center);
  notifyObservers(ObservedProperty::center);
}

void View::setTransform(const AffineTransform& transform) {
  if (Animator::shared().isAnimating()) {
    Animator::shared().noteChange(*this, AnimatedProperty::transform, Transform3D::fromAffine(this->transform()),
                                  Transform3D::fromAffine(transform));
  }
  layer_->setAffineTransform(transform);
}

void View::boundsSizeDidChange(Size oldSize) {
  // Autoresizing runs at once against the old size; the layout marked next comes later and can
  // override its frames.
  if (autoresizesSubviews_) resizeSubviews(oldSize);
  setNeedsLayout();
}

namespace {

// Spreads `delta` over the flexible parts of one axis in proportion to their sizes (evenly when they
// are all zero), as autoresizing does.
void distribute(double delta, bool flexLead, bool flexSize, bool flexTrail, double lead, double size, double trail,
                double& newLead, double& newSize) {
  newLead = lead;
  newSize = size;
  // For lead 10, size 60, trail 30 and a delta of 20 with both margins flexible, the total is 40:
  // the lead grows by 5 and the trail takes the other 15.
  double total = (flexLead ? lead : 0) + (flexSize ? size : 0) + (flexTrail ? trail : 0);
  int count = int(flexLead) + int(flexSize) + int(flexTrail);
  if (count == 0) return;
  auto share = [&](bool flex, double part) {
    if (!flex) return 0.0;
    // A subview reaching past its parent has a negative trail, so the total can be zero or less;
    // the delta is then split evenly.
    return total > 0 ? delta * part / total : delta / count;
  };
  newLead = lead + share(flexLead, lead);
  newSize = size + share(flexSize, size);
}

}  // namespace

void View::resizeSubviews(Size oldSize) {
  Size newSize = bounds().size();
  double dw = newSize.width - oldSize.width;
  double dh = newSize.height - oldSize.height;
  // Iterates over a copy, because setting a frame runs observers and overrides that may change the
  // list.
  for (const auto& sub : std::vector<std::shared_ptr<View>>(subviews_)) {
    AutoresizingMask m = sub->autoresizingMask_;
    if (m.bits == AutoresizingMask::none) continue;
    Rect f = sub->frame();
    Rect r = f;
    // The trailing margin is measured in the old size, as the subview's frame still dates from
    // before the change.
    distribute(dw, m.contains(AutoresizingMask::flexibleLeftMargin), m.contains(AutoresizingMask::flexibleWidth),
               m.contains(AutoresizingMask::flexibleRightMargin), f.x, f.width, oldSize.width - f.maxX(), r.x, r.width);
    distribute(dh, m.contains(AutoresizingMask::flexibleTopMargin), m.contains(AutoresizingMask::flexibleHeight),
               m.contains(AutoresizingMask::flexibleBottomMargin), f.y, f.height, oldSize.height - f.maxY(), r.y,
               r.height);
    // Both axes go into one assignment, and an unchanged frame is left alone so that its observers
    // stay quiet.
    if (r != f) sub->setFrame(r);
  }
}

// Tree -------------------------------------------------------------------------------------------

std::shared_ptr<Window> View::window() const {
  const View* v = this;
  while (auto parent = v->superview_.lock()) v = parent.get();
  // Gives null if the topmost view is not a window, or is not owned by a shared pointer yet. A
  // window is its own window.
  auto root = std::static_pointer_cast<const View>(v->weak_from_this().lock());
  return std::dynamic_pointer_cast<Window>(std::const_pointer_cast<View>(root));
}

std::shared_ptr<View> View::rootView() {
  std::shared_ptr<View> v = sharedView();
  while (auto parent = v->superview()) v = parent;
  return v;
}

// A view counts as its own descendant; the walk goes up from here, so its cost is the depth of the
// tree.
bool View::isDescendant(const View& ancestor) const {
  for (const View* v = this; v != nullptr;) {
    if (v == &ancestor) return true;
    auto parent = v->superview_.lock();
    v = parent.get();
  }
  return false;
}

void View::addSubview(const std::shared_ptr<View>& view) { attachSubview(view, subviews_.size()); }

void View::insertSubview(const std::shared_ptr<View>& view, std::size_t index) { attachSubview(view, index); }

void View::insertSubviewAbove(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling) {
  auto it = std::find(subviews_.begin(), subviews_.end(), sibling);
  if (it == subviews_.end()) return addSubview(view);
  std::size_t index = static_cast<std::size_t>(it - subviews_.begin()) + 1;
  if (view && view->superview().get() == this) {
    auto own = std::find(subviews_.begin(), subviews_.end(), view);
    // The index must fit the list after the view is taken out. Moving A above C in [A, B, C] gives
    // 3, less 1 for A itself, and so [B, C, A].
    if (own < it) --index;
  }
  attachSubview(view, index);
}

void View::insertSubviewBelow(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling) {
  auto it = std::find(subviews_.begin(), subviews_.end(), sibling);
  if (it == subviews_.end()) return addSubview(view);
  std::size_t index = static_cast<std::size_t>(it - subviews_.begin());
  if (view && view->superview().get() == this) {
    auto own = std::find(subviews_.begin(), subviews_.end(), view);
    // Same correction as for inserting above: moving A below C in [A, B, C] gives 2 less 1, and so
    // [B, A, C].
    if (own < it) --index;
  }
  attachSubview(view, index);
}

// The common path for adding, inserting and reordering. Null, the view itself and its own
// ancestors are refused without a word, as an ancestor would close a loop in the tree.
void View::attachSubview(const std::shared_ptr<View>& view, std::size_t index) {
  WOMBAT_ASSERT_MAIN();
  if (!view || view.get() == this || isDescendant(*view)) return;
  // Leaving the old parent's list may drop the last other reference, so one is held until the end.
  auto keep = view;
  if (view->superview().get() == this) {
    // Reordering among the same siblings: no move hooks run.
    subviews_.erase(std::find(subviews_.begin(), subviews_.end(), view));
    // Callers may pass the old size to mean the end; once the view is taken out, that is one too
    // many.
    index = std::min(index, subviews_.size());
    subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(index), view);
  } else {
    // Both windows are read before the move, since the answer comes from the parent links about to
    // change. Within one window no window hooks run.
    auto oldWindow = view->window();
    auto newWindow = window();
    view->willMoveToSuperview(this);
    if (oldWindow != newWindow) view->notifyWillMoveToWindow(newWindow.get());
    view->detachFromSuperview();
    // The hooks and the detaching above may have shortened the list.
    index = std::min(index, subviews_.size());
    subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(index), view);
    view->superview_ = std::static_pointer_cast<View>(shared_from_this());
    view->didMoveToSuperview();
    if (oldWindow != newWindow) view->notifyDidMoveToWindow();
    // A view with its own tint keeps it under any parent; others may inherit a new one.
    if (!view->tintColor_) view->notifyTintChanged();
    didAddSubview(*view);
  }
  // The subview's layer goes just below the layer of the next subview, so free sublayers keep
  // their places relative to the subviews.
  std::size_t at = static_cast<std::size_t>(std::find(subviews_.begin(), subviews_.end(), view) - subviews_.begin());
  if (at + 1 < subviews_.size()) {
    layer_->insertSublayerBelow(view->layer_, subviews_[at + 1]->layer_);
  } else {
    layer_->addSublayer(view->layer_);
  }
  view->setNeedsLayout();
  setNeedsLayout();
}

// Unlinks list entry, layer and parent pointer together. It runs no move hooks, so callers call
// those around it.
void View::detachFromSuperview() {
  auto parent = superview();
  if (!parent) return;
  parent->willRemoveSubview(*this);
  auto& list = parent->subviews_;
  auto it = std::find_if(list.begin(), list.end(), [&](const auto& v) { return v.get() == this; });
  // Keeps this view alive through the rest of the function if the list held its last reference.
  auto keep = it != list.end() ? *it : nullptr;
  if (it != list.end()) list.erase(it);
  layer_->removeFromSuperlayer();
  superview_.reset();
  parent->setNeedsLayout();
}

void View::removeFromSuperview() {
  WOMBAT_ASSERT_MAIN();
  auto parent = superview();
  if (!parent) return;
  auto keep = sharedView();
  // Must be read before detaching; afterwards the walk up would stop at this view.
  auto oldWindow = window();
  willMoveToSuperview(nullptr);
  if (oldWindow) notifyWillMoveToWindow(nullptr);
  detachFromSuperview();
  didMoveToSuperview();
  if (oldWindow) notifyDidMoveToWindow();
  if (!tintColor_) notifyTintChanged();
}

void View::bringSubviewToFront(const std::shared_ptr<View>& view) {
  if (view && view->superview().get() == this) attachSubview(view, subviews_.size());
}

void View::sendSubviewToBack(const std::shared_ptr<View>& view) {
  if (!view || view->superview().get() != this) return;
  subviews_.erase(std::find(subviews_.begin(), subviews_.end(), view));
  subviews_.insert(subviews_.begin(), view);
  // Layer index 0 puts it beneath free sublayers as well, while attaching would place it just
  // below the next subview's layer.
  layer_->insertSublayer(view->layer_, 0);
}

void View::notifyWillMoveToWindow(Window* window) {
  willMoveToWindow(window);
  // Parents hear before their children, and the copy lets a hook add or remove subviews.
  for (const auto& sub : std::vector<std::shared_ptr<View>>(subviews_)) sub->notifyWillMoveToWindow(window);
}

void View::notifyDidMoveToWindow() {
  didMoveToWindow();
  for (const auto& sub : std::vector<std::shared_ptr<View>>(subviews_)) sub->notifyDidMoveToWindow();
}

// Searches depth first from this view, back to front, so the first match wins when tags repeat.
std::shared_ptr<View> View::viewWithTag(int tag) {
  if (tag_ == tag) return sharedView();
  for (const auto& sub : subviews_) {
    if (auto found = sub->viewWithTag(tag)) return found;
  }
  return nullptr;
}

// Appearance -------------------------------------------------------------------------------------

void View::setBackgroundColor(std::optional<Color> color) {
  // Needs a colour on both sides: going to or from no colour leaves nothing to animate between and
  // applies directly.
  if (Animator::shared().isAnimating() && color && layer_->backgroundColor()) {
    Animator::shared().noteChange(*this, AnimatedProperty::backgroundColor, *layer_->backgroundColor(), *color);
  }
  layer_->setBackgroundColor(color);
}

void View::setAlpha(double alpha) {
  if (Animator::shared().isAnimating())
    Animator::shared().noteChange(*this, AnimatedProperty::alpha, this->alpha(), alpha);
  layer_->setOpacity(alpha);
}

void View::setHidden(bool hidden) {
  bool was = layer_->isHidden();
  layer_->setHidden(hidden);
  if (was && !hidden) enqueuePass();  // a view shown again is drawn if it was marked while hidden
}

Color View::tintColor() const {
  // The nearest view with its own tint decides, starting with this one; with none up to the root,
  // it is system blue.
  for (const View* v = this; v != nullptr;) {
    if (v->tintColor_) return *v->tintColor_;
    auto parent = v->superview_.lock();
    v = parent.get();
  }
  return Color::systemBlue();
}

void View::setTintColor(std::optional<Color> color) {
  tintColor_ = color;
  notifyTintChanged();
}

void View::notifyTintChanged() {
  tintColorDidChange();
  for (const auto& sub : std::vector<std::shared_ptr<View>>(subviews_)) {
    // Stops at subviews with their own tint, as nothing below them inherits this one.
    if (!sub->tintColor_) sub->notifyTintChanged();
  }
}

// Layout and display ------------------------------------------------------------------------------

void View::enqueuePass() {
  // Queues a view once at most. In a constructor no shared pointer owns it yet, so only its mark
  // stays; attaching it to a parent marks and queues it again.
  if (queuedForPass_ || weak_from_this().expired()) return;
  queuedForPass_ = true;
  LayoutCycle::enqueue(*this);
}

void View::setNeedsLayout() {
  needsLayout_ = true;
  enqueuePass();
}

void View::setNeedsDisplay() {
  needsDisplay_ = true;
  layer_->contentDidChange();
  enqueuePass();
}

void View::layoutIfNeeded() {
  WOMBAT_ASSERT_MAIN();
  // Ancestors that wait for layout go first, as their layout may move or resize this view.
  std::shared_ptr<View> top = sharedView();
  // Goes on to the root and keeps the highest marked ancestor. If the grandparent is marked and
  // the parent is not, the pass starts at the grandparent.
  for (auto v = superview(); v; v = v->superview()) {
    if (v->needsLayout_) top = v;
  }
  top->runLayoutPass();
}

void View::runLayoutPass() {
  if (needsLayout_) {
    // Cleared first, so a mark made during layout survives for a later pass. Subviews follow their
    // parent, whose layout may have sized them, and are visited even when this view was not
    // marked.
    needsLayout_ = false;
    layoutSubviews();
  }
  for (const auto& sub : std::vector<std::shared_ptr<View>>(subviews_)) sub->runLayoutPass();
}

void View::displayIfNeeded() {
  if (!needsDisplay_) return;
  needsDisplay_ = false;  // cleared first: a draw that marks the view again is drawn in a later pass
  draw(bounds());
}

void View::runDisplayPass() {
  // Skips the whole subtree and leaves its display marks set, which is why showing a view again
  // queues a pass.
  if (isHidden()) return;
  displayIfNeeded();
  for (const auto& sub : std::vector<std::shared_ptr<View>>(subviews_)) sub->runDisplayPass();
}

void View::sizeToFit() {
  Rect f = frame();
  Size s = sizeThatFits(f.size());
  setFrame({f.x, f.y, s.width, s.height});
}

EdgeInsets View::safeAreaInsets() const {
  auto w = window();
  // A window, or a view outside one, gets empty insets here.
  if (!w || w.get() == this) return {};
  EdgeInsets wi = w->safeAreaInsets();
  Rect r = convert(bounds(), w.get());
  Rect safe = w->bounds().insetBy(wi);
  auto clamp = [](double v, double max) { return std::clamp(v, 0.0, std::max(0.0, max)); };
  // Each inset is how far the view reaches into the unsafe edge, from 0 to its own size. With a
  // top inset of 44, a view at y 20 and 100 high gets 24, and one at y 50 gets 0.
  return {clamp(safe.minY() - r.minY(), r.height), clamp(safe.minX() - r.minX(), r.width),
          clamp(r.maxY() - safe.maxY(), r.height), clamp(r.maxX() - safe.maxX(), r.width)};
}

void View::addConstraint(const std::shared_ptr<LayoutConstraint>& constraint) {
  // Null and constraints already in the list are ignored, so one removal is enough.
  if (constraint && std::find(constraints_.begin(), constraints_.end(), constraint) == constraints_.end()) {
    constraints_.push_back(constraint);
  }
}

void View::removeConstraint(const std::shared_ptr<LayoutConstraint>& constraint) {
  constraints_.erase(std::remove(constraints_.begin(), constraints_.end(), constraint), constraints_.end());
}

// Observers ---------------------------------------------------------------------------------------

rx::Disposable View::observe(ObservedProperty property, std::function<void()> handler) {
  std::uint64_t id = nextObserverId_++;
  observers_.push_back({id, property, std::make_shared<std::function<void()>>(std::move(handler))});
  // The raw pointer is used only after the weak one locks, so disposing after the view is gone
  // does nothing.
  std::weak_ptr<Responder> weak = weak_from_this();
  View* raw = this;
  return rx::Disposable::create([weak, raw, id] {
    auto self = weak.lock();
    if (!self) return;
    auto& list = raw->observers_;
    list.erase(std::remove_if(list.begin(), list.end(), [&](const Observer& o) { return o.id == id; }), list.end());
  });
}

void View::notifyObservers(ObservedProperty property) {
  if (observers_.empty()) return;
  // Handlers are collected before any runs, so they may add or drop observers. One dropped during
  // this round still runs if it was already collected.
  std::vector<std::shared_ptr<std::function<void()>>> handlers;
  for (const auto& o : observers_) {
    if (o.property == property) handlers.push_back(o.handler);
  }
  for (const auto& h : handlers) (*h)();
}

// Conversion --------------------------------------------------------------------------------------

Point View::pointToSuperview(Point p) const {
  const AffineTransform t = transform();
  Rect b = bounds();
  // Shifts by the two origins. With a bounds origin of 50 and a frame origin of 100, a point at 60
  // lands at 110.
  if (t.isIdentity()) {
    Rect f = frame();
    return {p.x - b.x + f.x, p.y - b.y + f.y};
  }
  Point c = center();
  // A transform turns about the middle of the bounds, so the point is taken relative to it,
  // transformed, then set down around the centre in the superview.
  Point local{p.x - (b.x + b.width / 2), p.y - (b.y + b.height / 2)};
  Point q = t.apply(local);
  return {q.x + c.x, q.y + c.y};
}

Point View::pointFromSuperview(Point p) const {
  const AffineTransform t = transform();
  Rect b = bounds();
  if (t.isIdentity()) {
    Rect f = frame();
    return {p.x - f.x + b.x, p.y - f.y + b.y};
  }
  Point c = center();
  // The exact reverse order of the way up: off the centre, through the inverse, back to the bounds
  // origin.
  Point q = t.inverted().apply(Point{p.x - c.x, p.y - c.y});
  return {q.x + b.x + b.width / 2, q.y + b.y + b.height / 2};
}

Point View::convert(Point point, const View* to) const {
  if (to == this) return point;
  const View* root = this;
  Point p = point;
  // Climbs to the root, even when the two views share a nearer ancestor, then goes down the
  // target's chain.
  while (auto parent = root->superview_.lock()) {
    p = root->pointToSuperview(p);
    root = parent.get();
  }
  // With no target the point stays in the coordinates of this view's root.
  if (to == nullptr) return p;
  std::vector<const View*> chain;
  const View* otherRoot = to;
  chain.push_back(to);
  while (auto parent = otherRoot->superview_.lock()) {
    otherRoot = parent.get();
    chain.push_back(otherRoot);
  }
  if (otherRoot != root) {
    // Different trees meet in screen coordinates, through the roots' frames.
    p = root->pointToSuperview(p);
    p = otherRoot->pointFromSuperview(p);
  }
  // Starts one past the root, as the point is already in the root's coordinates.
  for (auto it = chain.rbegin() + 1; it != chain.rend(); ++it) p = (*it)->pointFromSuperview(p);
  return p;
}

Point View::convertFrom(Point point, const View* from) const {
  if (from == nullptr) {
    std::vector<const View*> chain;
    // The root stays out of the chain: a null source means the point is already in its
    // coordinates.
    for (const View* v = this;;) {
      auto parent = v->superview_.lock();
      if (!parent) break;
      chain.push_back(v);
      v = parent.get();
    }
    Point p = point;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) p = (*it)->pointFromSuperview(p);
    return p;
  }
  return from->convert(point, this);
}

Rect View::convert(const Rect& rect, const View* to) const {
  // Works through points, since a rotation on the way can leave the sides slanted.
  return mappedBoundingRect(rect, [this, to](Point p) { return convert(p, to); });
}

Rect View::convertFrom(const Rect& rect, const View* from) const {
  return mappedBoundingRect(rect, [this, from](Point p) { return convertFrom(p, from); });
}

// Hit testing and responders ------------------------------------------------------------------------

std::shared_ptr<View> View::hitTest(Point point, const Event* event) {
  if (isHidden() || !userInteractionEnabled_ || alpha() < 0.01) return nullptr;
  // A miss here rules out the subviews too, even where they stick out of the bounds.
  if (!pointInside(point, event)) return nullptr;
  // Back to front is list order, so the reverse asks the topmost subview first; this view answers
  // only if none of them does.
  for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
    auto sub = *it;  // a hit test may change the tree
    if (auto hit = sub->hitTest(sub->pointFromSuperview(point), event)) return hit;
  }
  return sharedView();
}

bool View::pointInside(Point point, const Event* event) const { return bounds().contains(point); }

void View::addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
  if (!recognizer) return;
  if (auto owner = recognizer->view()) {
    if (owner.get() == this) return;
    // A recogniser belongs to one view at a time, so it leaves the old one before joining this
    // one.
    owner->removeGestureRecognizer(recognizer);
  }
  recognizers_.push_back(recognizer);
  recognizer->attach(sharedView());
}

void View::removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
  auto it = std::find(recognizers_.begin(), recognizers_.end(), recognizer);
  if (it == recognizers_.end()) return;
  recognizers_.erase(it);
  recognizer->detach();
}

std::shared_ptr<Responder> View::nextResponder() const {
  // A view with a controller passes to it before the superview.
  if (auto controller = controller_.lock()) return controller;
  return superview();
}

bool View::endEditing(bool force) {
  auto current = Responder::currentFirstResponder();
  auto view = std::dynamic_pointer_cast<View>(current);
  // With no first responder in this subtree there is nothing to end, which counts as success.
  if (!view || !view->isDescendant(*this)) return true;
  if (force) {
    view->resignFirstResponder();
    // Forcing ignores the answer of the resign call and reports whether the view really gave up
    // the role.
    return !view->isFirstResponder();
  }
  return view->resignFirstResponder();
}

}  // namespace wombat::ui
