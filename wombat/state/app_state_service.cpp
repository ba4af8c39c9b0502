#include "wombat/state/app_state_service.h"

namespace wombat {

AppStateService& AppStateService::shared() {
  static AppStateService* instance = new AppStateService();
  return *instance;
}

AppStateService::AppStateService() = default;
AppStateService::~AppStateService() = default;

void AppStateService::appMovedToBackground() { isBackground_.accept(true); }
void AppStateService::appMovedToForeground() { isBackground_.accept(false); }

rx::Observable<rx::Unit> AppStateService::onBackground() const { return whenBackgroundIs(true); }
rx::Observable<rx::Unit> AppStateService::onForeground() const { return whenBackgroundIs(false); }

rx::Observable<rx::Unit> AppStateService::whenBackgroundIs(bool background) const {
  return isBackground_.asObservable()
      .distinctUntilChanged()
      .filter([background](bool value) { return value == background; })
      .map([](bool) { return rx::Unit{}; });
}

}  // namespace wombat
