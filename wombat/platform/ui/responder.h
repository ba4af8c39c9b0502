#pragma once

#include <memory>

#include "wombat/platform/ui/touch.h"

namespace wombat::ui {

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
