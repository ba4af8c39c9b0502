#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "wombat/api/network_settings.h"
#include "wombat/realtime/realtime_state.h"
#include "wombat/realtime/rts_manager.h"
#include "wombat/realtime/rts_service.h"
#include "wombat/realtime/rts_service_protocol.h"
#include "wombat/sdk/realtime_channel.h"

namespace wombat {

class AppStateService;
class ReachabilityService;
class SdkApp;
class WombatNotificationService;

/// The real-time channel over a socket manager: a restart closes every socket, then starts the
/// socket of the settings' application, whose frames go to `receiver`.
class RtsRealtimeChannel final : public RealtimeChannel {
 public:
  /// `receiver` must outlive the channel (the process's dispatcher does).
  RtsRealtimeChannel(std::shared_ptr<RtsManager> manager, RtsServiceProtocol* receiver);

  void stopAll() override;
  void start(std::shared_ptr<NetworkSettings> settings, std::vector<std::string> channels) override;

  const std::shared_ptr<RtsManager>& manager() const { return manager_; }

 private:
  std::shared_ptr<RtsManager> manager_;
  RtsServiceProtocol* receiver_;
};

/// Offers each incoming message to a push service, which turns it into a local notification
/// unless its dialog is on screen.
class NotificationServiceSink final : public LocalNotificationSink {
 public:
  /// `service` is asked for the push service at each message (so the process's one can be made late).
  explicit NotificationServiceSink(std::function<WombatNotificationService&()> service);
  void addNotification(const std::shared_ptr<Message>& message) override;

 private:
  std::function<WombatNotificationService&()> service_;
};

/// What the dispatcher needs, over `app`'s repositories, marking read with `app`'s settings of
/// the moment and offering messages to `push`.
RtsServiceDependencies sdkRealtimeDependencies(SdkApp& app, std::function<WombatNotificationService&()> push);

/// Installs the process's dispatcher dependencies (the shared repositories, the push service
/// `push` gives, the settings `settings` reads) and returns a channel over a new socket manager
/// that follows `appState` and `reachability` and hands every frame to that dispatcher. Made
/// once, by the process's runtime, which hands over its own parts (`push` is asked at each
/// message, so the push service can be made late).
std::shared_ptr<RealtimeChannel> makeSharedRealtimeChannel(std::function<WombatNotificationService&()> push,
                                                           NetworkSettingsSource settings, AppStateService& appState,
                                                           ReachabilityService& reachability);

}  // namespace wombat
