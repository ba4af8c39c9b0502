/*
 * Answers HTTP requests and WebSocket handshakes from in-memory state and lets a test script,
 * disturb and inspect both. The server calls the delegate methods of `Impl`, which record what
 * came in, pick a fault or route and return a plan for the server to carry out. Events from the
 * world or the test get an id, go to the matching sockets and stay in a log from which later
 * handshakes are replayed. The public methods mostly lock the shared state and copy it out, or
 * pass a command to the server. One non-recursive mutex guards that state, and it is released
 * before calls into the server, the world or a route handler.
 */
#include "tools/local_service/local_service.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <map>
#include <mutex>

#include "tools/local_service/form_parsing.h"
#include "tools/local_service/gzip_body.h"
#include "tools/local_service/http_server.h"
#include "tools/local_service/json_text.h"
#include "tools/local_service/route_table.h"
#include "tools/local_service/service_routes.h"
#include "tools/local_service/service_world.h"
#include "tools/local_service/widget_pages.h"

namespace wombat::local_service {

std::string errorEnvelope(int status, std::string_view error, std::string_view errorMessage) {
  // The service's error answers are envelopes like its successes, with a null payload.
  return Json::object({{"meta", Json::object({{"status", status}, {"error", error}, {"error_message", errorMessage}})},
                       {"data", nullptr}})
      .dump();
}

Fault Fault::withStatus(int status, std::string body) {
  Fault fault;
  fault.status = status;
  // Even an empty string counts as a set body, so the route is skipped and its body is not sent.
  fault.body = std::move(body);
  return fault;
}

Fault Fault::errorEnvelope(int status, std::string error, std::string errorMessage) {
  // The same number goes into the HTTP status and into `meta.status`, so the two agree.
  return withStatus(status, local_service::errorEnvelope(status, error, errorMessage));
}

Fault Fault::notJson(int status, std::string body) {
  Fault fault = withStatus(status, std::move(body));
  fault.contentType = "text/html";
  return fault;
}

Fault Fault::truncated() {
  Fault fault;
  fault.truncateBody = true;
  return fault;
}

Fault Fault::dropped() {
  Fault fault;
  fault.dropConnection = true;
  return fault;
}

Fault Fault::delayed(std::chrono::milliseconds delay) {
  Fault fault;
  fault.delay = delay;
  return fault;
}

Fault Fault::silent() {
  Fault fault;
  fault.neverAnswer = true;
  return fault;
}

Fault Fault::redirect(int status, std::string location) {
  Fault fault = withStatus(status);
  fault.headers.emplace_back("Location", std::move(location));
  return fault;
}

Fault Fault::gzipBomb(size_t inflatedBytes) {
  Fault fault = withStatus(200, gzipZeros(inflatedBytes));
  // The body is already compressed; this field is what makes a client inflate it.
  fault.headers.emplace_back("Content-Encoding", "gzip");
  return fault;
}

Fault Fault::endlessChunked() {
  Fault fault = withStatus(200);
  fault.endlessBody = true;
  return fault;
}

Fault Fault::held(size_t firstBytes) {
  Fault fault;
  fault.heldBody = firstBytes;
  return fault;
}

namespace {

// A fault with the requests it applies to.
struct FaultEntry {
  std::string method;
  RoutePattern pattern;
  Fault fault;
};

// Fills the parts of a record that come from its target, headers and body.
void completeRecord(RecordedRequest& record, const std::string& apiPath) {
  // For "/v1/conversations/7/reply?x=1" and the API path "/v1/", the path is
  // "/v1/conversations/7/reply", the raw query "x=1" and the route path "conversations/7/reply".
  // Without a '?', `substr(0, npos)` keeps the whole target.
  const size_t question = record.target.find('?');
  record.path = record.target.substr(0, question);
  record.rawQuery = question == std::string::npos ? std::string() : record.target.substr(question + 1);
  record.query = parseUrlEncoded(record.rawQuery);
  std::string_view below(record.path);
  const std::string_view base(apiPath);
  if (below.substr(0, base.size()) == base) {
    below.remove_prefix(base.size());
  } else {
    // A path outside the API gets an empty route path, just as the bare API root does. Callers
    // that must tell the two apart also ask `isBelowApi`.
    below = {};
  }
  while (!below.empty() && below.front() == '/') below.remove_prefix(1);
  record.routePath = std::string(below);
  record.routeSegments = splitPathSegments(record.routePath);
  record.contentType = record.header("Content-Type").value_or("");
  const std::string media = mediaType(record.contentType);
  if (media == "application/x-www-form-urlencoded") {
    record.form = parseUrlEncoded(record.body);
  } else if (media == "multipart/form-data") {
    // A missing boundary or a body that does not parse is no error here: the record just keeps its
    // raw body without new parts.
    if (auto boundary = headerParameter(record.contentType, "boundary")) {
      if (auto parts = parseMultipart(record.body, *boundary)) record.parts = std::move(*parts);
    }
  }
}

bool isBelowApi(const std::string& path, const std::string& apiPath) {
  // A plain prefix test, so it respects segment borders only through the '/' at the end of the API
  // path: with "/v1/", the path "/v1/x" passes, while "/v1" and "/v10/x" do not.
  return path.compare(0, apiPath.size(), apiPath) == 0;
}

// The segment of `channels` that carries the channel `name` ("conversation_reply.7.101" for
// "conversation_reply"); with an owner, a segment naming another user does not count.
std::optional<std::string> segmentFor(const std::vector<std::string>& channels, const std::string& name,
                                      const std::string& owner) {
  for (const auto& segment : channels) {
    std::vector<std::string> parts;
    size_t start = 0;
    // `<=` admits a start just behind the last character, as after the dot of "a."; that round
    // finds no further dot, drops the empty part and leaves the loop.
    while (start <= segment.size()) {
      const size_t dot = segment.find('.', start);
      const std::string part = segment.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
      if (!part.empty()) parts.push_back(part);
      if (dot == std::string::npos) break;
      start = dot + 1;
    }
    // The name must equal the whole first part; a longer name that merely begins with it does not
    // match.
    if (parts.empty() || parts[0] != name) continue;
    // For the owner "101", "conversation_reply.7.101" matches and "conversation_reply.7.102" does
    // not. A segment of fewer than three parts names no user and so matches for each owner.
    if (!owner.empty() && parts.size() >= 3 && parts[2] != owner) continue;
    return segment;
  }
  return std::nullopt;
}

// A socket whose handshake was accepted: its channel segments, and whether it is open yet.
struct OpenSocket {
  std::vector<std::string> channels;
  // False from the accepted handshake until `socketOpened`. Events are sent to the socket in that
  // time too; the flag only decides whether `openSocketCount` counts it.
  bool open = false;
};

// An event sent on the sockets, kept for replays after a resume point.
struct LoggedEvent {
  int64_t id;
  std::string name;
  // Empty for an event meant for everybody.
  std::string owner;
  std::string messageJson;
  bool delivered = false;  // it went to at least one socket
};

}  // namespace

// Holds the state behind the public class and serves as the server's delegate. The world calls
// into this class under its own lock, so calling the world while holding `mutex_` would take the
// two locks in opposite orders and could deadlock.
class LocalService::Impl : public HttpServerDelegate {
 public:
  // `config_` is declared before `world_`, so it is filled by the time the world is built from it;
  // the parameter has been moved from by then.
  explicit Impl(ServiceConfig config) : config_(std::move(config)), world_(config_), server_(*this) {
    // The base URL is passed as a callback because the port is not known until `start`.
    installServiceRoutes(builtin_, world_, config_, [this] { return baseUrl(); });
    world_.setFrameSink([this](const std::string& channel, const Json& message, const std::string& owner) {
      deliverEvent(channel, message.dump(), owner);
    });
  }

