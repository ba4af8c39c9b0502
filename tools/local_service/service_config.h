#pragma once

#include <cstdint>
#include <functional>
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
  // When true, sockets agree on compression without the stand-in's context takeover (each
  // message compressed on its own), which lets prepared frames be sent as they are.
  bool socketServerNoContextTakeover = false;
  // The port to listen on, on 127.0.0.1; 0 lets the system choose a free one (what tests want).
  uint16_t port = 0;
  // Called on the server's thread with one line per request and socket handshake
  // ("POST /v1/connect -> 200"); none when empty.
  std::function<void(const std::string&)> requestLog;
};

}  // namespace wombat::local_service
