/*
 * Turns blocks of view changes into timed animations whose end values apply at once. A block opens
 * a frame on a stack, views report changes to the innermost frame through noteChange, and closing
 * the block either starts a timer on the main queue or, during a capture, hands changes and
 * completion to an InteractiveAnimation. Records are addressed by ids that keep counting when old
 * records are dropped, so recordBase_ must be subtracted before indexing. Displays read the values
 * in between from presentationAt, while an interactive animation writes them to the views itself.
 */
#include "wombat/platform/ui/animation.h"

#include <algorithm>

#include "wombat/platform/runloop/main_thread.h"
#include "wombat/platform/ui/layer.h"
#include "wombat/platform/ui/view.h"

namespace wombat::ui {

namespace {

runloop::Duration seconds(double s) {
  return std::chrono::duration_cast<runloop::Duration>(std::chrono::duration<double>(s));
}

double mix(double a, double b, double f) { return a + (b - a) * f; }

/// What every kind of animate call records before its own extras.
RecordedAnimation recordOf(AnimationKind kind, double duration, double delay, AnimationOptions options) {
  RecordedAnimation record;
  record.kind = kind;
  record.duration = duration;
  record.delay = delay;
  record.options = options;
  return record;
}

AnimationValue interpolate(const AnimationValue& from, const AnimationValue& to, double f) {
  if (from.index() != to.index()) return f < 1 ? from : to;
  if (auto a = std::get_if<double>(&from)) return mix(*a, std::get<double>(to), f);
  if (auto a = std::get_if<Point>(&from)) {
    const auto& b = std::get<Point>(to);
    return Point{mix(a->x, b.x, f), mix(a->y, b.y, f)};
  }
  if (auto a = std::get_if<Size>(&from)) {
    const auto& b = std::get<Size>(to);
    return Size{mix(a->width, b.width, f), mix(a->height, b.height, f)};
  }
  if (auto a = std::get_if<Rect>(&from)) {
    const auto& b = std::get<Rect>(to);
    return Rect{mix(a->x, b.x, f), mix(a->y, b.y, f), mix(a->width, b.width, f), mix(a->height, b.height, f)};
  }
  if (auto a = std::get_if<Color>(&from)) {
    const auto& b = std::get<Color>(to);
    return Color{mix(a->r, b.r, f), mix(a->g, b.g, f), mix(a->b, b.b, f), mix(a->a, b.a, f)};
  }
  if (auto a = std::get_if<Transform3D>(&from)) {
    const auto& b = std::get<Transform3D>(to);
    Transform3D t;
    for (std::size_t i = 0; i < 16; ++i) t.m[i] = mix(a->m[i], b.m[i], f);
    return t;
  }
  return f < 1 ? from : to;
}

// Lists the block's direct changes first, then those of the keyframes in order. Animator::end
// builds its parts list in the same order, so the two must change together.
std::vector<AnimatedChange> allChanges(const RecordedAnimation& r) {
  std::vector<AnimatedChange> list = r.changes;
  for (const auto& k : r.keyframes) list.insert(list.end(), k.changes.begin(), k.changes.end());
  return list;
}

}  // namespace

bool RecordedAnimation::changes_(const View& view, AnimatedProperty property) const {
  for (const auto& c : allChanges(*this)) {
    // Comparing the locked pointer means a change whose view is gone matches nothing.
    if (c.property == property && c.view.lock().get() == &view) return true;
  }
  return false;
}

Animator& Animator::shared() {
  // Never destroyed: animations still running at exit hold views and their controllers, whose
  // destructors reach process-wide objects (the main queue) that exit may have destroyed first.
  static auto* animator = new Animator();
  return *animator;
}

std::size_t Animator::begin(RecordedAnimation record) {
  WOMBAT_ASSERT_MAIN();
  recorded_.push_back(std::move(record));
  // The id counts dropped records too: with recordBase_ 5 and two records held after the push, it
  // is 6. It is not reused after clearing or trimming.
  std::size_t id = recordBase_ + recorded_.size() - 1;
  stack_.push_back({id, std::nullopt});
  return id;
}

std::size_t Animator::run(RecordedAnimation record, const std::function<void()>& changes, Completion completion) {
  // Worked out before the record is moved away, and kept apart from it so that the timer is still
  // right if the block clears the records.
  const double endsAfter = record.delay + record.duration;
  std::size_t id = begin(std::move(record));
  // The block may start further animations, which push and pop their own frames and can reallocate
  // recorded_; hence the id is kept here, not a reference.
  if (changes) changes();
  stack_.pop_back();
  end(id, endsAfter, std::move(completion));
  // The index must be taken before trimming, which can raise recordBase_.
  const std::size_t index = id - recordBase_;
  trimRecords();
  return index;
}

std::size_t Animator::animate(double duration, double delay, AnimationOptions options,
                              const std::function<void()>& changes, Completion completion) {
  return run(recordOf(AnimationKind::basic, duration, delay, options), changes, std::move(completion));
}

std::size_t Animator::animateWithSpring(double duration, double delay, Spring spring, AnimationOptions options,
                                        const std::function<void()>& changes, Completion completion) {
  RecordedAnimation record = recordOf(AnimationKind::spring, duration, delay, options);
  record.spring = spring;
  return run(std::move(record), changes, std::move(completion));
}

std::size_t Animator::animateKeyframes(double duration, double delay, AnimationOptions options,
                                       const std::function<void()>& animations, Completion completion) {
  return run(recordOf(AnimationKind::keyframes, duration, delay, options), animations, std::move(completion));
}

void Animator::addKeyframe(double relativeStartTime, double relativeDuration, const std::function<void()>& changes) {
  // With no open block, a cleared record or an innermost animation of another kind there is no
  // keyframe list to add to, so the changes run as they would without this call.
  if (stack_.empty() || stack_.back().record < recordBase_ ||
      recorded_[stack_.back().record - recordBase_].kind != AnimationKind::keyframes) {
    if (changes) changes();
    return;
  }
  auto& record = recorded_[stack_.back().record - recordBase_];
  record.keyframes.push_back({relativeStartTime, relativeDuration, {}});
  // While this is set, noteChange files changes under the keyframe instead of the record. It is an
  // index because the keyframes vector may grow.
  stack_.back().keyframe = record.keyframes.size() - 1;
  if (changes) changes();
  stack_.back().keyframe.reset();
}

std::size_t Animator::transition(View& view, double duration, AnimationOptions options,
                                 const std::function<void()>& changes, Completion completion) {
  RecordedAnimation r;
  r.kind = AnimationKind::transition;
  r.duration = duration;
  r.options = options;
  // An alpha change with equal start and end alters nothing on screen but ties the record to the
  // view, so interruptAnimations and animationsOf can find the transition.
  r.changes.push_back({view.sharedView(), AnimatedProperty::alpha, view.alpha(), view.alpha()});
  std::size_t id = begin(std::move(r));
  if (changes) changes();
  stack_.pop_back();
  end(id, duration, std::move(completion));
  const std::size_t index = id - recordBase_;
  trimRecords();
  return index;
}

void Animator::performWithoutAnimation(const std::function<void()>& changes) {
  // Restoring the old value, not false, keeps an outer suppression in force when calls nest. An
  // animation started inside still gets its record and completion, but no changes.
  bool was = suppressed_;
  suppressed_ = true;
  if (changes) changes();
  suppressed_ = was;
}

void Animator::noteChange(View& view, AnimatedProperty property, AnimationValue from, AnimationValue to) {
  if (!isAnimating()) return;
  // A view that no shared_ptr owns, such as one still under construction, cannot be tracked and is
  // skipped.
  auto weak = std::static_pointer_cast<View>(view.weak_from_this().lock());
  if (!weak) return;
  const auto& frame = stack_.back();
  if (frame.record < recordBase_) return;
  auto& record = recorded_[frame.record - recordBase_];
  auto& list = frame.keyframe ? record.keyframes[*frame.keyframe].changes : record.changes;
  for (auto& c : list) {
    // Merging is per list: the same property changed in two keyframes yields two entries, each
    // with its own start value.
    if (c.property == property && c.view.lock() == weak) {
      c.to = std::move(to);  // a second change in one block keeps the first start value
      return;
    }
  }
  list.push_back({weak, property, std::move(from), std::move(to)});
}

void Animator::end(std::size_t id, double total, Completion completion) {
  // Captured animations get no timer and do not enter running_; their completions wait until the
  // InteractiveAnimation ends.
  if (capturing_ != nullptr) {
    if (id >= recordBase_) {
      auto& r = recorded_[id - recordBase_];
      r.interactive = true;
      auto changes = allChanges(r);
      capturing_->records_.push_back(id);
      capturing_->changes_.insert(capturing_->changes_.end(), changes.begin(), changes.end());
    }
    capturing_->completions_.push_back({id, std::move(completion)});
    return;
  }
  Running running;
  running.record = id;
  running.completion = std::make_shared<Completion>(std::move(completion));
  // If the block cleared the records, the animation runs on without changes, and its completion is
  // still called on time.
  if (id >= recordBase_) {
    const RecordedAnimation& r = recorded_[id - recordBase_];
    running.changes = allChanges(r);
    running.delay = r.delay;
    running.duration = r.duration;
    running.options = r.options;
    running.spring = r.spring.has_value();
    // One part per change, in the order of allChanges: direct changes span the whole, a keyframe's
    // changes only its own stretch.
    running.parts.assign(r.changes.size(), {0.0, 1.0});
    for (const auto& k : r.keyframes) {
      running.parts.insert(running.parts.end(), k.changes.size(), {k.relativeStartTime, k.relativeDuration});
    }
  }
  running.start = runloop::MainQueue::shared().clock().now();
  // The task looks the animation up by id, since positions in running_ shift as others complete.
  auto task = [this, id] { complete(id, true); };
  running.timer = total > 0 ? runloop::MainQueue::shared().postAfter(seconds(total), task)
                            : runloop::MainQueue::shared().postAfter(runloop::Duration::zero(), task);
  running_.push_back(std::move(running));
  // Called after the push, so the observer already finds hasRunningAnimations() true.
  if (startObserver_) startObserver_();
}

namespace {

// The share of the way an animation's curve has gone at `f` of its time.
double eased(double f, AnimationOptions options, bool spring) {
  if (spring) return 1 - (1 - f) * (1 - f) * (1 - f);  // a critically damped spring: fast, then settling
  // The two curve bits are read as one number, not as separate flags. At f = 0.25 linear gives
  // 0.25, ease-in 0.0625, ease-out 0.4375 and the default ease-in-out 0.125.
  switch (options.bits & (3u << 16)) {
    case AnimationOptions::curveLinear:
      return f;
    case AnimationOptions::curveEaseIn:
      return f * f;
    case AnimationOptions::curveEaseOut:
      return 1 - (1 - f) * (1 - f);
    default:
      return f < 0.5 ? 2 * f * f : 1 - 2 * (1 - f) * (1 - f);
  }
}

}  // namespace

std::vector<PresentedChange> Animator::presentationAt(runloop::TimePoint now) const {
  std::vector<PresentedChange> shown;
  for (const auto& r : running_) {
    // For a delay of 0.5 s and a duration of 2 s, 1.5 s after the start gives elapsed 1 and whole
    // 0.5. A keyframe starting at 0.25 with length 0.5 is then at part 0.5, before easing.
    const double elapsed = std::chrono::duration<double>(now - r.start).count() - r.delay;
    const double whole = r.duration > 0 ? std::clamp(elapsed / r.duration, 0.0, 1.0) : 1.0;
    const std::size_t first = shown.size();
    for (std::size_t i = 0; i < r.changes.size(); ++i) {
      const auto& change = r.changes[i];
      const auto [partStart, partLength] = i < r.parts.size() ? r.parts[i] : std::pair{0.0, 1.0};
      // A later keyframe of a property already shown waits its turn instead of showing its start.
      const bool begun = whole >= partStart;
      const auto sameProperty = [&](const PresentedChange& p) {
        // Neither pointer ordering before the other means both share one owner, a test that also
        // works once the view is gone.
        return p.property == change.property && !p.view.owner_before(change.view) && !change.view.owner_before(p.view);
      };
      // The search starts at this animation's own entries, so two animations of one property both
      // stay in the result, the one started first coming first.
      const auto earlier = std::find_if(shown.begin() + static_cast<std::ptrdiff_t>(first), shown.end(), sameProperty);
      if (!begun && earlier != shown.end()) continue;
      // A part of zero length has no middle: it jumps from start to end value when its time comes.
      const double part = partLength > 0 ? std::clamp((whole - partStart) / partLength, 0.0, 1.0) : (begun ? 1.0 : 0.0);
      PresentedChange presented{change.view, change.property,
                                interpolate(change.from, change.to, eased(part, r.options, r.spring)), change.from,
                                change.to};
      if (earlier != shown.end()) {
        *earlier = std::move(presented);
      } else {
        shown.push_back(std::move(presented));
      }
    }
  }
  return shown;
}

void Animator::complete(std::size_t id, bool finished) {
  auto it = std::find_if(running_.begin(), running_.end(), [&](const Running& r) { return r.record == id; });
  // An animation can be asked to complete twice, for example after two interruptions; the second
  // finds no entry and does nothing, so the completion runs once.
  if (it == running_.end()) return;
  auto completion = it->completion;
  it->timer.cancel();
  // Removed before the completion runs, which may start animations and so change running_; the
  // local shared_ptr keeps the function alive.
  running_.erase(it);
  if (id >= recordBase_ && id - recordBase_ < recorded_.size()) recorded_[id - recordBase_].finished = finished;
  if (completion && *completion) (*completion)(finished);
  trimRecords();
}

void Animator::interruptAnimations(View& view) {
  std::vector<std::size_t> ids;
  for (const auto& r : running_) {
    for (const auto& c : r.changes) {
      if (c.view.lock().get() == &view) {
        ids.push_back(r.record);
        break;
      }
    }
  }
  for (auto id : ids) {
    auto it = std::find_if(running_.begin(), running_.end(), [&](const Running& r) { return r.record == id; });
    if (it != running_.end()) it->timer.cancel();
    // The completion is posted, so it does not run inside the caller. Until then the animation
    // still counts as running.
    runloop::MainQueue::shared().post([this, id] { complete(id, false); });
  }
}

void Animator::recordLayerAnimation(Layer& layer, const LayerAnimation& animation, const std::string& key) {
  RecordedAnimation r;
  r.kind = AnimationKind::layer;
  r.duration = animation.duration;
  r.layer = layer.weak_from_this();
  r.layerKey = key;
  r.layerAnimation = animation;
  // Layer animations are kept for tests only: nothing completes them.
  if (recordsAnimations_) recorded_.push_back(std::move(r));
}

void Animator::clearRecorded() {
  // Raising the base by the number dropped makes older ids fall below it, which is how the other
  // methods notice that a record is gone.
  recordBase_ += recorded_.size();
  recorded_.clear();
}

void Animator::setRecordsAnimations(bool records) {
  recordsAnimations_ = records;
  if (!records) trimRecords();
}

void Animator::trimRecords() {
  if (recordsAnimations_) return;
  // Only the front is trimmed, up to the oldest id in use. With records 10 to 12 and 11 running,
  // 10 goes and 12 stays even if complete.
  std::size_t keepFrom = recordBase_ + recorded_.size();
  for (const auto& running : running_) keepFrom = std::min(keepFrom, running.record);
  for (const auto& frame : stack_) keepFrom = std::min(keepFrom, frame.record);
  if (keepFrom <= recordBase_) return;
  recorded_.erase(recorded_.begin(), recorded_.begin() + static_cast<std::ptrdiff_t>(keepFrom - recordBase_));
  recordBase_ = keepFrom;
}

std::vector<const RecordedAnimation*> Animator::animationsOf(const View& view, AnimatedProperty property) const {
  std::vector<const RecordedAnimation*> list;
  for (const auto& r : recorded_) {
    // The pointers lead into recorded_ and go stale when it grows, is trimmed or is cleared.
    if (r.changes_(view, property)) list.push_back(&r);
  }
  return list;
}

void Animator::apply(View& view, AnimatedProperty property, const AnimationValue& value) {
  auto& self = shared();
  bool was = self.suppressed_;
  // Suppression makes noteChange ignore what the setters report, so writing a value here does not
  // become a change of an open block. A value of the wrong type for the property is ignored.
  self.suppressed_ = true;
  switch (property) {
    case AnimatedProperty::frame:
      if (auto v = std::get_if<Rect>(&value)) view.setFrame(*v);
      break;
    case AnimatedProperty::bounds:
      if (auto v = std::get_if<Rect>(&value)) view.setBounds(*v);
      break;
    case AnimatedProperty::center:
      if (auto v = std::get_if<Point>(&value)) view.setCenter(*v);
      break;
    case AnimatedProperty::transform:
      if (auto v = std::get_if<Transform3D>(&value)) view.setTransform(v->affine());
      break;
    case AnimatedProperty::alpha:
      if (auto v = std::get_if<double>(&value)) view.setAlpha(*v);
      break;
    case AnimatedProperty::backgroundColor:
      if (auto v = std::get_if<Color>(&value)) view.setBackgroundColor(*v);
      break;
  }
  self.suppressed_ = was;
}

// Interactive animations ----------------------------------------------------------------------------

InteractiveAnimation::~InteractiveAnimation() {
  // Dropping an unfinished animation acts like finish(), so the captured completions still get
  // their call.
  if (!ended_ && !completions_.empty()) end(true);
}

void InteractiveAnimation::capture(const std::function<void()>& start) {
  auto& animator = Animator::shared();
  // Saving the outer capture lets captures nest: the inner one takes its own animations, then the
  // outer one resumes.
  auto* previous = animator.capturing_;
  animator.capturing_ = this;
  if (start) start();
  animator.capturing_ = previous;
  fraction_ = 1;  // end values are applied at once, as for every animation
}

void InteractiveAnimation::update(double fraction) {
  if (ended_) return;
  fraction_ = std::clamp(fraction, 0.0, 1.0);
  for (const auto& c : changes_) {
    if (auto view = c.view.lock()) Animator::apply(*view, c.property, interpolate(c.from, c.to, fraction_));
  }
}

void InteractiveAnimation::finish() { end(true); }

void InteractiveAnimation::cancel() { end(false); }

void InteractiveAnimation::end(bool toEnd) {
  if (ended_) return;
  // Set first, so a further finish, cancel or update has no effect.
  ended_ = true;
  if (toEnd) {
    for (const auto& c : changes_) {
      if (auto view = c.view.lock()) Animator::apply(*view, c.property, c.to);
    }
    fraction_ = 1;
  } else {
    // Undone newest first: if alpha went 1 to 0.5 and then 0.5 to 0, this sets 0.5 and then 1. In
    // forward order it would stop at 0.5.
    for (auto it = changes_.rbegin(); it != changes_.rend(); ++it) {
      if (auto view = it->view.lock()) Animator::apply(*view, it->property, it->from);
    }
    fraction_ = 0;
  }
  auto completions = std::move(completions_);
  completions_.clear();
  // The task owns the completions and does not touch this object, which may be destroyed before
  // the queue runs it.
  runloop::MainQueue::shared().post([completions = std::move(completions)] {
    auto& animator = Animator::shared();
    for (const auto& [id, completion] : completions) {
      // The record may have been trimmed or cleared since the capture; its completion is called
      // all the same.
      if (id >= animator.recordBase_ && id - animator.recordBase_ < animator.recorded_.size()) {
        animator.recorded_[id - animator.recordBase_].finished = true;
      }
      if (completion) completion(true);
    }
  });
}

std::vector<AnimatedChange> InteractiveAnimation::changes() const { return changes_; }

}  // namespace wombat::ui