  // --- Sockets ---
  SocketPlan handleHandshake(size_t connection, RecordedRequest request) override {
    SocketHandshake handshake;
    handshake.connection = connection;
    handshake.target = request.target;
    const size_t question = request.target.find('?');
    handshake.path = request.target.substr(0, question);
    handshake.rawQuery = question == std::string::npos ? std::string() : request.target.substr(question + 1);
    handshake.query = parseUrlEncoded(handshake.rawQuery);
    handshake.headers = std::move(request.headers);
    const std::string& base = config_.socketPath;
    // The character after the prefix must be '/' or the path must end there: with the base "/ws",
    // "/ws" and "/ws/a" pass and "/wsx" does not. This relies on a `socketPath` without a '/' at
    // its end.
    const bool belowSocketPath = handshake.path.compare(0, base.size(), base) == 0 &&
                                 (handshake.path.size() == base.size() || handshake.path[base.size()] == '/');
    if (belowSocketPath && handshake.path.size() > base.size()) {
      handshake.channels = splitPathSegments(std::string_view(handshake.path).substr(base.size() + 1));
    }
    // Asked before taking the service's lock: the world calls into the service under its own.
    const auto token = handshake.queryValue("auth_token");
    // With checks off, a missing token passes as well; with checks on, it counts as unknown.
    const bool tokenKnown = !config_.checkTokens || (token && world_.userByToken(*token));
    SocketPlan plan;
    plan.serverNoContextTakeover = config_.socketServerNoContextTakeover;
    std::lock_guard lock(mutex_);
    // The path is judged first, then the token, then the faults, so a handshake that is refused
    // anyway does not use up a fault's count.
    if (!belowSocketPath) {
      plan.refuseStatus = 404;
    } else if (!tokenKnown) {
      plan.refuseStatus = 401;
    } else {
      for (auto it = handshakeFaults_.rbegin(); it != handshakeFaults_.rend(); ++it) {
        // A count of 2 serves two handshakes and then stays in the list as 0, which is skipped; a
        // negative count is not reduced and so does not run out.
        if (it->remaining == 0) continue;
        if (it->remaining > 0) --it->remaining;
        plan.refuseStatus = it->refuseStatus;
        plan.silent = it->silent;
        plan.delay = it->delay;
        break;
      }
    }
    handshake.refused = plan.refuseStatus.has_value();
    // A silent handshake is not marked as refused, but it gets no socket entry either, so no
    // events are sent to it.
    if (!handshake.refused && !plan.silent) {
      // Registering the socket and collecting its replay happen under one lock. An event is
      // therefore either in the log already and considered for replay, or comes later and finds
      // the socket; it cannot slip between the two.
      sockets_[connection] = OpenSocket{handshake.channels, false};
      plan.initialFrames = replayFor(handshake);
    }
    if (config_.requestLog) {
      // The callback runs with `mutex_` held here, so it must not call back into methods that lock
      // it.
      config_.requestLog("SOCKET " + handshake.path + " -> " +
                         (plan.refuseStatus ? std::to_string(*plan.refuseStatus) : std::string("101")));
    }
    handshakes_.push_back(std::move(handshake));
    return plan;
  }

