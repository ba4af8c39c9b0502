/*
 * Each call builds one EventPropTarget value and passes it to the inherited `provider_`, which
 * returns the stream of results or the single value. List arguments become JSON text before the
 * target is made, so the target holds nothing but strings. Property operations can stop here,
 * before the provider is reached.
 */
#include "wombat/api/event_prop_service.h"

#include "wombat/platform/http/url.h"
#include "wombat/platform/rx/single.h"
#include "wombat/platform/text/utf8.h"

namespace wombat {

rx::Observable<WBResult<WBResponse<JsonValue>>> EventPropService::sendOperations(
    std::optional<std::string> operations) const {
  // Encoding yields no text for a value such as infinity, so this test must come before the
  // dereference below.
  if (!operations || !text::isValidUtf8(*operations)) return rx::Observable<WBResult<WBResponse<JsonValue>>>::empty();
  return provider_->request<JsonValue>(EventPropTarget::sendProps(std::move(*operations)));
}

rx::Observable<WBResult<WBResponse<JsonValue>>> EventPropService::trackEvent(std::string name,
                                                                             std::string params) const {
  return provider_->request<JsonValue>(EventPropTarget::sendEvent(std::move(name), std::move(params)));
}

rx::Single<JsonValue> EventPropService::trackServiceEvent(std::string event, std::string eventProps,
                                                          const std::vector<std::string>& adminRoles) const {
  return provider_->requestSingle<JsonValue>(
      EventPropTarget::sendServiceEvent(std::move(event), std::move(eventProps), rolesText(adminRoles)));
}

std::string EventPropService::rolesText(const std::vector<std::string>& roles) {
  std::string text = "[";
  for (std::size_t i = 0; i < roles.size(); ++i) {
    if (i > 0) text.push_back(',');
    // Escapes each role as a JSON string, so {"admin", "own/er"} gives ["admin","own\/er"].
    appendJsonString(text, roles[i]);
  }
  text.push_back(']');
  return text;
}

}  // namespace wombat
