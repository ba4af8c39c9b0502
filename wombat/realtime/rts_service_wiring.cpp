/*
 * Assembles the real-time receiver's dependencies around one repository state, so that the state
 * and the mark-read actions work on the same dialogs and messages. The shared variant differs only
 * in supplying the process-wide state and leaving the HTTP client at its default.
 */
#include "wombat/realtime/rts_service_wiring.h"

namespace wombat {

RtsServiceDependencies makeRtsServiceDependencies(std::shared_ptr<RepositoryRealtimeState> state,
                                                  std::shared_ptr<LocalNotificationSink> notifications,
                                                  ServiceMarkReadActions::SettingsSupplier settings,
                                                  http::HttpClient& client) {
  // Without a state there are no repositories to mark, so only the notification sink is passed on.
  if (!state) return RtsServiceDependencies{nullptr, std::move(notifications), nullptr};
  // Built before the return, because `state` is moved from there.
  auto markRead =
      std::make_shared<ServiceMarkReadActions>(std::move(settings), state->dialogs(), state->messages(), client);
  return RtsServiceDependencies{std::move(state), std::move(notifications), std::move(markRead)};
}

RtsServiceDependencies makeSharedRtsServiceDependencies(std::shared_ptr<LocalNotificationSink> notifications,
                                                        ServiceMarkReadActions::SettingsSupplier settings) {
  return makeRtsServiceDependencies(RepositoryRealtimeState::overSharedRepositories(), std::move(notifications),
                                    std::move(settings));
}

}  // namespace wombat
