#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "wombat/api/network_settings.h"
#include "wombat/platform/rx/disposable.h"
#include "wombat/platform/rx/observable.h"
#include "wombat/platform/rx/unit.h"
#include "wombat/realtime/wombat_socket.h"

namespace wombat {

/// Owns the real-time sockets, one per application id, and closes them while the application is
/// in the background or the network is away, reconnecting them (with their resume points) when
/// it comes back.
class RtsManager {
 public:
  /// A manager that follows these streams: every background value stops all sockets, every
  /// foreground value starts them; `isOnline` false stops and true starts them.
  /// A manager that follows the shared application state and the shared reachability service.
  RtsManager();
  RtsManager(rx::Observable<rx::Unit> onBackground, rx::Observable<rx::Unit> onForeground,
             rx::Observable<bool> isOnline);
  ~RtsManager();
  RtsManager(const RtsManager&) = delete;
  RtsManager& operator=(const RtsManager&) = delete;

  /// The number of sockets, connected or not.
  std::size_t getActiveCount() const { return sockets_.size(); }
  /// Gives the socket of the settings' application: an existing one takes the settings and
  /// reconnects (channels and receiver stay); otherwise a new one is made from the channels and
  /// receiver and connected. None when the channel list is empty (and no socket exists) or no
  /// URL can be built.
  std::shared_ptr<WombatSocket> startRts(const NetworkSettings& settings, const std::vector<Channel>& channels,
                                         RtsServiceProtocol* service);
  /// Closes the socket of `appId` with code 1000 and stops its forwarding; it stays for later.
  void stopRts(const std::string& appId);
  /// Connects every socket.
  void startRtsAll();
  /// Stops every socket.
  void stopRtsAll();

  /// The close code the stop operations send.
  static constexpr std::uint16_t kStopCloseCode = 1000;

 private:
  std::map<std::string, std::shared_ptr<WombatSocket>> sockets_;
  // Last member: destroyed first, so no subscription outlives the sockets.
  rx::DisposeBag disposeBag_;
};

}  // namespace wombat
