#pragma once

#include <memory>

#include "wombat/platform/ui/touch.h"

namespace wombat::ui {

/// A key press offered to the responder chain: the keys that views and screens act on themselves
/// (typing and text editing stay with the focused text view).
struct KeyPress {
  enum class Key { escape, enter };
  Key key = Key::escape;
  /// Shift is held (Shift+Enter types a new line rather than sending).
  bool shift = false;
};

/// Something that can handle touches and hold the keyboard focus. Touch handlers that are not
/// overridden hand the touches on to the next responder (a view's controller, else its superview).
class Responder : public std::enable_shared_from_this<Responder> {
 public:
  Responder() = default;
  virtual ~Responder();
  Responder(const Responder&) = delete;
  Responder& operator=(const Responder&) = delete;

  virtual std::shared_ptr<Responder> nextResponder() const { return nullptr; }

  virtual void touchesBegan(const TouchSet& touches, const Event& event);
  virtual void touchesMoved(const TouchSet& touches, const Event& event);
  virtual void touchesEnded(const TouchSet& touches, const Event& event);
  virtual void touchesCancelled(const TouchSet& touches, const Event& event);

  /// Offered a key press; true when this responder acted on it. Not overridden, it hands the press
  /// on to the next responder, as an override does with the keys it does not own.
  virtual bool pressKey(const KeyPress& press);

  virtual bool canBecomeFirstResponder() const { return false; }
  virtual bool canResignFirstResponder() const { return true; }
  /// Takes the focus from the current first responder if it can; true when this one holds it afterwards.
  virtual bool becomeFirstResponder();
  /// Gives up the focus; true when this one no longer holds it.
  virtual bool resignFirstResponder();
  bool isFirstResponder() const;
  /// The responder holding the focus, if any (one for the process, as there is one keyboard).
  static std::shared_ptr<Responder> currentFirstResponder();

 protected:
  /// Hooks run after the focus arrived or left.
  virtual void didBecomeFirstResponder() {}
  virtual void didResignFirstResponder() {}
};

}  // namespace wombat::ui
