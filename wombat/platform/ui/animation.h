#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "wombat/platform/runloop/main_queue.h"
#include "wombat/platform/ui/layer_animation.h"

namespace wombat::ui {

class View;
class Layer;

/// Options of a view animation, as a set of flags; the default curve is ease-in-out.
struct AnimationOptions {
  std::uint32_t bits = 0;
  static constexpr std::uint32_t layoutSubviews = 1u << 0;
  static constexpr std::uint32_t allowUserInteraction = 1u << 1;
  static constexpr std::uint32_t beginFromCurrentState = 1u << 2;
  static constexpr std::uint32_t repeat = 1u << 3;
  static constexpr std::uint32_t autoreverse = 1u << 4;
  static constexpr std::uint32_t curveEaseInOut = 0;
  static constexpr std::uint32_t curveEaseIn = 1u << 16;
  static constexpr std::uint32_t curveEaseOut = 2u << 16;
  static constexpr std::uint32_t curveLinear = 3u << 16;
  static constexpr std::uint32_t transitionCrossDissolve = 5u << 20;
  static constexpr std::uint32_t calculationModeLinear = 0;
  static constexpr std::uint32_t calculationModeCubic = 3u << 10;
  AnimationOptions() = default;
  constexpr AnimationOptions(std::uint32_t b) : bits(b) {}  // NOLINT: flags convert implicitly
  bool contains(std::uint32_t flag) const { return (bits & flag) == flag; }
  friend bool operator==(const AnimationOptions&, const AnimationOptions&) = default;
};

/// A spring timing: damping ratio (1 = no overshoot) and initial velocity.
struct Spring {
  double damping = 1;
  double initialVelocity = 0;
  friend bool operator==(const Spring&, const Spring&) = default;
};

/// A view property that animations change and interactive animations can roll back.
enum class AnimatedProperty { frame, bounds, center, transform, alpha, backgroundColor };

/// One property change made inside an animation block.
struct AnimatedChange {
  std::weak_ptr<View> view;
  AnimatedProperty property;
  AnimationValue from;
  AnimationValue to;
};

/// A keyframe of a keyframe animation, with start and duration relative to the whole (0 to 1).
struct Keyframe {
  double relativeStartTime = 0;
  double relativeDuration = 0;
  std::vector<AnimatedChange> changes;
};

/// What kind of animation a record is.
enum class AnimationKind { basic, spring, keyframes, transition, layer };

/// An animation as it was asked for, kept for tests: timing, the changes it made, and how it ended.
struct RecordedAnimation {
  AnimationKind kind = AnimationKind::basic;
  double duration = 0;
  double delay = 0;
  AnimationOptions options;
  std::optional<Spring> spring;
  std::vector<Keyframe> keyframes;
  std::vector<AnimatedChange> changes;
  /// For layer animations: the layer, its key and the animation.
  std::weak_ptr<Layer> layer;
  std::string layerKey;
  std::optional<LayerAnimation> layerAnimation;
  /// Whether the animation was driven interactively.
  bool interactive = false;
  /// Empty while running; then whether the completion was told `finished`.
  std::optional<bool> finished;

  /// Whether a change of `property` on `view` belongs to this animation.
  bool changes_(const View& view, AnimatedProperty property) const;
};

/// A view property as the running animations show it at one moment: part way from its start value
/// to its end value (the model already holds the end value).
struct PresentedChange {
  std::weak_ptr<View> view;
  AnimatedProperty property;
  AnimationValue value;
  AnimationValue from;
  AnimationValue to;
};

class InteractiveAnimation;

/// Runs view animations on the main queue's clock. End values apply at once (the screen has no
/// frames in between); a completion runs on the main queue once the clock passes delay + duration
/// (a zero total: at the next turn). While a test records, every animation is kept with its
/// parameters; otherwise an animation is forgotten once it completed.
class Animator {
 public:
  using Completion = std::function<void(bool finished)>;

  static Animator& shared();

  /// Runs `changes` as one animation; returns its index in `recorded()`.
  std::size_t animate(double duration, double delay, AnimationOptions options, const std::function<void()>& changes,
                      Completion completion);
  std::size_t animateWithSpring(double duration, double delay, Spring spring, AnimationOptions options,
                                const std::function<void()>& changes, Completion completion);
  /// `animations` calls `addKeyframe` for each step; the keyframes' changes apply in order at once.
  std::size_t animateKeyframes(double duration, double delay, AnimationOptions options,
                               const std::function<void()>& animations, Completion completion);
  /// Adds a keyframe to the keyframe animation being built (ignored elsewhere: its changes just apply).
  void addKeyframe(double relativeStartTime, double relativeDuration, const std::function<void()>& changes);
  /// A transition of `view` (cross dissolve and the like): `changes` apply at once.
  std::size_t transition(View& view, double duration, AnimationOptions options, const std::function<void()>& changes,
                         Completion completion);
  /// Runs `changes` with no animation, even inside an animation block.
  void performWithoutAnimation(const std::function<void()>& changes);
  /// Whether code runs inside an animation block (changes made now are animated).
  bool isAnimating() const { return !stack_.empty() && !suppressed_; }
  /// Whether an animation started and has not completed yet.
  bool hasRunningAnimations() const { return !running_.empty(); }
  /// Told each time an animation starts running, so that a display can draw frames while any runs.
  void setStartObserver(std::function<void()> observer) { startObserver_ = std::move(observer); }
  /// What the running animations show at `now` (the main queue's clock), for a display that draws
  /// them frame by frame: each change they made, along the animation's curve (a keyframe's change
  /// within its part of the whole; a change still waiting for its delay shows its start value).
  /// Interactive animations are left out: whoever drives them shows them.
  std::vector<PresentedChange> presentationAt(runloop::TimePoint now) const;

