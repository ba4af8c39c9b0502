#pragma once

// Shared by the real-time tests: the stand-in service with its socket URL in the library's
// property list, and a receiver that records what sockets hand it.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "tools/local_service/local_service.h"
#include "wombat/platform/bundle/bundle.h"
#include "wombat/platform/bundle/temporary_bundle.h"
#include "wombat/platform/runloop/main_queue.h"
#include "wombat/realtime/channel.h"
#include "wombat/realtime/rts_service_protocol.h"

namespace wombat::realtime_testing {

/// The channels the runtime's socket listens on.
inline const std::vector<Channel> kRuntimeChannels = {Channel::conversationReply, Channel::conversationReplyChanged,
                                                      Channel::conversationTyping, Channel::conversation};

/// Records every frame text it is handed; `onText` may act on each.
class RecordingReceiver : public RtsServiceProtocol {
 public:
  void handleSocketText(const std::string& text) override {
    texts.push_back(text);
    if (onText) onText(text);
  }
  std::vector<std::string> texts;
  std::function<void(const std::string&)> onText;
};

/// A running stand-in whose socket URL is the library bundle's "wssUrl", on a real-time main queue.
class StandInWithSocketUrl {
 public:
  /// `clock` drives the main queue's timers; a manual one lets a test step through waits.
  explicit StandInWithSocketUrl(std::shared_ptr<runloop::Clock> clock = std::make_shared<runloop::SystemClock>())
      : scope(std::move(clock)) {
    service.start();
    bundle.writeInfoPlist("<key>wssUrl</key><string>" + service.socketUrl() + "</string>");
    wombat::bundle::setLibraryBundleDirectory(bundle.directory());
  }
  /// Points the socket URL at another local port (a forwarder in front of the service).
  void useSocketPort(std::uint16_t port) {
    const std::string path = service.socketUrl().substr(service.socketUrl().find('/', 5));
    bundle.writeInfoPlist("<key>wssUrl</key><string>ws://127.0.0.1:" + std::to_string(port) + path + "</string>");
  }
  ~StandInWithSocketUrl() { wombat::bundle::setLibraryBundleDirectory(std::nullopt); }

  bool waitFor(const std::function<bool()>& done) { return scope.queue().runUntil(done, std::chrono::seconds(10)); }

  runloop::ScopedMainQueue scope;
  local_service::LocalService service;
  wombat::bundle::TemporaryBundle bundle;
};

}  // namespace wombat::realtime_testing
