#pragma once

#include <string>
#include <variant>

#include "wombat/api/record_payload_names.h"
#include "wombat/api/wombat_service.h"
#include "wombat/model/integrations.h"
#include "wombat/model/meeting.h"
#include "wombat/platform/json/json_value.h"
#include "wombat/platform/rx/single.h"

namespace wombat {

/// The endpoints that connect an operator account to the video-meeting service.
struct ZoomTarget {
  static constexpr bool kIsWombatTarget = true;

  struct GetAuthLink {
    std::string withIntegrationId;
    std::string andAppId;
  };
  struct CreateIntegration {
    std::string code;
  };
  struct CreateMeeting {
    std::string topic;
    std::string djangoUserIntegrationId;
  };
  std::variant<GetAuthLink, CreateIntegration, CreateMeeting> value;

  std::string baseURL() const;
  std::string path() const;
  http::HttpMethod method() const;
  http::RequestTask task() const;
  http::HttpHeaders headers() const { return {}; }
};

/// Fetches the authorisation link, creates the integration and creates meetings.
class ZoomService : public WombatService<ZoomTarget> {
 public:
  using WombatService::WombatService;

  rx::Single<JsonValue> getAuthLink(std::string withIntegrationId, std::string andAppId) const;
  rx::Single<DjangoUserIntegration> createIntegration(std::string withCode) const;
  /// The service defines no endpoint that deletes this integration: sends nothing and fails with
  /// `invalidEndpoint`.
  rx::Single<DjangoUserIntegration> deleteIntegration(std::string withCode) const;
  /// Creates a meeting; the service always receives the topic "Zoom meeting".
  rx::Single<Meeting> createMeeting(std::string withTopic, std::string andDjangoUserIntegrationId) const;
};

}  // namespace wombat
