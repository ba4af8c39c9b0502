#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "wombat/state/conversations_source.h"
#include "wombat/state/current_state_repository.h"
#include "wombat/state/dialog_repository.h"
#include "wombat/state/messenger_repository.h"

namespace wombat {

class InfoPlist;

/// Loads every page of the conversation list, one request after the other, merging each page with
/// `AddDialogs`. The returned stream carries false once the last page is merged (at once for a
/// late observer). A failed or non-200 page stops the loading silently. The loading keeps
/// `service` alive until it ends.
rx::Observable<bool> loadAllDialogs(std::shared_ptr<ConversationsSource> service,
                                    std::shared_ptr<DialogRepository> repository);

/// The dialogs of pop-up chats, in their order.
std::vector<Dialog> popupChatDialogs(const std::vector<Dialog>& dialogs);
/// The id of the dialog with the greatest `lastUpdate` (the first of equals); none for none.
std::optional<std::string> latestDialog(const std::vector<Dialog>& dialogs);

/// No id: a placeholder dialog. A listed id: that dialog, once. Otherwise the dialog fetched from
/// `service`, merged with `AddDialogs` and then emitted; nothing for an error result.
rx::Observable<Dialog> findOrFetchDialog(const std::optional<std::string>& id, const ListedDialogs& cached,
                                         std::shared_ptr<ConversationsSource> service,
                                         std::shared_ptr<DialogRepository> repository);
/// For every id, `findOrFetchDialog` with the repository's latest list.
rx::Observable<Dialog> dialogObservable(const rx::Observable<std::optional<std::string>>& dialogIds,
                                        std::shared_ptr<ConversationsSource> service,
                                        std::shared_ptr<DialogRepository> repository);
/// The operator of a dialog: with an id, the looked-up dialog's `lastAdmin`; without one, an
/// operator made of the messenger settings (its avatar a URL by `avatarUrl` with `infoPlist`),
/// each time the open dialog becomes none and each time the settings change.
rx::Observable<DialogAdmin> adminObservable(const std::optional<std::string>& dialogId,
                                            std::shared_ptr<ConversationsSource> service,
                                            std::shared_ptr<DialogRepository> repository,
                                            std::shared_ptr<MessengerRepository> messenger, const InfoPlist* infoPlist);

/// An operator's avatar as a URL: a URL unchanged, a file name under the files URL that
/// `infoPlist` names (the runtime's property list); the empty text without one.
std::string avatarUrl(const std::optional<std::string>& avatar, const InfoPlist* infoPlist);

/// A stand-in dialog around `partLast` for when there is no dialog yet.
Dialog placeholderDialog(std::shared_ptr<Message> partLast);
/// A blank outgoing message of the user.
std::shared_ptr<Message> defaultOutgoingMessage();

/// The parts from which the message list builds an operator's message.
struct AdminMessageParts {
  std::string body;
  JsonValue from;
  std::string conversation;
  std::int64_t number = 0;
  std::string type;
};
AdminMessageParts buildAdminMessage(const std::optional<std::string>& body, const std::string& avatar);

}  // namespace wombat
