/*
 * Turns the video-meeting calls into HTTP requests. A ZoomService method that sends wraps its
 * arguments in one alternative of ZoomTarget's variant and hands the target to the provider, which
 * builds the request from it. path() and task() visit the variant with one lambda per alternative,
 * so a new alternative does not compile until both handle it.
 */
#include "wombat/api/zoom_service.h"

#include "wombat/api/api_base_url.h"
#include "wombat/api/api_error.h"
#include "wombat/api/path_segment.h"
#include "wombat/api/target_support.h"
#include "wombat/platform/rx/single.h"

namespace wombat {

using target_support::Overloaded;

std::string ZoomTarget::baseURL() const { return apiBaseUrl(); }

std::string ZoomTarget::path() const {
  return std::visit(Overloaded{
                        [](const GetAuthLink& c) {
                          // The leading slash is kept when the path is joined to a base that ends
                          // in one, giving "/v1//integrations/..." with the default address.
                          return "/integrations/" + encodedPathSegment(c.withIntegrationId) + "/zoom/oauth_login_url";
                        },
                        [](const CreateIntegration&) { return std::string("/integrations/djangousers"); },
                        [](const CreateMeeting& c) {
                          return "integrations/djangousers/" + encodedPathSegment(c.djangoUserIntegrationId) +
                                 "/zoom/create_meeting";
                        },
                    },
                    value);
}

http::HttpMethod ZoomTarget::method() const {
  // A new alternative becomes a POST unless it is named here. GET also sends the byMethod
  // parameter "app" in the query.
  return std::holds_alternative<GetAuthLink>(value) ? http::HttpMethod::get : http::HttpMethod::post;
}

http::RequestTask ZoomTarget::task() const {
  using http::FormEncoding;
  using http::Parameters;
  using http::RequestTask;
  return std::visit(
      Overloaded{
          [](const GetAuthLink& c) {
            return RequestTask::withParameters(Parameters{{"app", c.andAppId}}, FormEncoding::byMethod());
          },
          [](const CreateIntegration& c) {
            // The form field "settings" holds a JSON text with the single member "code", not a
            // nested form value.
            return RequestTask::bodyParametersWithQuery(
                Parameters{{"type", "zoom"}, {"settings", target_support::singleMemberJson("code", c.code)}},
                FormEncoding::body(), {});
          },
          [](const CreateMeeting&) {
            return RequestTask::bodyParametersWithQuery(Parameters{{"topic", "Zoom meeting"}}, FormEncoding::body(),
                                                        {});
          },
      },
      value);
}

rx::Single<JsonValue> ZoomService::getAuthLink(std::string withIntegrationId, std::string andAppId) const {
  return provider_->requestSingle<JsonValue>(
      ZoomTarget{ZoomTarget::GetAuthLink{std::move(withIntegrationId), std::move(andAppId)}});
}

rx::Single<DjangoUserIntegration> ZoomService::createIntegration(std::string withCode) const {
  return provider_->requestSingle<DjangoUserIntegration>(
      ZoomTarget{ZoomTarget::CreateIntegration{std::move(withCode)}});
}

rx::Single<DjangoUserIntegration> ZoomService::deleteIntegration(std::string) const {
  // The failure arrives through the returned Single, so callers handle it like a failed request.
  return rx::Single<DjangoUserIntegration>::error(std::make_exception_ptr(ApiError::invalidEndpoint()));
}

rx::Single<Meeting> ZoomService::createMeeting(std::string withTopic, std::string andDjangoUserIntegrationId) const {
  return provider_->requestSingle<Meeting>(
      ZoomTarget{ZoomTarget::CreateMeeting{std::move(withTopic), std::move(andDjangoUserIntegrationId)}});
}

}  // namespace wombat
