#pragma once

#include "wombat/platform/app/app_notification_center.h"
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

  /// Starts in the foreground and follows the application-state notifications posted on `center`.
  explicit AppStateService(app::AppNotificationCenter& center);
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
  // The two registrations with the notification centre; ended with the service.
  rx::CompositeDisposable registrations_;
};

}  // namespace wombat
