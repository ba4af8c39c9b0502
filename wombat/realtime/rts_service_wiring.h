#pragma once

#include <memory>

#include "wombat/platform/http/http_client.h"
#include "wombat/realtime/repository_realtime_state.h"
#include "wombat/realtime/rts_service.h"
#include "wombat/realtime/service_mark_read_actions.h"

namespace wombat {

/// The dispatcher's dependencies over `state`'s repositories: the state itself, `notifications`
/// for incoming messages, and marking read through the conversations API on the settings that
/// `settings` gives at the moment of each request.
RtsServiceDependencies makeRtsServiceDependencies(std::shared_ptr<RepositoryRealtimeState> state,
                                                  std::shared_ptr<LocalNotificationSink> notifications,
                                                  ServiceMarkReadActions::SettingsSupplier settings,
                                                  http::HttpClient& client = http::HttpClient::shared());

/// The same over the process-wide repositories: what the shared dispatcher runs on.
RtsServiceDependencies makeSharedRtsServiceDependencies(std::shared_ptr<LocalNotificationSink> notifications,
                                                        ServiceMarkReadActions::SettingsSupplier settings);

}  // namespace wombat
