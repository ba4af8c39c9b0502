/*
 * Declares the request descriptions for a scheduling integration and the service that sends them.
 * A target holds exactly one operation at a time, and its member functions derive the URL, verb
 * and payload from that operation. The service builds a fresh target per call and returns a
 * Single, so a subscriber gets one decoded value or an error.
 */
#pragma once

#include <string>
#include <variant>

#include "wombat/api/record_payload_names.h"
#include "wombat/api/wombat_service.h"
#include "wombat/model/calendly_event.h"
#include "wombat/model/integrations.h"
#include "wombat/platform/json/json_value.h"
#include "wombat/platform/rx/single.h"

namespace wombat {

/// The endpoints that connect an operator account to the scheduling service.
struct CalendlyTarget {
  static constexpr bool kIsWombatTarget = true;

  struct CreateIntegration {
    std::string apiKey;
  };
  struct DeleteIntegration {
    std::string integrationId;
  };
  struct GetEvents {
    std::string djangoUserIntegrationId;
  };
  // Only userId goes into the path; the other two ids travel together in one query value, as a
  // JSON array.
  struct GetSignature {
    std::string userId;
    std::string conversationId;
    std::string djangoUserIntegrationId;
  };
  std::variant<CreateIntegration, DeleteIntegration, GetEvents, GetSignature> value;

  std::string baseURL() const;
  std::string path() const;
  http::HttpMethod method() const;
  http::RequestTask task() const;
  http::HttpHeaders headers() const { return {}; }
};

/// Creates and deletes the scheduling integration, lists event types and fetches signatures.
class CalendlyService : public WombatService<CalendlyTarget> {
 public:
  using WombatService::WombatService;

  rx::Single<DjangoUserIntegration> createIntegration(std::string withApiKey) const;
  // Takes the id of the integration itself, which becomes the last path segment, not the id of the
  // account.
  rx::Single<JsonValue> deleteIntegration(std::string withId) const;
  rx::Single<EventsContainer> getEvents(std::string withDjangoUserIntegrationId) const;
  rx::Single<Signature> getSignature(std::string userId, std::string conversationId,
                                     std::string djangoUserIntegrationId) const;
};

}  // namespace wombat
