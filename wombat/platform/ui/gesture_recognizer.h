#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "wombat/platform/ui/touch.h"

namespace wombat::ui {

class View;

/// Where a recogniser is in recognising its gesture.
enum class GestureState { possible, began, changed, ended, cancelled, failed };

/// Recognises one gesture from the touches of its view (and the view's subviews) and calls its
/// targets as its state changes. It belongs to one view at a time; adding it to another view moves
/// it. Once it recognises, the view's own touch handlers get `touchesCancelled` for its touches
/// when `cancelsTouchesInView` holds.
class GestureRecognizer : public std::enable_shared_from_this<GestureRecognizer> {
 public:
  using Action = std::function<void(GestureRecognizer&)>;
  using TargetId = std::uint64_t;

  GestureRecognizer() = default;
  explicit GestureRecognizer(Action action) { addTarget(std::move(action)); }
  virtual ~GestureRecognizer() = default;
  GestureRecognizer(const GestureRecognizer&) = delete;
  GestureRecognizer& operator=(const GestureRecognizer&) = delete;

  TargetId addTarget(Action action);
  /// Calls `action` while `target` lives.
  TargetId addTarget(std::weak_ptr<void> target, Action action);
  void removeTarget(TargetId id);

  GestureState state() const { return state_; }
  std::shared_ptr<View> view() const { return view_.lock(); }
  bool isEnabled() const { return enabled_; }
  /// Disabling a recogniser in the middle of a gesture cancels it.
  void setEnabled(bool enabled);
  bool cancelsTouchesInView() const { return cancelsTouchesInView_; }
  void setCancelsTouchesInView(bool v) { cancelsTouchesInView_ = v; }
  /// Asked before leaving `possible`; a false answer fails the gesture.
  std::function<bool(GestureRecognizer&)> shouldBegin;
  /// The centroid of the recogniser's touches in `view`'s coordinates (null: window coordinates).
  virtual Point location(const View* view) const;
  std::size_t numberOfTouches() const { return touches_.size(); }

  // Called by the window for the touches of this recogniser's view.
  virtual void touchesBegan(const TouchSet& touches, const Event& event);
  virtual void touchesMoved(const TouchSet& touches, const Event& event);
  virtual void touchesEnded(const TouchSet& touches, const Event& event);
  virtual void touchesCancelled(const TouchSet& touches, const Event& event);
  /// Clears the recogniser for the next gesture once all its touches ended.
  virtual void reset();
  /// Whether the state says the gesture has been recognised (began, changed or ended).
  bool hasRecognized() const;

 protected:
  /// Moves to `state`, asking `shouldBegin` when leaving `possible` for began or ended, and calls the
  /// targets for every state but possible and failed.
  void setState(GestureState state);
  const TouchSet& trackedTouches() const { return touches_; }

 private:
  friend class View;
  void attach(const std::shared_ptr<View>& view) { view_ = view; }
  void detach() { view_.reset(); }
  void track(const TouchSet& touches);
  void untrack(const TouchSet& touches);

  struct Target {
    TargetId id;
    bool hasOwner;
    std::weak_ptr<void> owner;
    std::shared_ptr<Action> action;
  };
  std::vector<Target> targets_;
  TargetId nextTargetId_ = 1;
  GestureState state_ = GestureState::possible;
  std::weak_ptr<View> view_;
  bool enabled_ = true;
  bool cancelsTouchesInView_ = true;
  TouchSet touches_;
};

}  // namespace wombat::ui
