/*
 * Builds the token text of a session: token "T1" and app id "7" give "app-7-T1" for `app` and
 * plain "T1" for `sdk`.
 */
#include "wombat/api/network_settings.h"

namespace wombat {

std::string NetworkSettings::authToken() const {
  if (connection == ConnectionType::sdk) return token;
  return std::string(kAppTokenPrefix) + appId + "-" + token;
}

}  // namespace wombat
