#pragma once

#include "wombat/platform/rx/cell.h"
#include "wombat/platform/rx/disposable.h"
#include "wombat/platform/rx/observable.h"
#include "wombat/platform/rx/unit.h"

namespace wombat {

/// Whether the host application is in the foreground or the background, as two event streams.
/// It only follows the application's "will resign active" and "did become active" notifications.
class AppStateService {
 public:
  /// The process-wide instance, registered with the application's notification centre.
  static AppStateService& shared();

  /// A service that counts as in the foreground and is told of changes only through the two
  /// handlers below (the shared instance has them called by the notification centre).
  AppStateService();
  ~AppStateService();
  AppStateService(const AppStateService&) = delete;
  AppStateService& operator=(const AppStateService&) = delete;

  /// An empty value each time the application moves to the background; one at once while it is
  /// there already.
  rx::Observable<rx::Unit> onBackground() const;
  /// An empty value each time the application moves to the foreground; one at once while it is
  /// there already (also before the first notification).
  rx::Observable<rx::Unit> onForeground() const;

  /// The notification handlers; not for other callers.
  void appMovedToBackground();
  void appMovedToForeground();

 private:
  rx::Observable<rx::Unit> whenBackgroundIs(bool background) const;

  rx::DisposeBag disposeBag_;
  rx::Cell<bool> isBackground_{false};
};

}  // namespace wombat
