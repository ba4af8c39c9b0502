/*
 * Describes three GET lookups of account and application data and hands them to the inherited
 * provider. Each service method puts an id into one alternative of the target's variant; path()
 * and task() then branch on that alternative to give the route and the parameters. The two
 * integration lookups take their id from the network settings, while getApp uses the id its caller
 * passes.
 */
#include "wombat/api/app_service.h"

#include "wombat/api/api_base_url.h"
#include "wombat/api/path_segment.h"
#include "wombat/api/target_support.h"
#include "wombat/platform/rx/single.h"

namespace wombat {

using target_support::Overloaded;

std::string AppTarget::baseURL() const { return apiBaseUrl(); }

std::string AppTarget::path() const {
  return std::visit(
      Overloaded{
          [](const GetApps& c) { return "djangousers/" + encodedPathSegment(c.accountId); },
          [](const GetDjangoUserIntegrations& c) {
            return "djangousers/" + encodedPathSegment(c.accountId) + "/integrations";
          },
          [](const GetAppIntegrations& c) { return "apps/" + encodedPathSegment(c.withAppId) + "/integrations"; },
      },
      value);
}

http::RequestTask AppTarget::task() const {
  // Only this lookup has a filter. An absent type leaves the parameters empty, so no "type" name
  // is sent, which differs from sending an empty one.
  if (const auto* c = std::get_if<GetDjangoUserIntegrations>(&value)) {
    http::Parameters parameters;
    if (c->type) parameters["type"] = *c->type;
    return http::RequestTask::withParameters(std::move(parameters), http::FormEncoding::byMethod());
  }
  return http::RequestTask::plain();
}

rx::Observable<WBResult<WBResponse<JsonValue>>> AppService::getApp(std::string withUserId) const {
  return provider_->request<JsonValue>(AppTarget{AppTarget::GetApps{std::move(withUserId)}});
}

rx::Single<Integrations> AppService::getDjangoUserIntegrations(std::optional<std::string> withType) const {
  // Null settings give an empty id instead of a null dereference; the request is still described
  // and passed on.
  const std::string accountId = networkSettings_ ? networkSettings_->userId : std::string();
  return provider_->requestSingle<Integrations>(
      AppTarget{AppTarget::GetDjangoUserIntegrations{accountId, std::move(withType)}});
}

rx::Single<AppIntegrationsContainer> AppService::getAppIntegrations() const {
  const std::string appId = networkSettings_ ? networkSettings_->appId : std::string();
  return provider_->requestSingle<AppIntegrationsContainer>(AppTarget{AppTarget::GetAppIntegrations{appId}});
}

}  // namespace wombat
