/*
 * Sends the conversation requests and prepares files before they are uploaded. Most methods pack
 * their arguments into one target alternative and pass it to the provider, which fills in session
 * data and decodes the answer. File replies take a longer path: work is deferred until
 * subscription, when the file is read, perhaps recompressed, and the provider is looked up again
 * through a weak pointer.
 */
#include "wombat/api/conversation_service.h"

#include <fstream>
#include <iterator>

#include "wombat/api/api_error.h"
#include "wombat/platform/image/jpeg_recompression.h"
#include "wombat/platform/log/system_log.h"
#include "wombat/platform/rx/combine.h"
#include "wombat/platform/rx/single.h"
#include "wombat/platform/rx/subjects.h"

namespace wombat {

namespace {
// Returns nothing when the file cannot be opened or a read fails. An empty file is a success and
// gives an empty string, so callers must test the optional and not the length.
std::optional<std::string> readWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}
}  // namespace

bool ConversationService::isFromUser() const {
  // Missing settings count as false, so such a reply carries from_user=0.
  return networkSettings_ && networkSettings_->connection == NetworkSettings::ConnectionType::sdk;
}

rx::Observable<WBResult<WBResponse<std::vector<Dialog>>>> ConversationService::getDialogs(std::string after) const {
  // The direction is fixed to "before" and the cursor's own entry is excluded, so passing the last
  // known cursor does not ask for that entry twice.
  return provider_->request<std::vector<Dialog>>(
      ConversationTraget{ConversationTraget::Get{std::move(after), false, "before"}});
}

rx::Observable<WBResult<WBResponse<Dialog>>> ConversationService::get(std::string dialogId) const {
  // Sharing covers the stream returned by this one call; calling get() again builds another stream
  // with its own request.
  return provider_->request<Dialog>(ConversationTraget{ConversationTraget::GetDialog{std::move(dialogId)}}).share();
}

rx::Observable<WBResult<WBResponse<SimpleId>>> ConversationService::start(std::string message) const {
  return provider_->request<SimpleId>(ConversationTraget{ConversationTraget::Start{std::move(message)}});
}

rx::Observable<WBResult<WBResponse<SimpleId>>> ConversationService::reply(
    std::string toDialog, std::string withMessage, std::string withRandomId, std::string withType,
    std::optional<std::string> withBodyJson) const {
  return provider_->request<SimpleId>(ConversationTraget{
      ConversationTraget::Reply{isFromUser(), std::move(toDialog), std::move(withMessage), std::move(withRandomId),
                                std::move(withType), std::move(withBodyJson)}});
}

rx::Observable<WBResult<WBResponse<std::optional<JsonValue>>>> ConversationService::markRead(
    std::string dialogId) const {
  return provider_->request<std::optional<JsonValue>>(
      ConversationTraget{ConversationTraget::MarkRead{std::move(dialogId)}});
}

rx::Single<SimpleId> ConversationService::replyFile(std::string toDialog, std::filesystem::path withUrl,
                                                    std::string withRandomId) const {
  // A weak pointer keeps a stored but unsubscribed Single from prolonging the provider's life. The
  // lambda also avoids capturing this, which could dangle by the time it runs.
  std::weak_ptr<WombatProvider<ConversationTraget>> weakProvider = provider_;
  // The sender flag is read from the settings now, while the file is touched only on subscription.
  ConversationTraget::ReplyFile reply{isFromUser(), std::move(toDialog), std::move(withUrl), std::move(withRandomId),
                                      std::nullopt};
  // The file is read when the request is sent, not when it is described.
  return rx::Single<SimpleId>::deferred([weakProvider, reply]() mutable {
    const std::string extension = reply.fileUrl.extension().string();
    // The extension includes its dot, so "photo.jpeg" logs "jpeg". The empty check is needed
    // because substr(1) on an empty string throws std::out_of_range.
    log::SystemLog::write("WombatSDK", "ConversationService", log::Level::debug,
                          "replyFile: extension \"" + (extension.empty() ? extension : extension.substr(1)) + "\"");
    // The comparison is case-sensitive and exact: "photo.JPEG" and "photo.jpg" skip this block and
    // are streamed from disk.
    if (extension == ".jpeg") {
      auto bytes = readWholeFile(reply.fileUrl);
      if (!bytes) {
        log::SystemLog::write("WombatSDK", "ConversationService", log::Level::error, "ERROR while replyFile");
        return rx::Single<SimpleId>::error(std::make_exception_ptr(ApiError::noData()));
      }
      // The original bytes are moved out only when recompression gives no result, so they are
      // still intact while the encoder reads them.
      reply.fileBytes = image::recompressJpeg(*bytes, 0).value_or(std::move(*bytes));
    }
    auto provider = weakProvider.lock();
    // With the provider gone, the subscriber gets a Single that produces neither a value nor an
    // error.
    if (!provider) return rx::Single<SimpleId>::create([](auto) { return rx::Disposable(); });
    return provider->requestSingle<SimpleId>(ConversationTraget{std::move(reply)});
  });
}

rx::Observable<std::pair<std::string, WBResult<WBResponse<std::optional<JsonValue>>>>>
ConversationService::markReadPair(const std::shared_ptr<ConversationService>& service, std::string dialogId) {
  using Result = WBResult<WBResponse<std::optional<JsonValue>>>;
  // The id is available at once, so the pair appears when the mark-read result arrives. It is
  // copied into both arguments because their evaluation order is unspecified; moving it into one
  // could leave the other empty.
  return rx::combineLatest(rx::Observable<std::string>::just(dialogId), service->markRead(dialogId),
                           [](const std::string& id, const Result& result) { return std::make_pair(id, result); });
}

}  // namespace wombat
