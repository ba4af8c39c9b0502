#include "wombat/platform/http/transfer_setup.h"

#include <strings.h>

#include <string_view>

namespace wombat::http {

namespace {

std::size_t writeBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto& sink = *static_cast<TransferSink*>(user);
  const std::size_t bytes = size * count;
  if (sink.onActivity) sink.onActivity();
  // Counted after decompression, so a small compressed answer cannot grow past the cap either.
  if (bytes > sink.cap - sink.received) {
    sink.tooLarge = true;
    return 0;  // curl ends the transfer with a write error
  }
  sink.received += bytes;
  std::size_t taken = bytes;
  if (sink.file != nullptr) {
    taken = std::fwrite(data, 1, bytes, sink.file);
  } else {
    sink.body.append(data, bytes);
  }
  if (taken == bytes && sink.onBytes) sink.onBytes(sink.received);
  return taken;
}

std::size_t collectHeader(char* data, std::size_t size, std::size_t count, void* user) {
  auto& sink = *static_cast<TransferSink*>(user);
  if (sink.onActivity) sink.onActivity();
  auto& headers = sink.headers;
  std::string_view line(data, size * count);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.rfind("HTTP/", 0) == 0) {
    headers.clear();  // a new answer begins (after a 100 Continue)
  } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
  }
  return size * count;
}

bool hasHttpScheme(std::string_view url) {
  auto startsWith = [&](std::string_view prefix) {
    return url.size() > prefix.size() && strncasecmp(url.data(), prefix.data(), prefix.size()) == 0;
  };
  return startsWith("http://") || startsWith("https://");
}

std::optional<HttpError> setBody(CURL* easy, const HttpRequest& request, TransferSink& sink) {
  if (!request.multipart.empty()) {
    sink.mime.reset(curl_mime_init(easy));
    for (const auto& part : request.multipart) {
      curl_mimepart* field = curl_mime_addpart(sink.mime.get());
      curl_mime_name(field, part.name.c_str());
      if (const auto* bytes = std::get_if<std::string>(&part.content)) {
        curl_mime_data(field, bytes->data(), bytes->size());
      } else {
        const auto& path = std::get<std::filesystem::path>(part.content);
        std::FILE* probe = std::fopen(path.c_str(), "rb");
        if (probe == nullptr) {
          return HttpError(HttpError::Kind::encodingFailed, "cannot read multipart file " + path.string());
        }
        std::fclose(probe);
        // Streams the file from disk while sending; also sets the file name from the path.
        curl_mime_filedata(field, path.c_str());
      }
      if (part.fileName) curl_mime_filename(field, part.fileName->c_str());
      if (part.mimeType) curl_mime_type(field, part.mimeType->c_str());
    }
    curl_easy_setopt(easy, CURLOPT_MIMEPOST, sink.mime.get());
  } else if (request.body) {
    // The request outlives the transfer, so curl may read the body where it is.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body->data());
  }
  return std::nullopt;
}

}  // namespace

std::optional<HttpError> configureTransfer(CURL* easy, const HttpRequest& request, bool withBody,
                                           std::chrono::milliseconds timeout, TransferSink& sink) {
  using Kind = HttpError::Kind;
  if (!hasHttpScheme(request.url)) return HttpError(Kind::badUrl, "bad URL: " + request.url);

  curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<long long>(timeout.count(), 0)));
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, sink.errorBuffer);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, collectHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &sink);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, writeBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &sink);
  // An announced length past the cap fails before any byte is read.
  curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(sink.cap));

  curl_slist* headers = nullptr;
  for (const auto& [name, value] : request.headers) {
    headers = curl_slist_append(headers, (name + ": " + value).c_str());
  }
  // Without this curl waits for a "100 Continue" that many servers never send.
  headers = curl_slist_append(headers, "Expect:");
  sink.headerList.reset(headers);
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);

  const bool hasBody = withBody && (request.body || !request.multipart.empty());
  if (hasBody) {
    if (auto error = setBody(easy, request, sink)) return error;
  }
  switch (request.method) {
    case HttpMethod::get:
      if (hasBody) curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "GET");
      break;
    case HttpMethod::post:
      if (!hasBody) {
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, 0L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, "");
      }
      break;
    case HttpMethod::head:
      curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
      break;
    default:
      curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, methodName(request.method));
      break;
  }
  return std::nullopt;
}

HttpError transferError(CURLcode code, const TransferSink& sink) {
  using Kind = HttpError::Kind;
  std::string message = curl_easy_strerror(code);
  if (sink.errorBuffer[0] != '\0') message += std::string(": ") + sink.errorBuffer;
  if (sink.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
    return HttpError(Kind::responseTooLarge, "the answer's body is larger than " + std::to_string(sink.cap) + " bytes");
  }
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
      return HttpError(Kind::noConnection, message);
    case CURLE_OPERATION_TIMEDOUT:
      return HttpError(Kind::timedOut, message);
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
      return HttpError(Kind::badUrl, message);
    case CURLE_READ_ERROR:
    case CURLE_ABORTED_BY_CALLBACK:
      return HttpError(Kind::encodingFailed, message);
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_BAD_CONTENT_ENCODING:
      return HttpError(Kind::connectionLost, message);
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
      return HttpError(Kind::tlsFailure, message);
    case CURLE_WRITE_ERROR:
      return HttpError(Kind::fileError, message);
    default:
      return HttpError(Kind::other, message);
  }
}

}  // namespace wombat::http
