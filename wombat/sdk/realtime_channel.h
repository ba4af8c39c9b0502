#pragma once

#include <memory>
#include <string>
#include <vector>

#include "wombat/api/network_settings.h"

namespace wombat {

/// The real-time channel as the runtime drives it: every new session restarts it.
class RealtimeChannel {
 public:
  virtual ~RealtimeChannel() = default;
  /// Closes every socket.
  virtual void stopAll() = 0;
  /// Opens the socket of `settings` on `channels`.
  virtual void start(std::shared_ptr<NetworkSettings> settings, std::vector<std::string> channels) = 0;
};

}  // namespace wombat
