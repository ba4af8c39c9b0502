/*
 * Turns two calls, one that stores a device's push token and one that drops it, into requests on
 * the inherited provider. Each builds a PushTarget from its arguments, and the answer's data stays
 * an undecoded JsonValue.
 */
#pragma once

#include <string>

#include "wombat/api/push_target.h"
#include "wombat/api/wombat_service.h"

namespace wombat {

/// Registers the device's push token for the current user, and removes that registration.
class PushService : public WombatService<PushTarget> {
 public:
  using WombatService::WombatService;

  rx::Observable<WBResult<WBResponse<JsonValue>>> send(std::string token, std::string deviceId, std::string type,
                                                       std::string userAgent) const {
    return provider_->request<JsonValue>(
        PushTarget::send(std::move(token), std::move(deviceId), std::move(type), std::move(userAgent)));
  }

  // The trailing underscore is needed because delete is a C++ keyword.
  rx::Observable<WBResult<WBResponse<JsonValue>>> delete_(std::string deviceId, std::string type) const {
    return provider_->request<JsonValue>(PushTarget::delete_(std::move(deviceId), std::move(type)));
  }
};

}  // namespace wombat
