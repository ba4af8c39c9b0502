/*
 * Keeps one socket per application id and turns the background, foreground and network streams
 * into disconnects and connects of all of them. A stopped socket stays in the map, so a later
 * start gets the same object with its resume point.
 */
#include "wombat/realtime/rts_manager.h"

#include "wombat/api/reachability_service.h"
#include "wombat/state/app_state_service.h"

namespace wombat {

// Any status other than online counts as offline. Repeated values are not filtered out, so online
// after online connects again.
RtsManager::RtsManager()
    : RtsManager(AppStateService::shared().onBackground(), AppStateService::shared().onForeground(),
                 ReachabilityService::shared().isReachable().asObservable().map([](ReachabilityService::Status status) {
                   return status == ReachabilityService::Status::online;
                 })) {}

RtsManager::RtsManager(rx::Observable<rx::Unit> onBackground, rx::Observable<rx::Unit> onForeground,
                       rx::Observable<bool> isOnline) {
  // The subscriptions live in the manager's own bag, which its destructor empties first, so
  // they never run on a destroyed manager.
  disposeBag_.insert(onBackground.subscribe([this](const rx::Unit&) { stopRtsAll(); }));
  disposeBag_.insert(onForeground.subscribe([this](const rx::Unit&) { startRtsAll(); }));
  // A value delivered during subscription finds no sockets yet and does nothing.
  disposeBag_.insert(isOnline.subscribe([this](bool online) {
    if (online) {
      startRtsAll();
    } else {
      stopRtsAll();
    }
  }));
}

RtsManager::~RtsManager() { disposeBag_.dispose(); }

std::shared_ptr<WombatSocket> RtsManager::startRts(const NetworkSettings& settings,
                                                   const std::vector<Channel>& channels, RtsServiceProtocol* service) {
  if (auto it = sockets_.find(settings.appId); it != sockets_.end()) {
    // The settings go in before `connect`, so the new handshake uses the new token.
    it->second->settings = settings;
    it->second->connect();
    return it->second;
  }
  if (channels.empty()) return nullptr;
  auto socket = WombatSocket::create(settings, channels, service);
  // Nothing is stored on failure, so a later call can try again.
  if (!socket) return nullptr;
  sockets_.emplace(settings.appId, socket);
  socket->connect();
  return socket;
}

// An unknown id is ignored.
void RtsManager::stopRts(const std::string& appId) {
  if (auto it = sockets_.find(appId); it != sockets_.end()) it->second->disconnect(std::nullopt, kStopCloseCode);
}

void RtsManager::startRtsAll() {
  for (auto& [appId, socket] : sockets_) socket->connect();
}

void RtsManager::stopRtsAll() {
  for (auto& [appId, socket] : sockets_) socket->disconnect(std::nullopt, kStopCloseCode);
}

}  // namespace wombat
