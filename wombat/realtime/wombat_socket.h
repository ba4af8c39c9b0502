#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "wombat/api/network_settings.h"
#include "wombat/platform/rx/cell.h"
#include "wombat/platform/rx/disposable.h"
#include "wombat/platform/websocket/connection.h"
#include "wombat/platform/websocket/reconnect_backoff.h"
#include "wombat/realtime/channel.h"
#include "wombat/realtime/rts_service_protocol.h"

namespace wombat {

/// The real-time connection of one application: builds its endpoint URL from the network
/// settings and channels, keeps the server's resume point (tag and time) and sends it on every
/// reconnect, and hands the text of every frame to its receiver while forwarding is on.
/// While forwarding is on, a connection that ends (or fails to open) without the library asking
/// is opened again after a growing, jittered wait on the main queue's clock, from the resume
/// point, so no frame is lost or handed on twice.
class WombatSocket : public websocket::Connection, public std::enable_shared_from_this<WombatSocket> {
 public:
  /// A socket for `settings` and `channels` that forwards to `service` (not owned; it must
  /// outlive the socket); none when no URL can be built. The socket does not connect by itself.
  static std::shared_ptr<WombatSocket> create(NetworkSettings settings, std::vector<Channel> channels,
                                              RtsServiceProtocol* service);
  ~WombatSocket() override;

  /// The endpoint URL: the "wssUrl" base ("error" when absent), one path segment per channel
  /// ("<channel>.<app id>" and, for `sdk`, ".<user id>"), the "auth_token" query parameter, and
  /// "tag" and "time" when both are known; none when the text is not a well-formed URL.
  static std::optional<std::string> getUrl(const NetworkSettings& settings, const std::vector<Channel>& channels,
                                           const std::optional<std::string>& tag,
                                           const std::optional<std::string>& time);

  /// Rebuilds the request (with the resume point) and connects; turns forwarding on.
  void connect() override;
  /// Closes with `closeCode` when connected (cancels a handshake under way), turns forwarding
  /// off and cancels a pending reconnection.
  void disconnect(std::optional<std::chrono::milliseconds> forceTimeout, std::uint16_t closeCode) override;

  /// Holds the forwarding subscription from a `connect()` until the next stop; absent otherwise.
  std::unique_ptr<rx::DisposeBag> externalDisposeBag;
  /// The latest event as text: a text frame's text, the empty text for any other event.
  rx::Cell<std::string> message{std::string()};
  /// The resume point: tag and time of the latest frame handed to the receiver.
  std::optional<std::string> tag;
  std::optional<std::string> time;
  NetworkSettings settings;
  std::vector<Channel> channels;
  RtsServiceProtocol* service = nullptr;

  /// The client's events, on the main queue, to each observer in the order they subscribed.
  rx::Observable<websocket::Event> events() const { return events_.asObservable(); }

  /// The time-out of the opening handshake of every connect.
  static constexpr std::chrono::seconds kRequestTimeout{60};

  /// Whether a reconnection waits for its time.
  bool isReconnectPending() const { return !reconnectTimer_.isCancelled(); }
  /// The waits between reconnections (tests read the ceiling of the next one).
  const websocket::ReconnectBackoff& backoff() const { return backoff_; }

 private:
  WombatSocket(NetworkSettings settings, std::vector<Channel> channels, RtsServiceProtocol* service, std::string url);
  void start();
  void storeResumePoint(const std::string& text);
  void forwardEvent(const websocket::Event& event);
  void scheduleReconnect();

  rx::EventStream<websocket::Event> events_;
  websocket::ReconnectBackoff backoff_;
  runloop::TimerHandle reconnectTimer_;
  rx::DisposeBag disposeBag_;
};

/// Percent-encodes every byte of `text` except ASCII letters and digits, in upper-case hex.
std::string percentEncodeAlphanumericsOnly(std::string_view text);

}  // namespace wombat
