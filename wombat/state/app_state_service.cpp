/*
 * Folds two application notifications into one background flag and derives both event streams from
 * it, so a new subscriber hears at once when its state is the current one.
 */
#include "wombat/state/app_state_service.h"

namespace wombat {

AppStateService& AppStateService::shared() {
  // Deliberately not deleted, so no destructor runs at process exit.
  static AppStateService* instance = new AppStateService(app::AppNotificationCenter::shared());
  return *instance;
}

AppStateService::AppStateService(app::AppNotificationCenter& center) {
  registrations_.add(
      center.observe(app::applicationWillResignActive).subscribe([this](const rx::Unit&) { appMovedToBackground(); }));
  registrations_.add(
      center.observe(app::applicationDidBecomeActive).subscribe([this](const rx::Unit&) { appMovedToForeground(); }));
}

// The handlers capture `this` and must end with it.
AppStateService::~AppStateService() { registrations_.dispose(); }

void AppStateService::appMovedToBackground() { isBackground_.accept(true); }
void AppStateService::appMovedToForeground() { isBackground_.accept(false); }

rx::Observable<rx::Unit> AppStateService::onBackground() const { return whenBackgroundIs(true); }
rx::Observable<rx::Unit> AppStateService::onForeground() const { return whenBackgroundIs(false); }

rx::Observable<rx::Unit> AppStateService::whenBackgroundIs(bool background) const {
  // Repeats are dropped before filtering; afterwards each stream would hold one constant value and
  // fall silent after its first.
  return isBackground_.asObservable()
      .distinctUntilChanged()
      .filter([background](bool value) { return value == background; })
      .map([](bool) { return rx::Unit{}; });
}

}  // namespace wombat
