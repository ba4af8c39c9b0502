/*
 * Maps four scheduling operations to their routes, verbs and payloads, and sends them through the
 * inherited provider. A service method moves its arguments into one alternative of the target, and
 * path(), method() and task() each visit that alternative. The three visitors must stay in step: a
 * new alternative needs a branch in each of them, or std::visit does not compile.
 */
#include "wombat/api/calendly_service.h"

#include "wombat/api/api_base_url.h"
#include "wombat/api/path_segment.h"
#include "wombat/api/target_support.h"
#include "wombat/platform/json/json_writer.h"
#include "wombat/platform/rx/single.h"

namespace wombat {

using target_support::Overloaded;

std::string CalendlyTarget::baseURL() const { return apiBaseUrl(); }

// Ids from callers go through encodedPathSegment, so a slash or question mark inside one cannot
// start a new segment or a query. For example, integration id 12 gives
// "/integrations/djangousers/12/calendly/event_types" for the event list.
std::string CalendlyTarget::path() const {
  return std::visit(
      Overloaded{
          [](const CreateIntegration&) { return std::string("/integrations/djangousers"); },
          [](const DeleteIntegration& c) { return "/integrations/djangousers/" + encodedPathSegment(c.integrationId); },
          [](const GetEvents& c) {
            return "/integrations/djangousers/" + encodedPathSegment(c.djangoUserIntegrationId) +
                   "/calendly/event_types";
          },
          [](const GetSignature& c) { return "/users/" + encodedPathSegment(c.userId) + "/signature/"; },
      },
      value);
}

// The verb also decides where task() puts its byMethod() parameters: both GET requests carry
// theirs in the query. Changing a verb here therefore moves the parameters too.
http::HttpMethod CalendlyTarget::method() const {
  return std::visit(Overloaded{
                        [](const CreateIntegration&) { return http::HttpMethod::post; },
                        [](const DeleteIntegration&) { return http::HttpMethod::delete_; },
                        [](const GetEvents&) { return http::HttpMethod::get; },
                        [](const GetSignature&) { return http::HttpMethod::get; },
                    },
                    value);
}

http::RequestTask CalendlyTarget::task() const {
  using http::FormEncoding;
  using http::Parameters;
  using http::RequestTask;
  return std::visit(Overloaded{
                        [](const CreateIntegration& c) {
                          // The key is sent as a JSON object with the single member
                          // "calendly_api_key", nested inside the form field "settings". Body
                          // encoding is named explicitly and the separate query parameters are
                          // empty, which keeps the key out of the URL parameters built here.
                          return RequestTask::bodyParametersWithQuery(
                              Parameters{{"type", "calendly"},
                                         {"settings", target_support::singleMemberJson("calendly_api_key", c.apiKey)}},
                              FormEncoding::body(), {});
                        },
                        [](const DeleteIntegration&) { return RequestTask::plain(); },
                        [](const GetEvents&) {
                          // The boolean travels as a number, so the query reads active=1.
                          return RequestTask::withParameters(Parameters{{"active", true}}, FormEncoding::byMethod());
                        },
                        [](const GetSignature& c) {
                          // The integration id comes first, then the conversation id: the order the service signs.
                          std::string signedValues = "[";
                          // The array is assembled by hand, with appendJsonString writing each id
                          // as a quoted JSON string. Integration id 12 and conversation id 34 give
                          // ["12", "34"], including the space after the comma. Spacing and order
                          // are part of the value that is sent, so neither is free to change.
                          appendJsonString(signedValues, c.djangoUserIntegrationId);
                          signedValues += ", ";
                          appendJsonString(signedValues, c.conversationId);
                          signedValues += "]";
                          return RequestTask::withParameters(
                              Parameters{{"external_service", "calendly"}, {"additional_signed_values", signedValues}},
                              FormEncoding::byMethod());
                        },
                    },
                    value);
}

rx::Single<DjangoUserIntegration> CalendlyService::createIntegration(std::string withApiKey) const {
  return provider_->requestSingle<DjangoUserIntegration>(
      CalendlyTarget{CalendlyTarget::CreateIntegration{std::move(withApiKey)}});
}

// The answer is kept as generic JSON, since no model type is read from a deletion.
rx::Single<JsonValue> CalendlyService::deleteIntegration(std::string withId) const {
  return provider_->requestSingle<JsonValue>(CalendlyTarget{CalendlyTarget::DeleteIntegration{std::move(withId)}});
}

rx::Single<EventsContainer> CalendlyService::getEvents(std::string withDjangoUserIntegrationId) const {
  return provider_->requestSingle<EventsContainer>(
      CalendlyTarget{CalendlyTarget::GetEvents{std::move(withDjangoUserIntegrationId)}});
}

rx::Single<Signature> CalendlyService::getSignature(std::string userId, std::string conversationId,
                                                    std::string djangoUserIntegrationId) const {
  // The fields are filled by position and all three are strings, so swapped arguments would still
  // compile. The order must follow the declaration of GetSignature: user, conversation,
  // integration.
  return provider_->requestSingle<Signature>(CalendlyTarget{
      CalendlyTarget::GetSignature{std::move(userId), std::move(conversationId), std::move(djangoUserIntegrationId)}});
}

}  // namespace wombat
