/*
 * Connects the real-time socket code to the runtime: settings and channel names go down to the
 * socket manager, while incoming messages go through the dispatcher to the repositories and the
 * push service. The push service and the settings are passed as functions and asked for when
 * needed, so they may appear or change after the wiring is done. One function wires a given
 * runtime's repositories, another the process's shared dispatcher.
 */
#include "wombat/sdk/sdk_realtime.h"

#include "wombat/api/reachability_service.h"
#include "wombat/realtime/channel.h"
#include "wombat/realtime/repository_realtime_state.h"
#include "wombat/realtime/rts_service_wiring.h"
#include "wombat/sdk/sdk_app.h"
#include "wombat/sdk/wombat_notification_service.h"
#include "wombat/state/app_state_service.h"

namespace wombat {

RtsRealtimeChannel::RtsRealtimeChannel(std::shared_ptr<RtsManager> manager, RtsServiceProtocol* receiver)
    : manager_(std::move(manager)), receiver_(receiver) {}

void RtsRealtimeChannel::stopAll() { manager_->stopRtsAll(); }

// Does not close sockets itself; a restart calls `stopAll` first. Null settings start nothing.
void RtsRealtimeChannel::start(std::shared_ptr<NetworkSettings> settings, std::vector<std::string> channels) {
  if (!settings) return;
  std::vector<Channel> known;
  for (const auto& name : channels) {
    // Names that match no known channel are dropped, and the start goes ahead with the rest, even
    // if none is left.
    if (auto channel = channelFromRawValue(name)) known.push_back(*channel);
  }
  manager_->startRts(*settings, known, receiver_);
}

NotificationServiceSink::NotificationServiceSink(std::function<WombatNotificationService&()> service)
    : service_(std::move(service)) {}

void NotificationServiceSink::addNotification(const std::shared_ptr<Message>& message) {
  // The service is asked for after the null check, so a null message does not cause it to be made.
  if (message && service_) service_().addNotification(*message);
}

RtsServiceDependencies sdkRealtimeDependencies(SdkApp& app, std::function<WombatNotificationService&()> push) {
  const SdkRepositories& repositories = app.repositories();
  auto state = std::make_shared<RepositoryRealtimeState>(repositories.dialogs, repositories.messages,
                                                         repositories.currentState, repositories.popups);
  auto settings = app.networkSetting();
  // The function reads the setting at each call, so a change of user after the wiring is followed.
  return makeRtsServiceDependencies(std::move(state), std::make_shared<NotificationServiceSink>(std::move(push)),
                                    [settings] { return settings.value(); });
}

std::shared_ptr<RealtimeChannel> makeSharedRealtimeChannel(std::function<WombatNotificationService&()> push,
                                                           NetworkSettingsSource settings, AppStateService& appState,
                                                           ReachabilityService& reachability) {
  // Installed before the dispatcher is given to the channel, so no frame can reach it through this
  // channel without its dependencies.
  RtsService::installSharedDependencies(makeSharedRtsServiceDependencies(
      std::make_shared<NotificationServiceSink>(std::move(push)), std::move(settings)));
  auto manager = std::make_shared<RtsManager>(
      appState.onBackground(), appState.onForeground(),
      reachability.isReachable().asObservable().map(
          [](ReachabilityService::Status status) { return status == ReachabilityService::Status::online; }));
  return std::make_shared<RtsRealtimeChannel>(std::move(manager), &RtsService::shared());
}

}  // namespace wombat
