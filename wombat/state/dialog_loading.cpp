/*
 * Loads the conversation list page by page into the dialog repository, and works out which dialog
 * and operator to show. The paging cursor is kept in the repository: each page is merged first,
 * then the cursor moves, then the next request leaves. Single dialogs are looked up in the cached
 * list before a request is made, and a fetched one is merged so that later lookups find it. With
 * no dialog id, placeholders and an operator built from the messenger settings stand in.
 */
#include "wombat/state/dialog_loading.h"

#include "wombat/model/info_plist.h"
#include "wombat/model/url_helpers.h"
#include "wombat/platform/rx/combine.h"

namespace wombat {
namespace {

/// One run of `loadAllDialogs`: requests page after page until the last one or a failure. It owns
/// itself through its in-flight request and lets go when the loading ends.
class DialogLoading : public std::enable_shared_from_this<DialogLoading> {
 public:
  DialogLoading(std::shared_ptr<ConversationsSource> service, std::shared_ptr<DialogRepository> repository)
      : service_(std::move(service)), repository_(std::move(repository)) {}

  rx::Observable<bool> finished() const {
    // The cell starts at `true`, which is filtered out, so observers hear nothing until the last
    // page. The cell keeps its value, so one that subscribes after the end still gets `false`.
    return hasMore_.asObservable().filter([](bool more) { return !more; });
  }

  void requestNextPage() {
    if (done_) return;
    // The loading starts from whatever position the repository holds. None becomes the empty
    // string, which asks for the first page.
    const std::string after = repository_->paginatePosition().value_or(std::string());
    auto self = shared_from_this();
    // Made anew for each request and shared by its callbacks. Completion normally follows an
    // answer, and by then the next request may be under way, so only a completion without an
    // answer may stop the loading.
    auto answered = std::make_shared<bool>(false);
    request_.set(service_->getDialogs(after).subscribe(
        [self, answered](const ConversationsSource::Page& page) {
          *answered = true;
          self->receive(page);
        },
        [self](std::exception_ptr) { self->stop(); },  // a transport failure ends the loading silently
        [self, answered] {
          if (!*answered) self->stop();  // a request that ends without an answer ends the loading
        }));
  }

 private:
  void receive(const ConversationsSource::Page& page) {
    // Starting the next request or stopping can drop the callback that owns this object. The local
    // reference keeps its members valid until this method returns.
    auto keepAlive = shared_from_this();
    if (done_) return;
    // An envelope can decode well and still carry another status, such as 202, so both conditions
    // are checked before anything is merged.
    if (!page.success || page.status != 200) {
      stop();
      return;
    }
    // Merged before the position moves: if the next page fails, the dialogs so far and the cursor
    // of the failed page both remain.
    AddDialogs(page.dialogs, repository_).execute();
    if (page.nextAfter) {
      repository_->setPaginatePosition(page.nextAfter);
      requestNextPage();
    } else {
      // The empty string, not the last cursor, so a later loading starts again at the first page.
      repository_->setPaginatePosition(std::string());
      // Stopping comes before publishing, so an observer reacting to `false` finds the requests
      // already ended.
      stop();
      hasMore_.accept(false);
    }
  }

  /// Ends the requests and lets go of the service (and of this object, once the caller returns).
  void stop() {
    // Set before disposing, so that an answer arriving during or after the disposal is ignored by
    // `receive`.
    done_ = true;
    request_.dispose();
  }

