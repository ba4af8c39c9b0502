/*
 * Maps the active alternative of `value` to its route and form body. The {user_id} and {app_id}
 * marks stay in the text here and are filled in later from the session's settings, so user "u1"
 * gives users/u1/events.
 */
#include "wombat/api/event_prop_target.h"

namespace wombat {

std::string EventPropTarget::path() const {
  if (std::holds_alternative<SendEvent>(value)) return "users/{user_id}/events";
  if (std::holds_alternative<SendServiceEvent>(value)) return "apps/{app_id}/service_events";
  return "users/{user_id}/props";
}

http::RequestTask EventPropTarget::task() const {
  http::Parameters form;
  if (const auto* e = std::get_if<SendEvent>(&value)) {
    form["event"] = e->event;
    // An empty text leaves the field out, so "opened" alone gives event=opened.
    if (!e->params.empty()) form["params"] = e->params;
  } else if (const auto* s = std::get_if<SendServiceEvent>(&value)) {
    form["event_type"] = s->event;
    if (!s->eventProps.empty()) form["event_props"] = s->eventProps;
    form["admin_roles"] = s->adminRoles;
  } else {
    // SendProps is the one alternative left here; std::get would throw for a new one without its
    // own branch.
    form["operations"] = std::get<SendProps>(value).operations;
  }
  return http::RequestTask::bodyParametersWithQuery(std::move(form), http::FormEncoding::body(), {});
}

http::Parameters EventPropTarget::settingFields() const {
  if (std::holds_alternative<SendServiceEvent>(value)) return {};
  return {{"user_id", "{user_id}"}};
}

}  // namespace wombat
