#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "wombat/platform/rx/cell.h"
#include "wombat/platform/rx/observable.h"
#include "wombat/platform/rx/unit.h"
#include "wombat/platform/ui/view.h"

namespace wombat::ui {

/// The events a control sends to its targets, as a set of flags.
struct ControlEvents {
  std::uint32_t bits = 0;
  static constexpr std::uint32_t touchDown = 1u << 0;
  static constexpr std::uint32_t touchDownRepeat = 1u << 1;
  static constexpr std::uint32_t touchDragInside = 1u << 2;
  static constexpr std::uint32_t touchDragOutside = 1u << 3;
  static constexpr std::uint32_t touchDragEnter = 1u << 4;
  static constexpr std::uint32_t touchDragExit = 1u << 5;
  static constexpr std::uint32_t touchUpInside = 1u << 6;
  static constexpr std::uint32_t touchUpOutside = 1u << 7;
  static constexpr std::uint32_t touchCancel = 1u << 8;
  static constexpr std::uint32_t valueChanged = 1u << 12;
  static constexpr std::uint32_t primaryActionTriggered = 1u << 13;
  static constexpr std::uint32_t editingDidBegin = 1u << 16;
  static constexpr std::uint32_t editingChanged = 1u << 17;
  static constexpr std::uint32_t editingDidEnd = 1u << 18;
  static constexpr std::uint32_t allTouchEvents = 0x0FFF;
  static constexpr std::uint32_t allEvents = 0xFFFFFFFF;
  ControlEvents() = default;
  constexpr ControlEvents(std::uint32_t b) : bits(b) {}  // NOLINT: flags convert implicitly
  bool intersects(ControlEvents other) const { return (bits & other.bits) != 0; }
};

/// A control's state as a set of flags; `normal` is the empty set.
struct ControlState {
  std::uint32_t bits = 0;
  static constexpr std::uint32_t normal = 0;
  static constexpr std::uint32_t highlighted = 1u << 0;
  static constexpr std::uint32_t disabled = 1u << 1;
  static constexpr std::uint32_t selected = 1u << 2;
  ControlState() = default;
  constexpr ControlState(std::uint32_t b) : bits(b) {}  // NOLINT: flags convert implicitly
  friend bool operator==(const ControlState&, const ControlState&) = default;
  friend bool operator<(const ControlState& a, const ControlState& b) { return a.bits < b.bits; }
};

/// A view that turns touches into events (touch down, up inside, value changed...) and sends them to
/// targets registered per event. Touches on a disabled control go on to the next responder.
class Control : public View {
 public:
  using Action = std::function<void(Control& sender, const Event* event)>;
  using TargetId = std::uint64_t;

  explicit Control(const Rect& frame = {});

  /// Registers `action` for `events`; returns an id for `removeTarget`.
  TargetId addTarget(ControlEvents events, Action action);
  /// Registers `action` while `target` lives: once it is gone the action is skipped.
  TargetId addTarget(std::weak_ptr<void> target, ControlEvents events, Action action);
  void removeTarget(TargetId id);
  /// Sends `events` to every target registered for any of them, in registration order.
  virtual void sendActions(ControlEvents events, const Event* event = nullptr);
  /// A stream of the control's `events` (for reactive bindings); it never fails or completes.
  rx::Observable<rx::Unit> controlEvent(ControlEvents events);

  bool isEnabled() const { return enabled_; }
  virtual void setEnabled(bool enabled);
  bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool highlighted);
  bool isSelected() const { return selected_; }
  virtual void setSelected(bool selected);
  ControlState state() const;
  bool isTracking() const { return tracking_; }
  /// Whether a touch that left the control counts as outside (UIKit's 70-point slack is not applied).
  bool isTouchInside() const { return touchInside_; }

  /// Runs after enabled, highlighted or selected changed.
  virtual void stateDidChange() {}

  void touchesBegan(const TouchSet& touches, const Event& event) override;
  void touchesMoved(const TouchSet& touches, const Event& event) override;
  void touchesEnded(const TouchSet& touches, const Event& event) override;
  void touchesCancelled(const TouchSet& touches, const Event& event) override;

 private:
  struct Target {
    TargetId id;
    ControlEvents events;
    bool hasOwner;
    std::weak_ptr<void> owner;
    std::shared_ptr<Action> action;
  };
  std::vector<Target> targets_;
  rx::EventStream<std::uint32_t> sentEvents_;
  TargetId nextTargetId_ = 1;
  bool enabled_ = true;
  bool highlighted_ = false;
  bool selected_ = false;
  bool tracking_ = false;
  bool touchInside_ = false;
};

}  // namespace wombat::ui
