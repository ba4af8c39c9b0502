#pragma once

#include <memory>
#include <string>

#include "wombat/platform/reachability/reachability_source.h"
#include "wombat/public/screen_wiring.h"
#include "wombat/realtime/repository_realtime_state.h"
#include "wombat/realtime/rts_manager.h"
#include "wombat/realtime/rts_service.h"
#include "wombat/realtime/rts_service_wiring.h"
#include "wombat/sdk/sdk_app.h"
#include "wombat/sdk/sdk_realtime.h"
#include "wombat/sdk/wombat.h"

namespace wombat::road_test {

/// Drops the local notifications of operator messages: the road tests look at the chat itself.
class DroppedNotifications final : public LocalNotificationSink {
 public:
  void addNotification(const std::shared_ptr<Message>&) override {}
};

/// The library as a host gets it, made afresh for each run against that run's stand-in: stored
/// state in the test's folder, the runtime over repositories of its own with the real screens, a
/// real-time channel to the stand-in's socket and the facade. Nothing of it outlives the run, so
/// the road runs (and fails) the same however often it runs in one process.
struct RoadGraph {
  RoadGraph(const std::string& apiBaseUrl, ReachabilityService& reachability) {
    SdkApp::Environment runtime;
    runtime.repositories = SdkRepositories::make(storage::UserDefaults::standard());
    runtime.ui = screenFactories().ui;
    app = std::make_unique<SdkApp>(std::move(runtime));
    const SdkRepositories& repositories = app->repositories();
    auto settings = app->networkSetting();
    dispatcher = std::make_unique<RtsService>(makeRtsServiceDependencies(
        std::make_shared<RepositoryRealtimeState>(repositories.dialogs, repositories.messages,
                                                  repositories.currentState, repositories.popups),
        std::make_shared<DroppedNotifications>(), [settings] { return settings.value(); }));
    app->setRealtime(std::make_shared<RtsRealtimeChannel>(std::make_shared<RtsManager>(), dispatcher.get()));
    Wombat::Environment environment;
    environment.app = app.get();
    environment.reachability = &reachability;
    environment.buttons = screenFactories().buttons;
    environment.apiBaseUrl = apiBaseUrl;
    sdk = Wombat::make(std::move(environment));
  }
  ~RoadGraph() {
    sdk.reset();
    app->setRealtime(nullptr);
    app.reset();
    dispatcher.reset();
  }

  std::unique_ptr<SdkApp> app;
  std::unique_ptr<RtsService> dispatcher;
  std::unique_ptr<Wombat> sdk;
};

}  // namespace wombat::road_test
