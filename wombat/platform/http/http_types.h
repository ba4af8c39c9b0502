#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace wombat::http {

/// The HTTP methods the client sends.
enum class HttpMethod { get, post, put, patch, delete_, head };

/// The method's name on the wire ("GET", "POST", ...).
const char* methodName(HttpMethod method);

/// Header fields in the order they were given or received.
using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

/// One part of a multipart/form-data body: bytes in memory or a file streamed from disk.
struct MultipartPart {
  std::string name;
  /// The part's bytes, or the path of a file whose contents are sent without loading it.
  std::variant<std::string, std::filesystem::path> content;
  std::optional<std::string> fileName;
  std::optional<std::string> mimeType;
};

/// The most an API answer's body may hold once decompressed. The service's largest answers (pages
/// of messages) are a small fraction of it; the cap keeps a broken or hostile server (a huge body,
/// a compression bomb, an endless chunked stream) from taking the host's memory.
inline constexpr std::uint64_t kMaxResponseBodyBytes = 8ull << 20;
/// The most a download may write to its file: generous for any attachment, but bounded, so that
/// an endless answer cannot fill the disk.
inline constexpr std::uint64_t kMaxDownloadBytes = 1ull << 30;

/// A request as the client sends it.
struct HttpRequest {
  HttpMethod method = HttpMethod::get;
  std::string url;
  HttpHeaders headers;
  /// The body bytes; ignored when `multipart` holds parts.
  std::optional<std::string> body;
  std::vector<MultipartPart> multipart;
  /// When set, the answer's body is written to this file instead of memory.
  std::optional<std::filesystem::path> downloadDestination;
  /// The whole exchange must finish within this time (unless `idleTimeout` is set).
  std::chrono::milliseconds timeout{std::chrono::seconds(60)};
  /// When set, the exchange fails with `timedOut` only once nothing has arrived for this long
  /// (counted on the main queue's clock), however long the whole transfer takes; `timeout` then
  /// does not apply. For downloads, where a large file on a slow line is no fault.
  std::optional<std::chrono::milliseconds> idleTimeout;
  /// The most the answer's body may hold after decompression: `kMaxResponseBodyBytes` by default,
  /// `kMaxDownloadBytes` for a download. A larger body fails with `responseTooLarge`.
  std::optional<std::uint64_t> maxBodyBytes;
  /// Told on the main queue, on a later turn than the bytes' arrival, how many body bytes have
  /// arrived and how many the answer announced (none without a length). Never called after the
  /// completion.
  std::function<void(std::uint64_t received, std::optional<std::uint64_t> expected)> onProgress;

  /// The value of the first header named `name` (case-insensitive), if any.
  std::optional<std::string> header(std::string_view name) const;
};

/// An answer of the server, whatever its status.
struct HttpResponse {
  long statusCode = 0;
  HttpHeaders headers;
  /// The body, empty when it went to a download destination.
  std::string body;
  /// The URL that answered (after redirects).
  std::string url;
  /// Where the body was written, for downloads.
  std::optional<std::filesystem::path> downloadedFile;

  std::optional<std::string> header(std::string_view name) const;
};

/// A failure of the transport: no answer from the server was received.
class HttpError : public std::runtime_error {
 public:
  enum class Kind {
    noConnection,      // the host could not be resolved or connected to
    timedOut,          // the exchange did not finish in time
    badUrl,            // the URL text does not parse
    encodingFailed,    // the request could not be built (parameters, body, multipart file)
    cancelled,         // the request was cancelled before it finished
    connectionLost,    // the server closed the connection or sent a broken answer
    tlsFailure,        // the TLS handshake or certificate check failed
    fileError,         // the download could not be written
    responseTooLarge,  // the answer's body went past the request's cap
    other,
  };

  HttpError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

/// The name of `kind`, for logs and test output.
const char* kindName(HttpError::Kind kind);

/// What a transfer ends with: an answer or a transport failure.
using HttpResult = std::variant<HttpResponse, HttpError>;

}  // namespace wombat::http
