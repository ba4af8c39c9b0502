/*
 * Passes the client's events through one stream, `events_`, to two observers. The standing one,
 * set up by start(), fills `message` and from it the resume point; the forwarding one lives from
 * connect() to disconnect() and feeds the receiver. `externalDisposeBag` holds the second and also
 * serves as the flag that forwarding is on. An end that arrives while it is on goes through
 * forwardEvent() to scheduleReconnect() and back to connect(), which puts the resume point in the
 * new URL.
 */
#include "wombat/realtime/wombat_socket.h"

#include "wombat/model/encoding_url.h"
#include "wombat/model/info_plist.h"
#include "wombat/model/rts_response.h"
#include "wombat/platform/http/url.h"

namespace wombat {

namespace {

// An id inside a path segment: "." separates the parts of a segment, so it is encoded too.
std::string encodeSegmentPart(std::string_view text) {
  // For example "a.b/c" becomes "a%2Eb%2Fc", so an id can neither add a part nor open a new
  // segment.
  static const http::CharacterSet kAllowed("-_~", true);
  return http::percentEncodeBytes(text, kAllowed);
}
// A query value: everything outside the unreserved characters is encoded, "&", "=" and "+" too.
std::string encodeQueryValue(std::string_view text) {
  static const http::CharacterSet kAllowed("-._~", true);
  return http::percentEncodeBytes(text, kAllowed);
}

}  // namespace

std::string percentEncodeAlphanumericsOnly(std::string_view text) {
  static const http::CharacterSet kAllowed("", true);
  return http::percentEncodeBytes(text, kAllowed);
}

std::optional<std::string> WombatSocket::getUrl(const NetworkSettings& settings, const std::vector<Channel>& channels,
                                                const std::optional<std::string>& tag,
                                                const std::optional<std::string>& time) {
  auto base = InfoPlist::shared().getValue(InfoPlist::Keys::wssUrl, AppType::sdk);
  // The fallback still passes the check at the end: "error/ping.5.9?auth_token=t" counts as well
  // formed, so a missing base gives a socket and not a null pointer.
  std::string url = base && !base->empty() ? *base : std::string("error");
  const std::string appId = encodeSegmentPart(settings.appId);
  const std::string userId = encodeSegmentPart(settings.userId);
  for (const Channel channel : channels) {
    url += "/";
    url += rawValue(channel);
    url += "." + appId;
    if (settings.connection == NetworkSettings::ConnectionType::sdk) url += "." + userId;
  }
  url += "?auth_token=" + encodeQueryValue(settings.authToken());
  // A tag or a time alone is left out, since the resume point is sent only as a pair.
  if (tag && time) {
    url += "&tag=" + percentEncodeAlphanumericsOnly(*tag);
    url += "&time=" + percentEncodeAlphanumericsOnly(*time);
  }
  if (!isWellFormedUrl(url)) return std::nullopt;
  return url;
}

std::shared_ptr<WombatSocket> WombatSocket::create(NetworkSettings settings, std::vector<Channel> channels,
                                                   RtsServiceProtocol* service) {
  // Built here to refuse settings that give no URL; connect() builds it again with the resume
  // point of that moment.
  auto url = getUrl(settings, channels, std::nullopt, std::nullopt);
  if (!url) return nullptr;
  std::shared_ptr<WombatSocket> socket(
      new WombatSocket(std::move(settings), std::move(channels), service, std::move(*url)));
  // Must wait until the shared pointer owns the socket: start() calls weak_from_this(), which
  // would be empty inside the constructor.
  socket->start();
  return socket;
}

WombatSocket::WombatSocket(NetworkSettings settings, std::vector<Channel> channels, RtsServiceProtocol* service,
                           std::string url)
    : websocket::Connection(websocket::Request{std::move(url), kRequestTimeout}),
      settings(std::move(settings)),
      channels(std::move(channels)),
      service(service) {}

WombatSocket::~WombatSocket() {
  reconnectTimer_.cancel();
  externalDisposeBag.reset();
  disposeBag_.dispose();
}

// These subscriptions come before the one connect() makes, and observers run in subscription
// order, so a frame's resume point is stored before the receiver sees the frame.
void WombatSocket::start() {
  addListener([events = events_](const websocket::Event& event) mutable { events.accept(event); });
  std::weak_ptr<WombatSocket> weak = weak_from_this();
  disposeBag_.insert(events_.subscribe([cell = message](const websocket::Event& event) mutable {
    cell.accept(event.kind == websocket::Event::Kind::text ? event.data : std::string());
  }));
  // A weak reference, because the socket owns the bag that holds this callback; a strong one would
  // keep the socket alive for good.
  disposeBag_.insert(message.subscribe([weak](const std::string& text) {
    if (auto self = weak.lock()) self->storeResumePoint(text);
  }));
}

void WombatSocket::storeResumePoint(const std::string& text) {
  // Only frames that reach the receiver move the resume point: a frame that arrives after a stop
  // would otherwise be skipped on the next connection without anyone having seen it.
  if (!externalDisposeBag || !service) return;
  auto frame = RtsResponse::decode(std::string_view(text));
  // Text that does not decode leaves the previous resume point in place.
  if (!frame) return;
  // Both values come from the same frame, so the pair does not mix two positions.
  time = frame->time();
  tag = frame->tag();
}

void WombatSocket::connect() {
  auto url = getUrl(settings, channels, tag, time);
  if (!url) return;
  // A call made during a wait replaces the pending reconnection, which would otherwise connect a
  // second time.
  reconnectTimer_.cancel();
  websocket::Request request = this->request();
  request.url = std::move(*url);
  request.timeout = kRequestTimeout;
  setRequest(std::move(request));
  websocket::Connection::connect();
  // On a reconnection the forwarding subscription is still in place; adding another would hand
  // each frame to the receiver twice.
  if (externalDisposeBag) return;
  externalDisposeBag = std::make_unique<rx::DisposeBag>();
  std::weak_ptr<WombatSocket> weak = weak_from_this();
  externalDisposeBag->insert(events_.subscribe([weak](const websocket::Event& event) {
    if (auto self = weak.lock()) self->forwardEvent(event);
  }));
}

void WombatSocket::disconnect(std::optional<std::chrono::milliseconds> forceTimeout, std::uint16_t closeCode) {
  reconnectTimer_.cancel();
  // The next unasked end starts again from the shortest waits.
  backoff_.reset();
  websocket::Connection::disconnect(forceTimeout, closeCode);
  // This is what marks the stop as asked for: a disconnected event delivered afterwards no longer
  // reaches forwardEvent(), and a reconnection callback that still runs gives up.
  externalDisposeBag.reset();
}

void WombatSocket::forwardEvent(const websocket::Event& event) {
  switch (event.kind) {
    case websocket::Event::Kind::text:
      if (service) service->handleSocketText(event.data);
      break;
    case websocket::Event::Kind::connected:
      // Reset only once a connection opens, so attempts that fail in a row wait longer and longer.
      backoff_.reset();
      break;
    case websocket::Event::Kind::disconnected:
      // Forwarding is still on, so nobody asked for this end: the server went away, the
      // network dropped the connection, the peer fell silent or the attempt failed.
      scheduleReconnect();
      break;
    default:
      break;
  }
}

void WombatSocket::scheduleReconnect() {
  reconnectTimer_.cancel();
  std::weak_ptr<WombatSocket> weak = weak_from_this();
  reconnectTimer_ = queue().postAfter(backoff_.next(), [weak] {
    auto self = weak.lock();
    // The socket may have been destroyed or stopped during the wait.
    if (!self || !self->externalDisposeBag) return;
    // The timer has fired, so its handle is dropped before connect() would cancel it from within
    // its own callback.
    self->reconnectTimer_ = {};
    self->connect();
  });
}

}  // namespace wombat