  // What a new socket gets before anything else, for its channels: with a resume point (tag
  // "t<n>") every event logged after it; without one, the user's own events that no socket has
  // received yet, so that an answer sent while the user was between connections is not lost.
  // Events for everybody (no owner) are not kept for sockets that come later.
  std::vector<std::string> replayFor(const SocketHandshake& handshake) {
    // The caller holds `mutex_`, since this reads the log and marks events in it.
    std::vector<std::string> frames;
    if (!replay_) return frames;
    const auto tag = handshake.queryValue("tag");
    const bool resumes = tag && tag->size() >= 2 && (*tag)[0] == 't';
    // "t5" gives 5. A tag without digits after the 't', such as "tx", gives 0 and thus selects the
    // whole log, as ids start at 1.
    const int64_t after = resumes ? std::strtoll(tag->c_str() + 1, nullptr, 10) : 0;
    for (auto& event : events_) {
      // With ids 1 to 3 logged, the tag "t2" selects event 3 even if another socket had it before.
      // Without a resume point, an event must have an owner and be undelivered.
      if (resumes ? event.id <= after : event.delivered || event.owner.empty()) continue;
      if (auto segment = segmentFor(handshake.channels, event.name, event.owner)) {
        frames.push_back(frameText(event, *segment));
        // Keeps the event from the next socket that comes without a resume point; a resuming one
        // can still get it.
        event.delivered = true;
      }
    }
    return frames;
  }

  static std::string frameText(const LoggedEvent& event, const std::string& segment) {
    // Event 5 carries the tag "t5", the form that `replayFor` reads back as a resume point. The
    // last value is derived from the id and not from the clock, so frames are the same in each
    // run.
    return socketFrame(event.id, segment, event.messageJson, "t" + std::to_string(event.id),
                       std::to_string(1700000000 + event.id));
  }

