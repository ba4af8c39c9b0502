/*
 * Implements windows as root views, and the shared list that orders them and tracks the key
 * window. Showing or hiding a window updates the list first and then tells its root controller.
 * The list holds windows weakly, sorts them by level and order of showing whenever asked, and
 * hit-tests from the front. Touches are bound to a view and its recognisers when they begin; each
 * later event goes to the recognisers first and then to the views, unless a recognised gesture has
 * claimed the touch.
 */
#include "wombat/platform/ui/window.h"

#include <algorithm>

#include "wombat/platform/runloop/main_thread.h"
#include "wombat/platform/ui/damage_tracker.h"
#include "wombat/platform/ui/gesture_recognizer.h"
#include "wombat/platform/ui/window_root.h"

namespace wombat::ui {

// Windows start hidden. The base-class setter is named explicitly to skip this class's override,
// which would notify the window list and the root controller during construction.
Window::Window(const Rect& frame) : View(frame) { View::setHidden(true); }

Window::~Window() {
  // Weak pointers to this window have already expired here, so the list has to recognise it by its
  // address.
  WindowList::shared().windowDidHide(*this);
  windowWillBeDestroyed(*this);
}

DamageTracker& Window::damageTracker() {
  if (!damage_) {
    damage_ = std::make_unique<DamageTracker>(*this, [this] {
      // Looks the handler up at call time, so one set later is used, and runs a copy, so a handler
      // may replace itself while running.
      if (auto handler = damageHandler_) handler();
    });
  }
  return *damage_;
}

void Window::setDamageHandler(std::function<void()> handler) {
  damageHandler_ = std::move(handler);
  // Creates the tracker right away, because the handler is called through the tracker's callback.
  damageTracker();
}

std::vector<Rect> Window::takeDamage() { return damageTracker().take(); }

bool Window::hasDamage() {
  auto& tracker = damageTracker();
  tracker.update();
  return tracker.hasDamage();
}

void Window::setWindowLevel(double level) {
  level_ = level;
  // The list stores no sorted order, so a new level takes effect the next time `windows()` is
  // called.
  WindowList::shared().windowDidChangeLevel(*this);
}

void Window::makeKeyAndVisible() {
  WOMBAT_ASSERT_MAIN();
  // Shown before it becomes key, because `keyWindow()` passes over hidden windows.
  setHidden(false);
  makeKey();
}

void Window::makeKey() { WindowList::shared().makeKey(std::static_pointer_cast<Window>(sharedView())); }

bool Window::isKeyWindow() const { return WindowList::shared().keyWindow().get() == this; }

void Window::setHidden(bool hidden) {
  bool was = isHidden();
  View::setHidden(hidden);
  // A repeated call stops here; otherwise showing a visible window again would move it to the
  // front of its level.
  if (was == hidden) return;
  if (hidden) {
    WindowList::shared().windowDidHide(*this);
  } else {
    WindowList::shared().windowDidShow(std::static_pointer_cast<Window>(sharedView()));
  }
  // The root controller (and what it presents) appears and disappears with its window.
  windowVisibilityDidChange(*this);
}

void Window::setSafeAreaInsets(const EdgeInsets& insets) {
  if (insets == safeAreaInsets_) return;
  safeAreaInsets_ = insets;
  // Walks the tree with an explicit stack that owns its entries, so a view removed by a hook stays
  // alive until its turn. Subviews are read after the hook has run, so ones it adds are visited
  // too.
  std::vector<std::shared_ptr<View>> stack{sharedView()};
  while (!stack.empty()) {
    auto v = stack.back();
    stack.pop_back();
    v->safeAreaInsetsDidChange();
    v->setNeedsLayout();
    for (const auto& s : v->subviews()) stack.push_back(s);
  }
}

namespace {

// The recognisers that see a touch on `view`: those of the view and of its ancestors, deepest first.
std::vector<std::shared_ptr<GestureRecognizer>> recognizersFor(const std::shared_ptr<View>& view) {
  std::vector<std::shared_ptr<GestureRecognizer>> list;
  for (auto v = view; v; v = v->superview()) {
    for (const auto& r : v->gestureRecognizers()) {
      // The list is built when a touch begins, so a recogniser disabled at that moment stays out
      // for the rest of that touch.
      if (r->isEnabled()) list.push_back(r);
    }
  }
  return list;
}

using Handler = void (Responder::*)(const TouchSet&, const Event&);
using RecognizerHandler = void (GestureRecognizer::*)(const TouchSet&, const Event&);

}  // namespace

void Window::sendEvent(const TouchSet& changed, const Event& event) {
  WOMBAT_ASSERT_MAIN();
  auto self = sharedView();
  for (const auto& touch : changed) {
    // Only a beginning touch is hit-tested. Its later phases keep the same view and recognisers,
    // even when it moves outside that view.
    if (touch->phase() == TouchPhase::began) {
      auto hit = hitTest(touch->windowLocation(), &event);
      touch->setView(hit);
      touch->setWindow(std::static_pointer_cast<Window>(self));
      touch->setGestureRecognizers(hit ? recognizersFor(hit) : std::vector<std::shared_ptr<GestureRecognizer>>{});
    }
  }
  // Recognisers see the touches first.
  std::vector<std::pair<std::shared_ptr<GestureRecognizer>, TouchSet>> perRecognizer;
  for (const auto& touch : changed) {
    for (const auto& r : touch->gestureRecognizers()) {
      // A linear search keeps the groups in the order first met. Two touches on one view with one
      // recogniser give a single group holding both.
      auto it = std::find_if(perRecognizer.begin(), perRecognizer.end(), [&](const auto& e) { return e.first == r; });
      if (it == perRecognizer.end()) {
        perRecognizer.push_back({r, {touch}});
      } else {
        it->second.push_back(touch);
      }
    }
  }
  for (auto& [r, touches] : perRecognizer) {
    // A handler called earlier in this loop may have detached this recogniser from its view.
    if (!r->view()) continue;
    switch (touches.front()->phase()) {
      case TouchPhase::began:
        r->touchesBegan(touches, event);
        break;
      case TouchPhase::moved:
      case TouchPhase::stationary:
        r->touchesMoved(touches, event);
        break;
      case TouchPhase::ended:
        r->touchesEnded(touches, event);
        break;
      case TouchPhase::cancelled:
        r->touchesCancelled(touches, event);
        break;
    }
  }
  // A recognised gesture that cancels touches takes them from the views: they get one cancel.
  std::vector<std::pair<std::shared_ptr<View>, TouchSet>> cancelled;
  for (const auto& touch : changed) {
    if (!touch->deliversToView()) continue;
    for (const auto& r : touch->gestureRecognizers()) {
      if (r->hasRecognized() && r->cancelsTouchesInView()) {
        // The flag stays off for later events, so the check at the top of the loop skips the touch
        // and the view gets no second cancel.
        touch->setDeliversToView(false);
        if (auto v = touch->view()) {
          // A touch that is only beginning has not been delivered to its view yet, so there is
          // nothing to cancel.
          if (touch->phase() != TouchPhase::began) cancelled.push_back({v, {touch}});
        }
        break;
      }
    }
  }
  for (auto& [view, touches] : cancelled) {
    auto phase = touches.front()->phase();
    // The view must see the touch as cancelled during the callback; the real phase is put back
    // afterwards for the code that still reads it.
    touches.front()->setPhase(TouchPhase::cancelled);
    view->touchesCancelled(touches, event);
    touches.front()->setPhase(phase);
  }
  // Then the views, grouped by view in the order of the touches.
  std::vector<std::pair<std::shared_ptr<View>, TouchSet>> perView;
  for (const auto& touch : changed) {
    if (!touch->deliversToView()) continue;
    auto v = touch->view();
    if (!v) continue;
    auto it = std::find_if(perView.begin(), perView.end(), [&](const auto& e) { return e.first == v; });
    if (it == perView.end()) {
      perView.push_back({v, {touch}});
    } else {
      it->second.push_back(touch);
    }
  }
  for (auto& [view, touches] : perView) {
    switch (touches.front()->phase()) {
      case TouchPhase::began:
        view->touchesBegan(touches, event);
        break;
      case TouchPhase::moved:
      case TouchPhase::stationary:
        view->touchesMoved(touches, event);
        break;
      case TouchPhase::ended:
        view->touchesEnded(touches, event);
        break;
      case TouchPhase::cancelled:
        view->touchesCancelled(touches, event);
        break;
    }
  }
  // Recognisers start over once every touch of theirs has ended.
  for (auto& [r, touches] : perRecognizer) {
    // Comes last because the cancel step above still needs `hasRecognized()` from this event.
    if (r->numberOfTouches() == 0) r->reset();
  }
}

// The window list ---------------------------------------------------------------------------------

WindowList& WindowList::shared() {
  static WindowList list;
  return list;
}

void WindowList::prune() {
  visible_.erase(std::remove_if(visible_.begin(), visible_.end(), [](const Entry& e) { return e.window.expired(); }),
                 visible_.end());
}

std::vector<std::shared_ptr<Window>> WindowList::windows() const {
  std::vector<std::pair<std::shared_ptr<Window>, std::uint64_t>> live;
  for (const auto& e : visible_) {
    if (auto w = e.window.lock()) live.push_back({w, e.order});
  }
  // Sorts back to front by level, then by order of showing. With A (level 0), B (level 1) and C
  // (level 0) shown in that order, the result is A, C, B.
  std::stable_sort(live.begin(), live.end(), [](const auto& a, const auto& b) {
    if (a.first->windowLevel() != b.first->windowLevel()) return a.first->windowLevel() < b.first->windowLevel();
    return a.second < b.second;
  });
  std::vector<std::shared_ptr<Window>> result;
  for (auto& [w, order] : live) result.push_back(w);
  return result;
}

std::shared_ptr<Window> WindowList::keyWindow() const {
  // The latest window made key stands at the end, so the search runs backwards and falls back to
  // earlier ones; null means no visible window was made key.
  for (auto it = keyHistory_.rbegin(); it != keyHistory_.rend(); ++it) {
    auto w = it->lock();
    if (w && !w->isHidden()) return w;
  }
  return nullptr;
}

std::pair<std::shared_ptr<Window>, std::shared_ptr<View>> WindowList::hitTest(Point screenPoint,
                                                                              const Event* event) const {
  auto list = windows();
  // Starts with the frontmost window; one that reports no hit lets the point through to the window
  // behind it.
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    const auto& w = *it;
    // A window is a root: its own frame maps the screen into it.
    Point local = w->convertFromScreen(screenPoint);
    if (auto hit = w->hitTest(local, event)) return {w, hit};
  }
  return {nullptr, nullptr};
}

