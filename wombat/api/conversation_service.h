#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "wombat/api/conversation_traget.h"
#include "wombat/api/record_payload_names.h"
#include "wombat/api/wombat_service.h"
#include "wombat/model/dialog.h"
#include "wombat/model/integrations.h"
#include "wombat/model/wb_response.h"
#include "wombat/model/wb_result.h"
#include "wombat/platform/json/json_value.h"
#include "wombat/platform/rx/observable.h"
#include "wombat/platform/rx/single.h"

namespace wombat {

/// The conversations area: pages of dialogs, one dialog, starting and replying, files, read marks.
/// Every call is cold and sends through the service's provider, which the request holds weakly.
class ConversationService : public WombatService<ConversationTraget> {
 public:
  using WombatService::WombatService;

  /// One page of dialogs before the cursor `after` (an empty cursor asks for the newest page).
  rx::Observable<WBResult<WBResponse<std::vector<Dialog>>>> getDialogs(std::string after) const;
  /// One dialog. The request goes out on the first subscription only; every subscriber, also a
  /// late one, receives its one result.
  rx::Observable<WBResult<WBResponse<Dialog>>> get(std::string dialogId) const;
  /// Starts a conversation with its first message.
  rx::Observable<WBResult<WBResponse<SimpleId>>> start(std::string message) const;
  /// Replies in a dialog; the random id lets the socket's echo replace the local copy.
  rx::Observable<WBResult<WBResponse<SimpleId>>> reply(std::string toDialog, std::string withMessage,
                                                       std::string withRandomId, std::string withType,
                                                       std::optional<std::string> withBodyJson) const;
  /// Marks a dialog read; the answer's data may be null.
  rx::Observable<WBResult<WBResponse<std::optional<JsonValue>>>> markRead(std::string dialogId) const;
  /// Sends a file as a reply. A ".jpeg" file is re-encoded at the strongest compression first
  /// (sent as it is when it does not decode); an unreadable ".jpeg" file fails with `noData`.
  rx::Single<SimpleId> replyFile(std::string toDialog, std::filesystem::path withUrl, std::string withRandomId) const;

  /// The mark-read result paired with its dialog id.
  static rx::Observable<std::pair<std::string, WBResult<WBResponse<std::optional<JsonValue>>>>> markReadPair(
      const std::shared_ptr<ConversationService>& service, std::string dialogId);

 private:
  /// "from_user": true only for a session of the library's own kind.
  bool isFromUser() const;
};

}  // namespace wombat
