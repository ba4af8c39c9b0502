#pragma once

#include <memory>
#include <string_view>

#include "wombat/platform/runloop/cancellation.h"
#include "wombat/platform/rx/cell.h"
#include "wombat/platform/rx/observable.h"
#include "wombat/platform/ui/geometry.h"

namespace wombat::ui {

class GestureRecognizer;
class NotificationCenter;
class View;

// The keyboard notifications, posted on the view layer's default centre with the keyboard's frame
// before and after the change (screen coordinates) and the animation's duration in seconds.
inline constexpr std::string_view keyboardWillShowNotification = "UIKeyboardWillShowNotification";
inline constexpr std::string_view keyboardDidShowNotification = "UIKeyboardDidShowNotification";
inline constexpr std::string_view keyboardWillHideNotification = "UIKeyboardWillHideNotification";
inline constexpr std::string_view keyboardDidHideNotification = "UIKeyboardDidHideNotification";
inline constexpr std::string_view keyboardWillChangeFrameNotification = "UIKeyboardWillChangeFrameNotification";
inline constexpr std::string_view keyboardDidChangeFrameNotification = "UIKeyboardDidChangeFrameNotification";
inline constexpr std::string_view keyboardFrameBeginUserInfoKey = "UIKeyboardFrameBeginUserInfoKey";
inline constexpr std::string_view keyboardFrameEndUserInfoKey = "UIKeyboardFrameEndUserInfoKey";
inline constexpr std::string_view keyboardAnimationDurationUserInfoKey = "UIKeyboardAnimationDurationUserInfoKey";

/// Follows the on-screen keyboard: its frame, the height it covers at the bottom of the screen, and
/// that height each time the keyboard grows (shows). The host (or a test) reports the keyboard's
/// frame with `setKeyboardFrame`, which posts the keyboard notifications. A pan recogniser of the
/// tracker's own follows a finger that drags the keyboard down (interactive dismissal): a drag that
/// starts on a scroll view with interactive keyboard dismissal and slides over the keyboard moves
/// its frame with the finger (streams only); on release the keyboard hides (ending the editing) when
/// flicked down or pulled past half its height, else slides back, both with the notifications. The
/// recogniser sits on the application's first window, or on the view given to `registerView`.
class KeyboardTracker {
 public:
  /// A tracker that posts on `center` (the default centre when null).
  explicit KeyboardTracker(NotificationCenter* center = nullptr);
  ~KeyboardTracker();
  KeyboardTracker(const KeyboardTracker&) = delete;
  KeyboardTracker& operator=(const KeyboardTracker&) = delete;

  /// The process's tracker, made on first use on the main thread.
  static KeyboardTracker& shared();

  /// The keyboard's frame in screen coordinates; replays the current one. Hidden: a zero-high
  /// frame at the bottom edge of the screen.
  rx::Observable<Rect> frame() const { return frame_.asObservable(); }
  /// The height the keyboard covers at the bottom of the screen; replays the current one and sends
  /// only changes.
  rx::Observable<double> visibleHeight() const;
  /// The visible height each time it grows above zero (the keyboard shows or gets taller).
  rx::Observable<double> willShowVisibleHeight() const { return willShow_.asObservable(); }
  Rect currentFrame() const { return frame_.value(); }
  double currentVisibleHeight() const;
  bool isHidden() const { return currentVisibleHeight() <= 0; }

  /// Reports that the keyboard moves to `frame` (screen coordinates): posts the will-notifications,
  /// updates the streams, then posts the did-notifications.
  void setKeyboardFrame(const Rect& frame, double animationDuration = 0.25);
  /// Reports that the keyboard goes off the screen.
  void hideKeyboard(double animationDuration = 0.25);

  /// The tracker's pan recogniser.
  const std::shared_ptr<GestureRecognizer>& panRecognizer() const { return pan_; }
  /// Moves the pan recogniser to `view` (nothing without a view); drags there move the keyboard.
  void registerView(const std::shared_ptr<View>& view);

 private:
  void panned(GestureRecognizer& recognizer);
  void post(std::string_view name, const Rect& begin, const Rect& end, double duration);

  NotificationCenter* center_;
  rx::Cell<Rect> frame_;
  rx::EventStream<double> willShow_;
  std::shared_ptr<GestureRecognizer> pan_;
  bool draggingKeyboard_ = false;  // the current pan has moved the keyboard
  // The pan recogniser may outlive the tracker (a view holds it): its action runs only while this lives.
  runloop::CancellationSource alive_;
};

}  // namespace wombat::ui
