#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "wombat/api/message_service.h"
#include "wombat/api/network_settings.h"
#include "wombat/platform/http/http_client.h"
#include "wombat/platform/rx/observable.h"
#include "wombat/sdk/sdk_repositories.h"
#include "wombat/state/current_state_repository.h"
#include "wombat/state/dialog_repository.h"
#include "wombat/state/messages_manager.h"

namespace wombat {

class InfoPlist;

class SdkApp;

/// A page of a dialog's messages as the message service answers it.
using MessagesPageResult = WBResult<WBResponse<std::vector<std::shared_ptr<Message>>>>;

/// Where the page and mark-read operations send their requests and keep what they learn. A chat's
/// screens take it from their runtime (`of`) or from what their runtime gave them (`over`);
/// without settings or a client every request fails as offline. The repositories must be present.
struct MessagePagingContext {
  /// The network settings of `app`'s session at the moment of the call, its HTTP client, its
  /// property list and its repositories.
  static MessagePagingContext of(const SdkApp& app);
  /// `settings`, `client` and the chat state of `repositories`.
  static MessagePagingContext over(std::shared_ptr<NetworkSettings> settings, const SdkRepositories& repositories,
                                   http::HttpClient* client);

  std::shared_ptr<NetworkSettings> settings;
  std::shared_ptr<CurrentStateRepository> currentState;
  std::shared_ptr<DialogRepository> dialogs;
  std::shared_ptr<MessagesManager> messages;
  http::HttpClient* client = nullptr;
  /// The property list whose files URL the operators' avatar names go under (`of`: the runtime's).
  const InfoPlist* infoPlist = nullptr;
};

/// Loads one page of a dialog's messages per dialog id: the page before the paging position that
/// the current-state repository holds when the stream is subscribed (the newest page without
/// one). A request runs at a time; ids that come meanwhile are dropped. A successful page is added
/// to the message list of its first message's dialog and moves the paging position to the
/// answer's next position. An error result, or a failing request (whose error the stream then
/// ends with), sends `serverError` on the screen state. Yields every answered result. Nothing
/// happens until subscribed; without network settings every id fails that way.
rx::Observable<MessagesPageResult> loadMessagesPage(rx::Observable<std::string> dialogIds,
                                                    MessagePagingContext context);

/// Marks dialogs read on the server and then in the dialog list and their message lists, with
/// the settings of the moment of the call; see the form over mark-read actions for the rules
/// (no "0", no none, one request at a time). Yields each marked id; nothing without a client.
rx::Observable<std::string> markDialogAsRead(rx::Observable<std::optional<std::string>> dialogIds,
                                             MessagePagingContext context);

}  // namespace wombat
