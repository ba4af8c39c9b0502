#pragma once

#include <string>

namespace wombat::local_service {

// Fixed facts of the stand-in's world; tests may change them before start().
struct ServiceConfig {
  std::string apiKey = "test-api-key";             // the key connect accepts
  std::string appId = "7";                         // the application's id
  std::string appName = "Stand-in Support";        // the application's display name
  std::string userAuthKey = "test-user-auth-key";  // key of the "hash" that auth/userappauth checks
  std::string apiPath = "/v1/";                    // path of the API base URL
  std::string socketPath = "/rts";                 // path of the WebSocket base URL
  // When true, every API request except connect and auth must carry the "auth_token" of a
  // known user (or its app form ending in "-" + token); others get 401. Socket handshakes too.
  bool checkTokens = false;
};

}  // namespace wombat::local_service
