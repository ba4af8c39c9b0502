#include "wombat/platform/http/http_client.h"

#include <curl/curl.h>

#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "wombat/platform/http/url.h"
#include "wombat/platform/runloop/main_queue.h"

namespace wombat::http {

struct HttpTask::State {
  HttpRequest request;
  HttpClient::Completion completion;  // moved out by the one delivery that wins
  std::atomic<bool> cancelRequested{false};
  std::atomic<bool> delivered{false};
  std::weak_ptr<HttpClient::Worker> worker;
};

namespace {

using State = HttpTask::State;

struct EasyDeleter {
  void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct MultiDeleter {
  void operator()(CURLM* h) const { curl_multi_cleanup(h); }
};
struct SlistDeleter {
  void operator()(curl_slist* h) const { curl_slist_free_all(h); }
};
struct MimeDeleter {
  void operator()(curl_mime* h) const { curl_mime_free(h); }
};
struct FileDeleter {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using EasyPtr = std::unique_ptr<CURL, EasyDeleter>;
using MultiPtr = std::unique_ptr<CURLM, MultiDeleter>;
using SlistPtr = std::unique_ptr<curl_slist, SlistDeleter>;
using MimePtr = std::unique_ptr<curl_mime, MimeDeleter>;
using FilePtr = std::unique_ptr<std::FILE, FileDeleter>;

void ensureCurlInitialised() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

/// Hands `result` to the completion on the main queue, unless something was delivered first.
void deliver(const std::shared_ptr<State>& state, HttpResult result) {
  runloop::MainQueue::shared().post([state, result = std::move(result)]() mutable {
    if (state->delivered.exchange(true)) return;
    auto completion = std::move(state->completion);
    state->completion = nullptr;
    if (completion) completion(std::move(result));
  });
}

HttpError errorFor(CURLcode code, const char* detail) {
  using Kind = HttpError::Kind;
  std::string message = curl_easy_strerror(code);
  if (detail != nullptr && detail[0] != '\0') message += std::string(": ") + detail;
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

/// One transfer on the worker: the easy handle and everything it points into.
struct Transfer {
  std::shared_ptr<State> state;
  MimePtr mime;
  SlistPtr headers;
  FilePtr file;
  std::filesystem::path partialPath;
  HttpResponse response;
  char errorBuffer[CURL_ERROR_SIZE] = {};
  EasyPtr easy;  // declared last: cleaned up first, before what it points into

  ~Transfer() {
    easy.reset();
    file.reset();
    if (!partialPath.empty()) {
      std::error_code ignored;
      std::filesystem::remove(partialPath, ignored);
    }
  }
};

std::size_t writeToMemory(char* data, std::size_t size, std::size_t count, void* user) {
  static_cast<Transfer*>(user)->response.body.append(data, size * count);
  return size * count;
}

std::size_t writeToFile(char* data, std::size_t size, std::size_t count, void* user) {
  return std::fwrite(data, 1, size * count, static_cast<Transfer*>(user)->file.get());
}

std::size_t collectHeader(char* data, std::size_t size, std::size_t count, void* user) {
  auto& headers = static_cast<Transfer*>(user)->response.headers;
  std::string_view line(data, size * count);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.rfind("HTTP/", 0) == 0) {
    headers.clear();  // a new answer begins (redirect, 100 Continue)
  } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
  }
  return size * count;
}

/// Builds the easy handle of `state`'s request, or the error that keeps it from being sent.
std::variant<std::unique_ptr<Transfer>, HttpError> makeTransfer(std::shared_ptr<State> state) {
  using Kind = HttpError::Kind;
  const HttpRequest& request = state->request;
  if (!Url::parse(request.url)) return HttpError(Kind::badUrl, "bad URL: " + request.url);

  auto transfer = std::make_unique<Transfer>();
  transfer->state = std::move(state);
  transfer->easy.reset(curl_easy_init());
  CURL* easy = transfer->easy.get();
  if (easy == nullptr) return HttpError(Kind::other, "curl_easy_init failed");

  curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorBuffer);
  curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, collectHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer.get());

  curl_slist* headers = nullptr;
  for (const auto& [name, value] : request.headers) {
    headers = curl_slist_append(headers, (name + ": " + value).c_str());
  }
  // Without this curl waits for a "100 Continue" that many servers never send.
  headers = curl_slist_append(headers, "Expect:");
  transfer->headers.reset(headers);
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);

  if (!request.multipart.empty()) {
    transfer->mime.reset(curl_mime_init(easy));
    for (const auto& part : request.multipart) {
      curl_mimepart* field = curl_mime_addpart(transfer->mime.get());
      curl_mime_name(field, part.name.c_str());
      if (const auto* bytes = std::get_if<std::string>(&part.content)) {
        curl_mime_data(field, bytes->data(), bytes->size());
      } else {
        const auto& path = std::get<std::filesystem::path>(part.content);
        std::FILE* probe = std::fopen(path.c_str(), "rb");
        if (probe == nullptr) {
          return HttpError(Kind::encodingFailed, "cannot read multipart file " + path.string());
        }
        std::fclose(probe);
        // Streams the file from disk while sending; also sets the file name from the path.
        curl_mime_filedata(field, path.c_str());
      }
      if (part.fileName) curl_mime_filename(field, part.fileName->c_str());
      if (part.mimeType) curl_mime_type(field, part.mimeType->c_str());
    }
    curl_easy_setopt(easy, CURLOPT_MIMEPOST, transfer->mime.get());
  } else if (request.body) {
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
    curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, request.body->c_str());
  }

  switch (request.method) {
    case HttpMethod::get:
      if (request.body || !request.multipart.empty()) curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "GET");
      break;
    case HttpMethod::post:
      if (!request.body && request.multipart.empty()) {
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, 0L);
        curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, "");
      }
      break;
    case HttpMethod::head:
      curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
      break;
    default:
      curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, methodName(request.method));
      break;
  }

  if (request.downloadDestination) {
    transfer->partialPath = *request.downloadDestination;
    transfer->partialPath += ".part";
    transfer->file.reset(std::fopen(transfer->partialPath.c_str(), "wb"));
    if (!transfer->file) {
      transfer->partialPath.clear();
      return HttpError(Kind::fileError, "cannot write " + request.downloadDestination->string());
    }
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, writeToFile);
  } else {
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, writeToMemory);
  }
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
  return transfer;
}

