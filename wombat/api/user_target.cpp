/*
 * Turns the variant's current alternative into a path and a form body. Presence is the last branch
 * of both methods, so a new alternative without its own branch would be sent as presence.
 */
#include "wombat/api/user_target.h"

namespace wombat {

std::string UserTarget::path() const {
  if (std::holds_alternative<Connect>(value)) return "connect";
  if (std::holds_alternative<Auth>(value)) return "auth/userappauth";
  // The placeholder stays in the text until the provider fills it from its settings: user id u1
  // gives users/u1/setpresence.
  return "users/{user_id}/setpresence";
}

http::RequestTask UserTarget::task() const {
  http::Parameters form;
  if (const auto* c = std::get_if<Connect>(&value)) {
    form = {{"start_session_random_id", c->sessionId},
            {"api_key", c->apiKey},
            {"start_session", c->startSession},
            {"include_auto_events", c->includeAutoEvents},
            {"include_js_scripts", c->includeJsScripts},
            {"include_push_domain", c->includePushDomains},
            {"browser", c->browser},
            {"os", c->os},
            {"device", c->device},
            {"device_type", c->deviceType},
            {"token_type", "usersdkios"}};
  } else if (const auto* a = std::get_if<Auth>(&value)) {
    form = {{"user_id", a->userId}, {"hash", a->hash}};
  } else {
    form = {{"presence", "online"}};
  }
  // The query starts empty; the provider adds auth_token and id_as_string there, not to the form.
  return http::RequestTask::bodyParametersWithQuery(std::move(form), http::FormEncoding::body(), {});
}

}  // namespace wombat