  // Logs the event and sends it to the sockets that carry its channel. The frames are built under
  // the lock and sent after it is released. The result counts the sockets chosen, not confirmed
  // arrivals.
  size_t deliverEvent(const std::string& channel, const std::string& messageJson, const std::string& owner) {
    std::vector<std::pair<size_t, std::string>> sends;
    {
      std::lock_guard lock(mutex_);
      // The id is raised before use, so the first event is 1 and the tag "t0" resumes before all
      // of them.
      LoggedEvent event{++nextEventId_, channel, owner, messageJson};
      for (const auto& [connection, socket] : sockets_) {
        if (auto segment = segmentFor(socket.channels, channel, owner)) {
          sends.emplace_back(connection, frameText(event, *segment));
        }
      }
      // An event that found no socket is logged as undelivered, which is what lets a later
      // handshake of its owner pick it up.
      event.delivered = !sends.empty();
      events_.push_back(std::move(event));
    }
    for (auto& [connection, text] : sends) server_.socketSend(connection, std::move(text), false);
    return sends.size();
  }

  void socketOpened(size_t connection) override {
    std::lock_guard lock(mutex_);
    auto it = sockets_.find(connection);
    // Looks the entry up instead of using `operator[]`, which would create a socket for a
    // connection that is already gone.
    if (it != sockets_.end()) it->second.open = true;
  }

  void socketClosedByClient(size_t connection, int code, std::string reason, bool answeringServer) override {
    std::lock_guard lock(mutex_);
    // Only records the close frame; the socket entry stays until `socketEnded`.
    closes_.push_back(SocketClose{connection, code, std::move(reason), answeringServer});
  }

  void socketEnded(size_t connection) override {
    std::lock_guard lock(mutex_);
    // From here on events no longer choose this connection. Its handshake stays in the record and
    // is only marked as ended.
    sockets_.erase(connection);
    for (auto& handshake : handshakes_) {
      if (handshake.connection == connection) handshake.ended = true;
    }
  }

  void socketMessage(size_t connection, std::string data, bool binary) override {
    std::lock_guard lock(mutex_);
    // Text and binary messages share one list in order of arrival; the `binary` flag is not kept.
    clientMessages_.push_back(std::move(data));
  }

  void socketPong(size_t connection) override {
    std::lock_guard lock(mutex_);
    ++pongs_;
  }

  std::string baseUrl() const {
    // Takes the lock itself, so it must not be called with `mutex_` held. The built-in routes can
    // use it because `answer` runs without the lock.
    std::lock_guard lock(mutex_);
    return "http://127.0.0.1:" + std::to_string(port_) + config_.apiPath;
  }

  // With token checks on, only connect and auth may come without a known user's token.
  bool isAuthorized(const RecordedRequest& request) const {
    if (!config_.checkTokens) return true;
    // The route path must match exactly, so anything below "connect" still needs a token.
    if (request.routePath == "connect" || request.routePath == "auth/userappauth") return true;
    const auto token = request.queryValue("auth_token");
    return token && world_.userByToken(*token);
  }

