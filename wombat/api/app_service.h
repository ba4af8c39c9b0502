#pragma once

#include <optional>
#include <string>
#include <variant>

#include "wombat/api/record_payload_names.h"
#include "wombat/api/wombat_service.h"
#include "wombat/model/integrations.h"
#include "wombat/model/wb_response.h"
#include "wombat/model/wb_result.h"
#include "wombat/platform/http/http_types.h"
#include "wombat/platform/http/request_task.h"
#include "wombat/platform/json/json_value.h"
#include "wombat/platform/rx/observable.h"
#include "wombat/platform/rx/single.h"

namespace wombat {

/// The endpoints of an operator account and of the integrations of outside services.
struct AppTarget {
  static constexpr bool kIsWombatTarget = true;

  struct GetApps {
    std::string accountId;
  };
  struct GetDjangoUserIntegrations {
    std::string accountId;
    std::optional<std::string> type;
  };
  struct GetAppIntegrations {
    std::string withAppId;
  };
  std::variant<GetApps, GetDjangoUserIntegrations, GetAppIntegrations> value;

  std::string baseURL() const;
  std::string path() const;
  http::HttpMethod method() const { return http::HttpMethod::get; }
  http::RequestTask task() const;
  http::HttpHeaders headers() const { return {}; }
};

/// Reads an operator account and the integrations of the account and of the application.
class AppService : public WombatService<AppTarget> {
 public:
  using WombatService::WombatService;

  rx::Observable<WBResult<WBResponse<JsonValue>>> getApp(std::string withUserId) const;
  /// The integrations of the account of the service's settings, of one type when given.
  rx::Single<Integrations> getDjangoUserIntegrations(std::optional<std::string> withType) const;
  /// The integrations of the application of the service's settings.
  rx::Single<AppIntegrationsContainer> getAppIntegrations() const;
};

}  // namespace wombat
