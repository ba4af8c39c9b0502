/*
 * Passes touches and key presses along a chain of responders and tracks which one holds the focus.
 * Each default handler calls the same handler on `nextResponder()`, so an event climbs until an
 * override keeps it or the chain ends. The focus is one slot shared by the whole process, which
 * become and resign change.
 */
#include "wombat/platform/ui/responder.h"

namespace wombat::ui {

namespace {
// Weak, so holding the focus keeps no responder alive: once the holder is destroyed, `lock()`
// gives null and nobody has the focus.
std::weak_ptr<Responder>& firstResponderSlot() {
  static std::weak_ptr<Responder> slot;
  return slot;
}
}  // namespace

Responder::~Responder() = default;

void Responder::touchesBegan(const TouchSet& touches, const Event& event) {
  if (auto next = nextResponder()) next->touchesBegan(touches, event);
}

void Responder::touchesMoved(const TouchSet& touches, const Event& event) {
  if (auto next = nextResponder()) next->touchesMoved(touches, event);
}

void Responder::touchesEnded(const TouchSet& touches, const Event& event) {
  if (auto next = nextResponder()) next->touchesEnded(touches, event);
}

void Responder::touchesCancelled(const TouchSet& touches, const Event& event) {
  if (auto next = nextResponder()) next->touchesCancelled(touches, event);
}

bool Responder::pressKey(const KeyPress& press) {
  auto next = nextResponder();
  return next && next->pressKey(press);
}

bool Responder::isFirstResponder() const { return firstResponderSlot().lock().get() == this; }

std::shared_ptr<Responder> Responder::currentFirstResponder() { return firstResponderSlot().lock(); }

bool Responder::becomeFirstResponder() {
  if (isFirstResponder()) return true;
  if (!canBecomeFirstResponder()) return false;
  // Asked only after this one has agreed to take the focus, so a refusal on either side leaves the
  // holder in place.
  if (auto current = currentFirstResponder()) {
    if (!current->resignFirstResponder()) return false;
  }
  firstResponderSlot() = weak_from_this();
  didBecomeFirstResponder();
  return true;
}

bool Responder::resignFirstResponder() {
  if (!isFirstResponder()) return true;
  if (!canResignFirstResponder()) return false;
  // Cleared before the hook, which therefore already sees this responder without the focus.
  firstResponderSlot().reset();
  didResignFirstResponder();
  return true;
}

}  // namespace wombat::ui