  /// Starts (true) or stops keeping every animation for `recorded()`; stopping forgets them.
  void setRecordsAnimations(bool records);
  bool recordsAnimations() const { return recordsAnimations_; }
  /// The animations so far, oldest first; `clearRecorded` forgets them (running ones still complete).
  const std::vector<RecordedAnimation>& recorded() const { return recorded_; }
  void clearRecorded();
  /// The recorded animations that changed `property` of `view`.
  std::vector<const RecordedAnimation*> animationsOf(const View& view, AnimatedProperty property) const;

  // Called by views and layers.
  void noteChange(View& view, AnimatedProperty property, AnimationValue from, AnimationValue to);
  void recordLayerAnimation(Layer& layer, const LayerAnimation& animation, const std::string& key);
  /// Ends the running animations that changed `view` now, telling their completions `finished` = false.
  void interruptAnimations(View& view);

  /// Applies `value` to `property` of `view` without recording or animating it.
  static void apply(View& view, AnimatedProperty property, const AnimationValue& value);

 private:
  friend class InteractiveAnimation;
  struct Running {
    std::size_t record;
    std::shared_ptr<Completion> completion;
    runloop::TimerHandle timer;
    std::vector<AnimatedChange> changes;
    // Its timing, for the presentation: when it started, and for each change the part of the
    // whole it runs in (relative start and duration).
    runloop::TimePoint start{};
    double delay = 0;
    double duration = 0;
    AnimationOptions options;
    bool spring = false;
    std::vector<std::pair<double, double>> parts;
  };
  struct Frame {
    std::size_t record;
    std::optional<std::size_t> keyframe;
  };
  std::size_t begin(RecordedAnimation record);
  /// Records `record`, applies `changes` inside it and schedules its completion; returns its index.
  std::size_t run(RecordedAnimation record, const std::function<void()>& changes, Completion completion);
  void end(std::size_t record, double total, Completion completion);
  void complete(std::size_t record, bool finished);
  /// Forgets the records that neither a test nor a running animation needs any more.
  void trimRecords();

  std::vector<RecordedAnimation> recorded_;
  std::size_t recordBase_ = 0;  // records before this index were cleared
  bool recordsAnimations_ = false;
  std::vector<Frame> stack_;
  bool suppressed_ = false;
  std::vector<Running> running_;
  InteractiveAnimation* capturing_ = nullptr;
  std::function<void()> startObserver_;
};

/// Keeps every animation for the life of a scope (tests).
class ScopedAnimationRecording {
 public:
  ScopedAnimationRecording() : previous_(Animator::shared().recordsAnimations()) {
    Animator::shared().setRecordsAnimations(true);
  }
  ~ScopedAnimationRecording() { Animator::shared().setRecordsAnimations(previous_); }
  ScopedAnimationRecording(const ScopedAnimationRecording&) = delete;
  ScopedAnimationRecording& operator=(const ScopedAnimationRecording&) = delete;

 private:
  bool previous_;
};

/// An animation driven by hand (a swipe-back): the animations started while it captures become its
/// own; `update(fraction)` shows the changes part way, `finish` keeps the end values and `cancel`
/// restores the start values; then the captured completions run on the main queue with `finished`
/// true, as the animations did run to an end (the caller tells finishing from cancelling itself).
class InteractiveAnimation {
 public:
  InteractiveAnimation() = default;
  ~InteractiveAnimation();
  InteractiveAnimation(const InteractiveAnimation&) = delete;
  InteractiveAnimation& operator=(const InteractiveAnimation&) = delete;

  /// Runs `start`, capturing the animations it begins (end values apply at once, as always).
  void capture(const std::function<void()>& start);
  /// Shows the captured changes at `fraction` (0 = start values, 1 = end values).
  void update(double fraction);
  double fraction() const { return fraction_; }
  /// Ends with the end values.
  void finish();
  /// Ends with the start values restored.
  void cancel();
  bool isFinished() const { return ended_; }
  /// The changes captured so far.
  std::vector<AnimatedChange> changes() const;

 private:
  friend class Animator;
  void end(bool toEnd);
  std::vector<std::size_t> records_;
  std::vector<AnimatedChange> changes_;
  std::vector<std::pair<std::size_t, Animator::Completion>> completions_;
  double fraction_ = 0;
  bool ended_ = false;
};

// The calls as screens write them.
inline std::size_t animate(double duration, const std::function<void()>& changes,
                           Animator::Completion completion = {}) {
  return Animator::shared().animate(duration, 0, {}, changes, std::move(completion));
}
inline std::size_t animate(double duration, double delay, AnimationOptions options,
                           const std::function<void()>& changes, Animator::Completion completion = {}) {
  return Animator::shared().animate(duration, delay, options, changes, std::move(completion));
}
inline std::size_t animate(double duration, double delay, Spring spring, AnimationOptions options,
                           const std::function<void()>& changes, Animator::Completion completion = {}) {
  return Animator::shared().animateWithSpring(duration, delay, spring, options, changes, std::move(completion));
}
inline std::size_t animateKeyframes(double duration, double delay, AnimationOptions options,
                                    const std::function<void()>& animations, Animator::Completion completion = {}) {
  return Animator::shared().animateKeyframes(duration, delay, options, animations, std::move(completion));
}
inline void addKeyframe(double relativeStartTime, double relativeDuration, const std::function<void()>& changes) {
  Animator::shared().addKeyframe(relativeStartTime, relativeDuration, changes);
}
inline void performWithoutAnimation(const std::function<void()>& changes) {
  Animator::shared().performWithoutAnimation(changes);
}

}  // namespace wombat::ui