  // Works in three steps: under the lock it records the request and copies out the matching fault
  // and test route, then without the lock it runs the route, and last it lays the fault over the
  // answer.
  Plan handleHttp(RecordedRequest request) override {
    completeRecord(request, config_.apiPath);
    const bool belowApi = isBelowApi(request.path, config_.apiPath);
    std::optional<Fault> fault;
    std::optional<Handler> custom;
    {
      std::lock_guard lock(mutex_);
      // Recorded before a fault is chosen, so requests that get no answer show up too. It is a
      // copy because the request is still needed below.
      if (recording_) records_.push_back(request);
      // Walks from the newest fault to the oldest and applies at most one. Requests outside the
      // API, such as those for widget pages, meet no faults.
      for (auto it = faults_.rbegin(); it != faults_.rend() && belowApi; ++it) {
        if (it->fault.remaining == 0) continue;
        if (!methodMatches(it->method, request.method) || !it->pattern.matches(request.routeSegments)) continue;
        // The copy lets the fault be used after the lock is gone, even if `clearFaults` runs
        // meanwhile.
        fault = it->fault;
        if (it->fault.remaining > 0) --it->fault.remaining;
        break;
      }
      for (auto it = routes_.rbegin(); it != routes_.rend() && belowApi; ++it) {
        if (methodMatches(it->method, request.method) && it->pattern.matches(request.routeSegments)) {
          // Copied for the same reason, and so that the handler runs unlocked and may itself call
          // the service.
          custom = it->handler;
          break;
        }
      }
    }
    Plan plan;
    // libcurl silently repeats a request whose reused connection closed without an answer;
    // while a drop is armed, no connection is kept for reuse, so every drop meets a fresh one.
    plan.closeAfterAnswer = dropArmed();
    // A skipped route leaves the default response to build on. A fault with just the status 503
    // therefore sends 503 with an empty body, not the route's body under another status. Content
    // type, extra headers, delay, truncation and held bodies leave the route running.
    const bool skipsRoute =
        fault && (fault->status || fault->body || fault->dropConnection || fault->neverAnswer || fault->endlessBody);
    if (!skipsRoute) plan.response = answer(request, belowApi, custom);
    if (fault) {
      if (fault->status) plan.response.status = *fault->status;
      if (fault->body) plan.response.body = *fault->body;
      if (fault->contentType) plan.response.contentType = *fault->contentType;
      // Appended to the fields the route has set; a field of the same name is not replaced.
      for (const auto& header : fault->headers) plan.response.headers.push_back(header);
      plan.endlessBody = fault->endlessBody;
      plan.dropConnection = fault->dropConnection;
      plan.neverAnswer = fault->neverAnswer;
      plan.truncateBody = fault->truncateBody;
      plan.heldBody = fault->heldBody;
      plan.delay = fault->delay;
    }
    if (config_.requestLog) {
      config_.requestLog(request.method + " " + request.path + " -> " +
                         (plan.dropConnection || plan.neverAnswer ? std::string("(no answer)")
                                                                  : std::to_string(plan.response.status)));
    }
    return plan;
  }

  bool dropArmed() const {
    std::lock_guard lock(mutex_);
    // Looks at the drops for all routes, not just the current one, because a connection kept after
    // this answer could carry a request for another route next. Used-up faults no longer count.
    return std::any_of(faults_.begin(), faults_.end(), [](const FaultEntry& entry) {
      return entry.fault.dropConnection && entry.fault.remaining != 0;
    });
  }

  // Tries the test's own route, then the token check, then the built-in routes or, outside the
  // API, the widget pages. What none of them takes gets a 404.
  Response answer(const RecordedRequest& request, bool belowApi, const std::optional<Handler>& custom) {
    try {
      // Comes before the token check, so a test's own route also answers requests without a valid
      // token.
      if (custom) return (*custom)(request);
      if (belowApi && !isAuthorized(request)) {
        return Response::json(401, errorEnvelope(401, "unauthorized", "Invalid auth token"));
      }
      if (belowApi) {
        if (const Handler* handler = builtin_.find(request.method, request.routeSegments)) return (*handler)(request);
      } else if (request.method == "GET") {
        if (auto page = widgetPage(request.path)) return std::move(*page);
      }
      return Response::json(404,
                            errorEnvelope(404, "not_found", "No route for " + request.method + " " + request.path));
    } catch (const std::exception& error) {
      // An exception thrown by a route becomes a 500 with its message, so it does not reach the
      // server code that asked for the plan.
      return Response::json(500, errorEnvelope(500, "internal_error", error.what()));
    }
  }