  std::shared_ptr<ConversationsSource> service_;
  std::shared_ptr<DialogRepository> repository_;
  rx::Cell<bool> hasMore_{true};
  rx::SerialDisposable request_;
  bool done_ = false;
};

}  // namespace

rx::Observable<bool> loadAllDialogs(std::shared_ptr<ConversationsSource> service,
                                    std::shared_ptr<DialogRepository> repository) {
  // With a part missing the stream completes at once without a value, unlike a failed loading,
  // which stays silent.
  if (!service || !repository) return rx::Observable<bool>::empty();
  auto loading = std::make_shared<DialogLoading>(std::move(service), std::move(repository));
  rx::Observable<bool> result = loading->finished();
  // The first request is sent now, whether or not the result is ever observed. From here its
  // callbacks keep the loading alive, as the local pointer ends with this function.
  loading->requestNextPage();
  return result;
}

std::vector<Dialog> popupChatDialogs(const std::vector<Dialog>& dialogs) {
  std::vector<Dialog> result;
  for (const Dialog& dialog : dialogs) {
    if (dialog.type == "popup_chat") result.push_back(dialog);
  }
  return result;
}

std::optional<std::string> latestDialog(const std::vector<Dialog>& dialogs) {
  const Dialog* latest = nullptr;
  for (const Dialog& dialog : dialogs) {
    // The comparison is strict, so the earlier of two equal dialogs wins: updates 5, 9, 9 give the
    // second dialog. An empty list gives none.
    if (!latest || dialog.lastUpdate > latest->lastUpdate) latest = &dialog;
  }
  if (!latest) return std::nullopt;
  return latest->id;
}

rx::Observable<Dialog> findOrFetchDialog(const std::optional<std::string>& id, const ListedDialogs& cached,
                                         std::shared_ptr<ConversationsSource> service,
                                         std::shared_ptr<DialogRepository> repository) {
  // No id means no conversation exists yet, so a placeholder is given without a request or a
  // change to the repository.
  if (!id) return rx::Observable<Dialog>::just(placeholderDialog(defaultOutgoingMessage()));
  for (const Dialog& dialog : cached) {
    if (dialog.id == *id) return rx::Observable<Dialog>::just(dialog);
  }
  if (!service) return rx::Observable<Dialog>::empty();
  // The caller holds the service until it subscribed; once sent, the request needs it no more.
  // A service released before that ends the stream with a `cancelled` error.
  return service->get(*id).compactMap([repository](const std::optional<Dialog>& fetched) -> std::optional<Dialog> {
    // Merged before the dialog is passed on, so an observer already finds it in the repository. An
    // error result gives none, which `compactMap` drops: the stream then completes without a
    // dialog.
    if (fetched && repository) AddDialogs({*fetched}, repository).execute();
    return fetched;
  });
}

rx::Observable<Dialog> dialogObservable(const rx::Observable<std::optional<std::string>>& dialogIds,
                                        std::shared_ptr<ConversationsSource> service,
                                        std::shared_ptr<DialogRepository> repository) {
  return dialogIds.flatMap([service, repository](const std::optional<std::string>& id) {
    // The cached list is read anew for each id, so dialogs merged since the last one are found
    // without a request.
    return findOrFetchDialog(id, repository->dialogs().value(), service, repository);
  });
}

rx::Observable<DialogAdmin> adminObservable(const std::optional<std::string>& dialogId,
                                            std::shared_ptr<ConversationsSource> service,
                                            std::shared_ptr<DialogRepository> repository,
                                            std::shared_ptr<MessengerRepository> messenger,
                                            const InfoPlist* infoPlist) {
  if (dialogId) {
    // Deferred so that the cached list is read on subscribing, not when this function is called.
    return rx::Observable<DialogAdmin>::deferred([dialogId, service, repository] {
      return findOrFetchDialog(dialogId, repository->dialogs().value(), service, repository)
          .map([dialogId](const Dialog& dialog) { return DialogAdmin(dialog.lastAdmin, dialogId); });
    });
  }
  return rx::Observable<DialogAdmin>::create([repository, messenger, infoPlist](rx::Observer<DialogAdmin> observer) {
    // Called for each publication, so the name and avatar follow the settings of that moment, and
    // each pair gets its own `Admin`.
    auto makeAdmin = [messenger, infoPlist] {
      std::optional<Messenger> settings = messenger->messenger().value();
      auto admin = std::make_shared<Admin>();
      admin->id = std::nullopt;
      admin->type = "admin";
      admin->name = settings ? settings->name : std::string("error name");
      admin->avatar = avatarUrl(settings ? std::optional<std::string>(settings->avatar) : std::nullopt, infoPlist);
      return DialogAdmin(std::move(admin), std::nullopt);
    };
    // Shared by both subscriptions: changes of the settings are ignored until the open-dialog cell
    // has held none once and a first operator was sent.
    auto started = std::make_shared<bool>(false);
    rx::CompositeDisposable subscriptions;
    // The open-dialog cell of this moment.
    subscriptions.add(repository->currentState()->dialogId().subscribe(
        [observer, started, makeAdmin](const std::optional<std::string>& open) {
          if (open) return;
          *started = true;
          observer.onNext(makeAdmin());
        }));
    // The cell replays its current value on subscribing. Skipping it avoids sending the same
    // operator twice, as `makeAdmin` above has already read that value.
    subscriptions.add(messenger->messenger().asObservable().skip(1).subscribe(
        [observer, started, makeAdmin](const std::optional<Messenger>&) {
          if (*started) observer.onNext(makeAdmin());
        }));
    return subscriptions.asDisposable();
  });
}

// A full URL is returned as it is, and a bare name is put under the files URL: base "B" and
// "a.png" give "B/avatars/a.png". Without an avatar, a plist or a files URL the result is the
// empty string.
std::string avatarUrl(const std::optional<std::string>& avatar, const InfoPlist* infoPlist) {
  if (!avatar) return std::string();
  if (isValidUrl(*avatar)) return *avatar;
  if (!infoPlist) return std::string();
  std::optional<std::string> filesUrl = infoPlist->getValue(InfoPlist::Keys::filesUrl, AppType::sdk);
  if (!filesUrl) return std::string();
  return *filesUrl + "/avatars/" + *avatar;
}

// Has an `Admin` with empty texts rather than a null one, so readers of `lastAdmin` need no
// special case. The id "0" matches the `conversation` of `defaultOutgoingMessage()`.
Dialog placeholderDialog(std::shared_ptr<Message> partLast) {
  auto admin = std::make_shared<Admin>();
  admin->id = std::nullopt;
  admin->type = "";
  admin->name = "";
  admin->avatar = "";
  Dialog dialog;
  dialog.id = "0";
  dialog.created = 0;
  dialog.replied = true;
  dialog.message = std::nullopt;
  dialog.type = "";
  dialog.replyType = "";
  dialog.partLast = std::move(partLast);
  dialog.partsCount = 0;
  dialog.lastAdmin = std::move(admin);
  dialog.lastUpdate = 0;
  dialog.unreadPartsCount = 0;
  dialog.bodyJson = std::nullopt;
  dialog.userUnreadCount = 0;
  dialog.expirationTime = std::nullopt;
  return dialog;
}

// Makes a new object on each call, so changing one placeholder's message does not affect another.
std::shared_ptr<Message> defaultOutgoingMessage() {
  auto message = std::make_shared<Message>();
  message->id = "0";
  message->randomId = 0;
  message->body = "";
  message->type = "reply_user";
  message->created = 0;
  message->direction = "u2a";
  message->read = true;
  message->sentVia = "sdk_ios";
  message->replyType = "text";
  message->from = JsonValue::string("");
  message->conversation = "0";
  return message;
}

AdminMessageParts buildAdminMessage(const std::optional<std::string>& body, const std::string& avatar) {
  auto admin = std::make_shared<Admin>();
  admin->id = std::nullopt;
  admin->type = "admin";
  admin->name = "";
  admin->avatar = avatar;
  // Only an absent body gets the fallback text; an empty one is kept empty.
  return AdminMessageParts{body.value_or("message body not found"), JsonValue::model(std::move(admin)), "0", 0,
                           "reply_admin"};
}

}  // namespace wombat