void WindowList::windowDidShow(const std::shared_ptr<Window>& window) {
  prune();
  auto it = std::find_if(visible_.begin(), visible_.end(), [&](const Entry& e) { return e.raw == window.get(); });
  if (it != visible_.end()) visible_.erase(it);
  // A window shown again gets a fresh number and so comes in front of the others at its level.
  visible_.push_back({window, window.get(), nextOrder_++});
}

void WindowList::windowDidHide(Window& window) {
  visible_.erase(std::remove_if(visible_.begin(), visible_.end(), [&](const Entry& e) { return e.raw == &window; }),
                 visible_.end());
  resignKey(window);
}

// Nothing to update, since `windows()` reads the levels anew on each call.
void WindowList::windowDidChangeLevel(Window& window) {}

void WindowList::makeKey(const std::shared_ptr<Window>& window) {
  auto previous = keyWindow();
  if (previous == window) return;
  // Removes an older entry for the window before adding it at the end. Making A, B and then A key
  // leaves B, A, so hiding A gives the key status back to B.
  keyHistory_.erase(std::remove_if(keyHistory_.begin(), keyHistory_.end(),
                                   [&](const auto& w) { return w.expired() || w.lock() == window; }),
                    keyHistory_.end());
  keyHistory_.push_back(window);
  // The records are complete before the two callbacks run, so a handler asking for the key window
  // gets the new one.
  currentKey_ = window.get();
  if (previous) previous->resignKeyWindow();
  window->becomeKeyWindow();
}

void WindowList::resignKey(Window& window) {
  // Compares addresses, because a window being destroyed can no longer be matched through a weak
  // pointer.
  bool wasKey = currentKey_ == &window;
  keyHistory_.erase(std::remove_if(keyHistory_.begin(), keyHistory_.end(),
                                   [&](const auto& w) {
                                     auto s = w.lock();
                                     return !s || s.get() == &window;
                                   }),
                    keyHistory_.end());
  if (!wasKey) return;
  // The leaving window is out of the history by now, so this finds its successor, or null when
  // none is left.
  auto next = keyWindow();
  currentKey_ = next.get();
  if (next) next->becomeKeyWindow();
}

void WindowList::reset() {
  // Clears the records without any callbacks to the windows; the show counter keeps running.
  visible_.clear();
  keyHistory_.clear();
  currentKey_ = nullptr;
}

}  // namespace wombat::ui