  // Not changed here after construction, and therefore read without the lock.
  ServiceConfig config_;
  ServiceWorld world_;
  RouteTable builtin_;
  HttpServer server_;
  // Guards all members declared below it. It is not recursive, so code that holds it must not call
  // `baseUrl`, `dropArmed` or another method that locks it.
  mutable std::mutex mutex_;
  std::vector<RecordedRequest> records_;
  // The newest is at the back. Used-up entries stay, with a count of 0, until `clearFaults`.
  std::vector<FaultEntry> faults_;
  std::vector<RouteEntry> routes_;
  // 0 until the first `start`; `stop` leaves the last value in place.
  uint16_t port_ = 0;
  bool running_ = false;
  // By connection number, from the accepted handshake until the connection ends or the service
  // stops.
  std::map<size_t, OpenSocket> sockets_;
  std::vector<SocketHandshake> handshakes_;
  std::vector<SocketClose> closes_;
  std::vector<std::string> clientMessages_;
  std::vector<HandshakeFault> handshakeFaults_;
  // In rising order of ids, so a replay sends its frames in the order in which the events
  // happened.
  std::vector<LoggedEvent> events_;
  int64_t nextEventId_ = 0;
  size_t pongs_ = 0;
  // Switches off both kinds of replay, the one after a resume point and the one of undelivered
  // events.
  bool replay_ = true;
  bool recording_ = true;
};

LocalService::LocalService(ServiceConfig config) : impl_(std::make_unique<Impl>(std::move(config))) {}

// Must stop first: the I/O thread uses the mutex and the records, and these are destroyed before
// `server_`, which is declared above them.
LocalService::~LocalService() { stop(); }

uint16_t LocalService::start() {
  // Runs before the lock is taken. If it throws, the port and the running flag keep their earlier
  // values.
  const uint16_t port = impl_->server_.start(impl_->config_.port);
  std::lock_guard lock(impl_->mutex_);
  impl_->port_ = port;
  impl_->running_ = true;
  return port;
}

void LocalService::stop() {
  // Joins the I/O thread, whose callbacks need `mutex_`; holding the lock here could make both
  // wait for each other. Afterwards no callback can touch the sockets that are cleared below.
  impl_->server_.stop();
  std::lock_guard lock(impl_->mutex_);
  impl_->running_ = false;
  impl_->sockets_.clear();
  for (auto& handshake : impl_->handshakes_) handshake.ended = true;
}

bool LocalService::isRunning() const {
  std::lock_guard lock(impl_->mutex_);
  return impl_->running_;
}

uint16_t LocalService::port() const {
  std::lock_guard lock(impl_->mutex_);
  return impl_->port_;
}

std::string LocalService::origin() const { return "http://127.0.0.1:" + std::to_string(port()); }

std::string LocalService::baseUrl() const { return origin() + impl_->config_.apiPath; }

std::string LocalService::widgetBaseUrl() const { return origin() + "/"; }

std::string LocalService::socketUrl() const {
  return "ws://127.0.0.1:" + std::to_string(port()) + impl_->config_.socketPath;
}

HostSettings LocalService::hostSettings() const { return {baseUrl(), socketUrl(), widgetBaseUrl()}; }

const ServiceConfig& LocalService::config() const { return impl_->config_; }

ServiceWorld& LocalService::world() { return impl_->world_; }

// Returns a copy, which the caller can inspect while new requests arrive.
std::vector<RecordedRequest> LocalService::requests() const {
  std::lock_guard lock(impl_->mutex_);
  return impl_->records_;
}

std::vector<RecordedRequest> LocalService::requests(std::string_view method, std::string_view pattern) const {
  const RoutePattern routePattern(pattern);
  std::vector<RecordedRequest> found;
  std::lock_guard lock(impl_->mutex_);
  for (const auto& record : impl_->records_) {
    // Requests outside the API have an empty route path that a pattern for everything could match,
    // so the prefix test keeps them out.
    if (methodMatches(method, record.method) && isBelowApi(record.path, impl_->config_.apiPath) &&
        routePattern.matches(record.routeSegments)) {
      found.push_back(record);
    }
  }
  return found;
}

std::optional<RecordedRequest> LocalService::lastRequest() const {
  std::lock_guard lock(impl_->mutex_);
  if (impl_->records_.empty()) return std::nullopt;
  return impl_->records_.back();
}

size_t LocalService::requestCount() const {
  std::lock_guard lock(impl_->mutex_);
  return impl_->records_.size();
}

void LocalService::clearRequests() {
  std::lock_guard lock(impl_->mutex_);
  impl_->records_.clear();
}

void LocalService::setRecording(bool on) {
  std::lock_guard lock(impl_->mutex_);
  // Affects only later requests; those already recorded stay, and faults and routes work as
  // before.
  impl_->recording_ = on;
}

void LocalService::releaseHeldBodies(size_t bytes) { impl_->server_.releaseHeldBodies(bytes); }

void LocalService::setFault(std::string method, std::string pattern, Fault fault) {
  // Read before the fault is moved into the list.
  const bool drops = fault.dropConnection;
  {
    std::lock_guard lock(impl_->mutex_);
    impl_->faults_.push_back(FaultEntry{std::move(method), RoutePattern(pattern), std::move(fault)});
  }
  // A client would otherwise send the next request on a connection it holds already (see dropArmed).
  if (drops) impl_->server_.closeIdleConnections();
}

void LocalService::clearFaults() {
  std::lock_guard lock(impl_->mutex_);
  // A request whose fault was already picked still gets it, as it works on its own copy.
  impl_->faults_.clear();
}

void LocalService::setRoute(std::string method, std::string pattern, Handler handler) {
  std::lock_guard lock(impl_->mutex_);
  impl_->routes_.push_back(RouteEntry{std::move(method), RoutePattern(pattern), std::move(handler)});
}

void LocalService::clearRoutes() {
  std::lock_guard lock(impl_->mutex_);
  impl_->routes_.clear();
}

std::vector<SocketHandshake> LocalService::handshakes() const {
  std::lock_guard lock(impl_->mutex_);
  return impl_->handshakes_;
}

std::vector<SocketClose> LocalService::clientCloses() const {
  std::lock_guard lock(impl_->mutex_);
  return impl_->closes_;
}

std::vector<std::string> LocalService::clientMessages() const {
  std::lock_guard lock(impl_->mutex_);
  return impl_->clientMessages_;
}

size_t LocalService::openSocketCount() const {
  std::lock_guard lock(impl_->mutex_);
  size_t count = 0;
  // Skips sockets that are accepted but not yet reported as open.
  for (const auto& [connection, socket] : impl_->sockets_) count += socket.open ? 1 : 0;
  return count;
}

size_t LocalService::pongCount() const {
  std::lock_guard lock(impl_->mutex_);
  return impl_->pongs_;
}

void LocalService::setHandshakeFault(HandshakeFault fault) {
  std::lock_guard lock(impl_->mutex_);
  impl_->handshakeFaults_.push_back(fault);
}

void LocalService::clearHandshakeFaults() {
  std::lock_guard lock(impl_->mutex_);
  impl_->handshakeFaults_.clear();
}

void LocalService::sendSocketText(std::string text, size_t connection) {
  // Scripted text bypasses the event log: it gets no id and is not replayed to later sockets.
  impl_->server_.socketSend(connection, std::move(text), false);
}

void LocalService::sendSocketTexts(std::vector<std::string> texts, size_t connection) {
  impl_->server_.socketSendAll(connection, std::move(texts));
}

void LocalService::sendPreparedSocketTexts(std::shared_ptr<const PreparedSocketTexts> prepared, size_t connection) {
  impl_->server_.socketSendPrepared(connection, std::move(prepared));
}

size_t LocalService::preparedSocketWrites() const { return impl_->server_.preparedWrites(); }

void LocalService::sendSocketBinary(std::string bytes, size_t connection) {
  impl_->server_.socketSend(connection, std::move(bytes), true);
}

size_t LocalService::sendSocketEvent(const std::string& channel, const std::string& messageJson) {
  // The empty owner addresses every user on the channel. Such an event is replayed only to a
  // socket with a resume point, not to one that connects without it.
  return impl_->deliverEvent(channel, messageJson, "");
}

void LocalService::closeSockets(uint16_t code, std::string reason, size_t connection) {
  impl_->server_.socketClose(connection, code, std::move(reason));
}

void LocalService::dropSockets(size_t connection) { impl_->server_.socketDrop(connection); }

void LocalService::pingSockets(size_t connection) { impl_->server_.socketPing(connection); }

void LocalService::markEventsDelivered() {
  std::lock_guard lock(impl_->mutex_);
  // Only handshakes without a resume point look at this flag; a tag "t<n>" still brings these
  // events back.
  for (auto& event : impl_->events_) event.delivered = true;
}

void LocalService::setReplayOnResume(bool on) {
  std::lock_guard lock(impl_->mutex_);
  impl_->replay_ = on;
}

}  // namespace wombat::local_service
