/*
 * Diffs the dialog's messages against those on the chat page and sends the differences. A whole
 * list or a delta first settles the counts of listed ids; shown messages that nothing lists any
 * more are then queued for removal, ahead of updates and additions. The queue is applied to the
 * local record of displayed messages and to the page, with additions handed over last. Page
 * commands travel the other way, debounced, into presenter methods. Typing indicators share the
 * add path but live in their own list, with a timer each. Subscriptions need a presenter already
 * owned by a shared pointer.
 */
#include "wombat/webscreens/chat/message_list_web_view_presenter.h"

#include <algorithm>

#include "wombat/platform/rx/time.h"
#include "wombat/platform/ui/accessibility.h"
#include "wombat/state/current_state_repository.h"

namespace wombat {

namespace {

/// A message the user sent that the server has not echoed yet: its id is its own random id.
bool isLocalCopy(const MessageEntity& message) {
  // Without the zero check, a message with id "0" and no random id would pass for a local copy.
  // With random id 42, id "42" is local and id "9001" is the server's.
  return message.randomId != 0 && message.id == std::to_string(message.randomId);
}

/// Adds each of `defaults` that `meta` lacks; a member holding an array counts as missing.
void addMissingMembers(JsonValue& meta, const std::vector<std::pair<std::string, JsonValue>>& defaults) {
  for (const auto& [key, value] : defaults) {
    // Looked up again on each pass because the append below changes the object. Meta data that is
    // not an object is left as it is.
    const auto* members = meta.ifObject();
    if (!members) return;
    const auto* existing = members->find(key);
    if (existing && *existing && existing->value().asStringValue()) continue;
    meta.append(key, value);
  }
}

}  // namespace

std::optional<std::string> senderId(const JsonValue& from) {
  const auto* members = from.ifObject();
  if (!members || members->empty()) return std::nullopt;
  return from.getString("id");
}

std::shared_ptr<MessageListWebViewPresenter> MessageListWebViewPresenter::make(SdkRepositories repositories) {
  auto presenter = std::make_shared<MessageListWebViewPresenter>(std::move(repositories));
  // Subscribing waits until the shared pointer exists: inside the constructor `weak_from_this`
  // would be empty and no handler could ever lock it.
  presenter->subscribeToRepositories();
  return presenter;
}

MessageListWebViewPresenter::~MessageListWebViewPresenter() {
  // The timers are kept outside the dispose bag, so they have to be stopped here or they would run
  // on after the presenter.
  for (auto& [id, timer] : typingTimers_) timer.dispose();
}

void MessageListWebViewPresenter::subscribeToRepositories() {
  // The bag belongs to the presenter, so a handler holding it strongly would form a cycle and keep
  // both alive.
  std::weak_ptr<MessageListWebViewPresenter> weak = weak_from_this();
  repositories_.currentState->updateMessageStatus()
      .asObservable()
      .subscribe([weak](const MessageStatusUpdate& update) {
        if (auto self = weak.lock()) self->sendMessageStatus(update.first, update.second);
      })
      .disposed(disposeBag);
  subscribeToTyping();
}

void MessageListWebViewPresenter::attach(std::shared_ptr<MessageListWebView> view) {
  setObject(view);
  // Attaching null clears the stored view and makes no subscriptions.
  if (!view) return;
  std::weak_ptr<MessageListWebViewPresenter> weak = weak_from_this();
  view->didFinishLoad()
      .asObservable()
      .subscribe([weak](bool loaded) {
        if (auto self = weak.lock()) self->webViewIsLoaded_.accept(loaded);
      })
      .disposed(disposeBag);

  // Each command kind has its own debounce, so kinds neither delay nor drop each other.
  auto handle = [this, weak](const auto& commands, auto handler) {
    // The locked pointer keeps the presenter alive while the handler runs; a command that arrives
    // after its end is dropped.
    MessageListWebView::debounced(commands)
        .subscribe([weak, handler](const auto& value) {
          if (auto self = weak.lock()) handler(*self, value);
        })
        .disposed(disposeBag);
  };
  handle(view->shouldFetchData(), [](auto& self, const rx::Unit&) { self.loadPreviousMessages(); });
  // Absent links are dropped before the debounce, so they cannot hide a present one.
  view->openLink()
      .asObservable()
      .compactMap([](const std::optional<std::string>& url) { return url; })
      .debounce(MessageListWebView::kCommandDebounce)
      .subscribe([weak](const std::string& url) {
        if (auto self = weak.lock()) self->openExternalLink(url);
      })
      .disposed(disposeBag);
  handle(view->sendContactDetails(), [](auto& self, const ContactDetails& details) {
    self.sendContactDetails(details.messageId, details.type, details.value);
  });
  handle(view->sendVote(),
         [](auto& self, const MessageVote& vote) { self.sendVote(vote.messageId, vote.vote, vote.comment); });
  handle(view->openErrorMessage(), [](auto& self, const std::optional<std::string>& id) { self.openErrorMessage(id); });
  handle(view->openImage(), [](auto& self, const std::optional<std::string>& url) { self.openImage(url); });
  handle(view->downloadAttach(), [](auto& self, const std::optional<std::string>& id) { self.startDownload(id); });
  handle(view->openAttach(), [](auto& self, const std::optional<std::string>& id) { self.openAttachment(id); });
  handle(view->cancelDownloadAttachMessage(),
         [](auto& self, const std::optional<std::string>& id) { self.cancelDownload(id); });
  handle(view->openCalendly(), [](auto& self, const std::pair<std::string, std::string>& meeting) {
    self.openCalendly(meeting.first, meeting.second);
  });
  handle(view->openZoom(), [](auto& self, const std::string& url) { self.openExternalLink(url); });
}

void MessageListWebViewPresenter::sendMessageStatus(const std::string& messageId, const std::string& status) {
  // The page takes changes as an array of one-member objects, here just the status; `updateList`
  // builds the same shape with more fields.
  if (auto view = object())
    view->updateMessage(messageId, JsonValue::array({JsonValue::objectWith("status", JsonValue::string(status))}));
}

// Comparing a new list with the page.

void MessageListWebViewPresenter::count(const MessageEntity& message, int delta) {
  // Counts are kept, not a plain set, because two listed messages may share an id: with "7" listed
  // twice, removing one leaves 1 and "7" still counts as listed.
  auto change = [delta](auto& counts, const auto& key) {
    auto& counted = counts[key];
    // Only the sign of `delta` matters. The counts are unsigned, so taking one from zero would
    // wrap to a huge number; it stays at zero instead.
    counted = delta > 0 ? counted + 1 : (counted > 0 ? counted - 1 : 0);
    // Zero entries are erased because `isListed` tests for the key's presence and does not read
    // the number.
    if (counted == 0) counts.erase(key);
  };
  change(listedIds_, message.id);
  if (message.randomId != 0) change(listedRandomIds_, message.randomId);
}

bool MessageListWebViewPresenter::isListed(const MessageEntity& shown) const {
  // A random id of 0 matches nothing: every message without one has it.
  return listedIds_.count(shown.id) > 0 || (shown.randomId != 0 && listedRandomIds_.count(shown.randomId) > 0);
}

void MessageListWebViewPresenter::update(const std::vector<std::shared_ptr<MessageEntity>>& messages) {
  // Returns before the counts are cleared, so they still describe the previous list and a later
  // `applyChanges` can build on them.
  if (messages.empty()) return;
  listedIds_.clear();
  listedRandomIds_.clear();
  for (const auto& message : messages) count(*message, +1);
  std::vector<Operation> operations;
  // Runs once the counts are complete. A local copy "42" with random id 42 stays when the list
  // holds "9001" with the same random id, and is then updated, not deleted and added again.
  for (const auto& shown : displayedMessages) {
    if (!isListed(*shown)) operations.push_back({Operation::Kind::remove, shown, nullptr});
  }
  for (const auto& message : messages) collectOperation(message, operations);
  perform(operations);
}

void MessageListWebViewPresenter::applyChanges(const std::vector<std::shared_ptr<MessageEntity>>& removed,
                                               const std::vector<std::shared_ptr<MessageEntity>>& added,
                                               const std::vector<MessageEntityReplacement>& replaced) {
  // All three loops must finish before `isListed` is asked below; otherwise a local copy whose
  // replacement is not counted yet would be removed.
  for (const auto& message : removed) count(*message, -1);
  for (const auto& [before, after] : replaced) {
    count(*before, -1);
    count(*after, +1);
  }
  for (const auto& message : added) count(*message, +1);
  // Only a shown message that shared an id or a random id with a removed or replaced one can have
  // lost what kept it on the page; they leave in page order.
  std::vector<DisplayedMessages::Position> candidates;
  auto addCandidates = [&](const MessageEntity& message) {
    auto positions = displayedMessages.positionsWith(message.id, message.randomId);
    candidates.insert(candidates.end(), positions.begin(), positions.end());
  };
  for (const auto& message : removed) addCandidates(*message);
  for (const auto& replacement : replaced) addCandidates(*replacement.before);
  std::sort(candidates.begin(), candidates.end());
  // A removed and a replaced message can lead to the same position, which would otherwise queue
  // its removal twice.
  candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
  std::vector<Operation> operations;
  for (const auto position : candidates) {
    auto shown = displayedMessages.at(position);
    if (shown && !isListed(*shown)) operations.push_back({Operation::Kind::remove, shown, nullptr});
  }
  for (const auto& replacement : replaced) collectOperation(replacement.after, operations);
  for (const auto& message : added) collectOperation(message, operations);
  perform(operations);
  // A screen reader's user hears an operator's message arrive as a sighted user sees it come.
  if (!isChatOnTop()) return;
  // Only additions are announced, so a replaced message is not read out again.
  for (const auto& message : added) {
    if ((message->type == "reply_admin" || message->type == "auto_reply") && !message->body.empty()) {
      ui::postAccessibilityNotification(ui::AccessibilityNotification::announcement, message->body);
    }
  }
}

void MessageListWebViewPresenter::collectOperation(const std::shared_ptr<MessageEntity>& message,
                                                   std::vector<Operation>& operations) {
  if (auto shown = displayedMessages.counterpart(*message)) {
    // An equal id, status and body queues nothing, so giving the same list again does not resend
    // the message.
    if (message->id != shown->id || message->status != shown->status || message->body != shown->body) {
      operations.push_back({Operation::Kind::update, shown, message});
    }
    return;
  }
  // The sender's typing indicator leaves the page before the sender's message arrives.
  if (auto sender = senderId(message->from)) {
    if (std::find(typingList_.begin(), typingList_.end(), *sender) != typingList_.end()) {
      // An indicator's id on the page is its sender's id. This deletion goes out at once, while
      // the addition waits for `perform`.
      if (auto view = object()) view->deleteMessage(*sender);
    }
  }
  operations.push_back({Operation::Kind::add, nullptr, message});
}

JsonValue MessageListWebViewPresenter::updateList(const MessageEntity& shown, const MessageEntity& message) {
  // A message that took its server id is no longer local: shown "42" becoming "9001" sends an
  // empty status, which ends the "loading" one, while "42" staying "42" keeps it.
  bool local = shown.id == message.id && isLocalCopy(message);
  JsonArray list{JsonValue::objectWith("id", JsonValue::string(message.id)),
                 JsonValue::objectWith("status", JsonValue::string(local ? "loading" : "")),
                 JsonValue::objectWith("read", JsonValue::bool_(message.read)),
                 JsonValue::objectWith("body", JsonValue::string(message.body))};
  if (message.edited) list.push_back(JsonValue::objectWith("edited", JsonValue::int_(*message.edited)));
  if (message.removed) list.push_back(JsonValue::objectWith("removed", JsonValue::int_(*message.removed)));
  return JsonValue::array(std::move(list));
}

void MessageListWebViewPresenter::perform(const std::vector<Operation>& operations) {
  std::vector<std::shared_ptr<MessageEntity>> added;
  // The local record changes before the view is checked, so it stays right while no page is
  // attached.
  auto forget = [this](const std::string& id) { displayedMessages.eraseId(id); };
  for (const auto& operation : operations) {
    switch (operation.kind) {
      case Operation::Kind::add:
        displayedMessages.push_back(operation.message);
        added.push_back(operation.message);
        break;
      case Operation::Kind::update: {
        // Keep the shown id: the erase below may drop the last reference to `shown`.
        auto shown = operation.shown;
        forget(shown->id);
        displayedMessages.push_back(operation.message);
        // The page still knows the message by its old id, so the call is addressed to that one and
        // the new id travels inside the list.
        if (auto view = object()) view->updateMessage(shown->id, updateList(*shown, *operation.message));
        break;
      }
      case Operation::Kind::remove: {
        auto shown = operation.shown;
        forget(shown->id);
        if (auto view = object()) view->deleteMessage(shown->id);
        break;
      }
    }
  }
  // Additions go out together after the loop, so the page has handled the deletions and updates by
  // then.
  if (!added.empty()) addMessages(added);
}

MessageEntity& MessageListWebViewPresenter::prepareForPage(MessageEntity& message) {
  if (isLocalCopy(message)) message.status = "loading";
  std::vector<std::pair<std::string, JsonValue>> defaults;
  if (message.type == "vote") {
    defaults = {{"comment", JsonValue::string("")},
                {"vote", JsonValue::int_(0)},
                {"loading", JsonValue::bool_(false)},
                {"replied", JsonValue::bool_(false)}};
  } else if (message.type == "auto_reply") {
    defaults = {{"loading", JsonValue::bool_(false)}, {"replied", JsonValue::bool_(false)}};
  } else {
    return message;
  }
  // Absent meta data starts as an empty object. A vote holding only "vote" keeps its value and
  // gains "comment", "loading" and "replied".
  JsonValue meta = message.metaData.value_or(JsonValue::object({}));
  addMissingMembers(meta, defaults);
  message.metaData = std::move(meta);
  return message;
}

void MessageListWebViewPresenter::addMessages(const std::vector<std::shared_ptr<MessageEntity>>& messages) {
  if (!messages.empty()) markDialogReadIfOnTop(*messages.back());
  // Changes the shared objects themselves, so the copies in `displayedMessages` carry the same
  // status and meta data as the page.
  for (const auto& message : messages) prepareForPage(*message);
  // The page gets the messages before their download states, which are delivered at once when
  // known: a state sent first would name a message the page does not have yet, and a file
  // finished earlier would not show as loaded.
  if (auto view = object()) {
    if (messages.size() <= kPageBatchSize) {
      view->addMessages(messages);
    } else {
      // With batches of 500, 1200 messages go out as 500, 500 and 200; the minimum below keeps the
      // last range inside the vector.
      for (std::size_t first = 0; first < messages.size(); first += kPageBatchSize) {
        const auto from = messages.begin() + static_cast<std::ptrdiff_t>(first);
        const auto to =
            messages.begin() + static_cast<std::ptrdiff_t>(std::min(messages.size(), first + kPageBatchSize));
        view->addMessages(std::vector<std::shared_ptr<MessageEntity>>(from, to));
      }
    }
  }
  followAttachmentStates(messages);
}

// Typing indicator.

void MessageListWebViewPresenter::showTyping(const std::shared_ptr<MessageEntity>& typing) {
  // Bypasses `perform`, so the indicator never enters `displayedMessages`; there, the next list
  // would delete it as unlisted.
  addMessages({typing});
  const std::string id = typing->id;
  if (std::find(typingList_.begin(), typingList_.end(), id) == typingList_.end()) typingList_.push_back(id);
  // A repeated indicator restarts its timer, so it stays 10 s after the latest typing event.
  if (auto previous = typingTimers_.find(id); previous != typingTimers_.end()) previous->second.dispose();
  std::weak_ptr<MessageListWebViewPresenter> weak = weak_from_this();
  typingTimers_[id] = rx::timer(kTypingDuration).subscribe([weak, id](std::int64_t) {
    if (auto self = weak.lock()) self->hideTyping(id);
  });
}

void MessageListWebViewPresenter::hideTyping(const std::string& id) {
  if (auto view = object()) view->deleteMessage(id);
  // Forgetting the id stops later messages of this sender from deleting an indicator that is gone.
  std::erase(typingList_, id);
  typingTimers_.erase(id);
}

}  // namespace wombat