/// The result of a finished transfer.
HttpResult finish(Transfer& transfer, CURLcode code) {
  if (code != CURLE_OK) return errorFor(code, transfer.errorBuffer);
  HttpResponse response = std::move(transfer.response);
  curl_easy_getinfo(transfer.easy.get(), CURLINFO_RESPONSE_CODE, &response.statusCode);
  char* effectiveUrl = nullptr;
  curl_easy_getinfo(transfer.easy.get(), CURLINFO_EFFECTIVE_URL, &effectiveUrl);
  if (effectiveUrl != nullptr) response.url = effectiveUrl;
  if (transfer.file) {
    const bool flushed = std::fflush(transfer.file.get()) == 0;
    transfer.file.reset();
    const auto& destination = *transfer.state->request.downloadDestination;
    std::error_code error;
    if (flushed) std::filesystem::rename(transfer.partialPath, destination, error);
    if (!flushed || error) {
      return HttpError(HttpError::Kind::fileError, "cannot write " + destination.string());
    }
    transfer.partialPath.clear();
    response.downloadedFile = destination;
  }
  return response;
}

}  // namespace

struct HttpClient::Worker : std::enable_shared_from_this<HttpClient::Worker> {
  MultiPtr multi;
  std::mutex mutex;
  std::deque<std::shared_ptr<State>> added;
  std::deque<std::shared_ptr<State>> cancelled;
  bool stopping = false;
  std::thread thread;

  Worker() {
    ensureCurlInitialised();
    multi.reset(curl_multi_init());
  }

  void wake() { curl_multi_wakeup(multi.get()); }

  void run() {
    std::map<CURL*, std::unique_ptr<Transfer>> active;
    for (;;) {
      std::deque<std::shared_ptr<State>> toAdd;
      std::deque<std::shared_ptr<State>> toCancel;
      {
        std::lock_guard lock(mutex);
        if (stopping) break;
        toAdd.swap(added);
        toCancel.swap(cancelled);
      }
      for (auto& state : toAdd) {
        if (state->cancelRequested.load()) continue;
        auto made = makeTransfer(state);
        if (auto* error = std::get_if<HttpError>(&made)) {
          deliver(state, std::move(*error));
          continue;
        }
        auto transfer = std::move(std::get<std::unique_ptr<Transfer>>(made));
        CURL* easy = transfer->easy.get();
        curl_multi_add_handle(multi.get(), easy);
        active.emplace(easy, std::move(transfer));
      }
      for (auto& state : toCancel) {
        for (auto it = active.begin(); it != active.end(); ++it) {
          if (it->second->state == state) {
            curl_multi_remove_handle(multi.get(), it->first);
            active.erase(it);
            break;
          }
        }
      }
      int running = 0;
      curl_multi_perform(multi.get(), &running);
      int queued = 0;
      while (CURLMsg* message = curl_multi_info_read(multi.get(), &queued)) {
        if (message->msg != CURLMSG_DONE) continue;
        auto it = active.find(message->easy_handle);
        if (it == active.end()) continue;
        const CURLcode code = message->data.result;
        curl_multi_remove_handle(multi.get(), it->first);
        auto transfer = std::move(it->second);
        active.erase(it);
        deliver(transfer->state, finish(*transfer, code));
      }
      curl_multi_poll(multi.get(), nullptr, 0, 1000, nullptr);
    }
    for (auto& [easy, transfer] : active) curl_multi_remove_handle(multi.get(), easy);
  }
};

void HttpTask::cancel() const {
  if (!state_ || state_->delivered.load() || state_->cancelRequested.exchange(true)) return;
  if (auto worker = state_->worker.lock()) {
    {
      std::lock_guard lock(worker->mutex);
      worker->cancelled.push_back(state_);
    }
    worker->wake();
  }
  deliver(state_, HttpError(HttpError::Kind::cancelled, "cancelled"));
}

bool HttpTask::isFinished() const { return !state_ || state_->delivered.load(); }

HttpClient::HttpClient() : worker_(std::make_shared<Worker>()) {
  worker_->thread = std::thread([worker = worker_.get()] { worker->run(); });
}

HttpClient::~HttpClient() {
  {
    std::lock_guard lock(worker_->mutex);
    worker_->stopping = true;
  }
  worker_->wake();
  worker_->thread.join();
}

HttpClient& HttpClient::shared() {
  static HttpClient client;
  return client;
}

HttpTask HttpClient::send(HttpRequest request, Completion completion) {
  auto state = std::make_shared<State>();
  state->request = std::move(request);
  state->completion = std::move(completion);
  state->worker = worker_;
  {
    std::lock_guard lock(worker_->mutex);
    worker_->added.push_back(state);
  }
  worker_->wake();
  return HttpTask(state);
}

}  // namespace wombat::http
