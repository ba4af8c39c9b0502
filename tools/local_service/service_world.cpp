/*
 * Keeps the users, dialogs, messages, push subscriptions and files of a messaging service in
 * memory and turns them into JSON answers and socket frames. One recursive mutex guards the state,
 * so a method that holds it can call another that locks it again, as addDialog does with reply.
 * Messages enter through reply, which gives them an id and a time stamp, updates the dialog and
 * then passes a frame to the installed sink. Stamps come from one shared clock that strictly
 * increases, and dialog paging relies on that. Lookups return copies, so callers hold no reference
 * into the maps.
 */
#include "tools/local_service/service_world.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "wombat/platform/crypto/hmac.h"

namespace wombat::local_service {

namespace {

Json optionalJson(const std::optional<std::string>& text) { return text ? Json(*text) : Json(); }

}  // namespace

Json WorldMessage::toJson() const {
  Json json = Json::object({
      {"id", id},
      {"random_id", randomId},
      {"body", body},
      {"type", type},
      {"created", created},
      {"direction", direction},
      {"read", read},
      {"sent_via", sentVia},
      {"reply_type", replyType},
      {"from", from},
      {"conversation", conversation},
      {"body_json", bodyJsonText ? Json::raw(*bodyJsonText) : Json()},
      {"meta_data", optionalJson(metaDataText)},
      {"attachments", attachments ? *attachments : Json()},
  });
  // These two keys appear only once the message was edited or removed, while body_json, meta_data
  // and attachments are listed even when they hold nothing.
  if (edited) json.set("edited", *edited);
  if (removed) json.set("removed", *removed);
  return json;
}

// Keeps a reference to the configuration, which must therefore outlive this object; hashFor reads
// the key from it at each call.
ServiceWorld::ServiceWorld(const ServiceConfig& config) : config_(config) {}

std::string ServiceWorld::hmacSha256Hex(const std::string& key, const std::string& message) {
  return crypto::hmacSha256Hex(key, message);
}

std::string ServiceWorld::hashFor(const std::string& externalUserId) const {
  return hmacSha256Hex(config_.userAuthKey, externalUserId);
}

// Takes the lock that advanceClock expects its caller to hold.
int64_t ServiceWorld::tick() {
  std::lock_guard lock(mutex_);
  return advanceClock();
}

int64_t ServiceWorld::advanceClock() {
  // The wall clock's seconds, as a real service stamps what it stores; one more than the last
  // stamp when several fall in one second, so stamps stay unique and in order.
  const int64_t now =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  // Bursts may run ahead of the wall clock: three stamps within second 1000 give 1000, 1001 and
  // 1002. If the system time steps back, stamps still rise by one.
  clock_ = std::max(clock_ + 1, now);
  return clock_;
}

// The caller holds the mutex. The returned reference points into the map, so a caller can fill in
// further fields of the stored user; map nodes stay in place when others are inserted.
WorldUser& ServiceWorld::newUser() {
  WorldUser user;
  user.id = std::to_string(nextUser_++);
  // Reads the clock without advancing it, so two users may share the last part; the user id keeps
  // their tokens distinct.
  user.token = "token-" + user.id + "-" + std::to_string(clock_);
  return users_[user.id] = user;
}

WorldUser ServiceWorld::addUser(const std::string& externalId) {
  std::lock_guard lock(mutex_);
  WorldUser& user = newUser();
  user.externalId = externalId;
  return user;
}

std::optional<WorldUser> ServiceWorld::user(const std::string& userId) const {
  std::lock_guard lock(mutex_);
  auto it = users_.find(userId);
  if (it == users_.end()) return std::nullopt;
  return it->second;
}

std::optional<WorldUser> ServiceWorld::userByToken(const std::string& token) const {
  std::lock_guard lock(mutex_);
  for (const auto& [id, user] : users_) {
    // An empty token matches nobody, so the search ends with no result.
    if (token.empty()) break;
    if (user.token == token) return user;
    // The app form of a token ends in "-" followed by the user's token.
    if (token.size() > user.token.size() + 1 &&
        token.compare(token.size() - user.token.size(), user.token.size(), user.token) == 0 &&
        token[token.size() - user.token.size() - 1] == '-') {
      return user;
    }
  }
  return std::nullopt;
}

// Accepts the exact token only, not the app form that userByToken also takes. An empty or unknown
// token yields a new user with a freshly issued token, so the caller must use the token in the
// result.
WorldUser ServiceWorld::connectUser(const std::string& token) {
  std::lock_guard lock(mutex_);
  for (auto& [id, user] : users_) {
    if (!token.empty() && user.token == token) return user;
  }
  return newUser();
}

WorldUser ServiceWorld::authenticate(const std::string& externalId) {
  std::lock_guard lock(mutex_);
  for (auto& [id, user] : users_) {
    // A repeated external id returns the same user. An empty one never matches, since users
    // without a login also have an empty externalId and would otherwise be mistaken for this one.
    if (user.externalId == externalId && !externalId.empty()) return user;
  }
  WorldUser& user = newUser();
  user.externalId = externalId;
  return user;
}

void ServiceWorld::setOnline(const std::string& userId) {
  std::lock_guard lock(mutex_);
  auto it = users_.find(userId);
  if (it != users_.end()) it->second.online = true;
}

void ServiceWorld::recordEvent(const std::string& name) {
  std::lock_guard lock(mutex_);
  events_.push_back(name);
}

std::vector<std::string> ServiceWorld::eventNames() const {
  std::lock_guard lock(mutex_);
  return events_;
}

// Builds the sender from the id alone, without looking the user up, so it needs no lock.
Json ServiceWorld::personOfUser(const std::string& userId) const {
  return Json::object({{"id", userId}, {"type", "user"}, {"name", nullptr}, {"avatar", nullptr}});
}

// The one fixed operator identity, used as sender of operator messages and as last_admin of a
// dialog, even one that no operator has answered.
Json ServiceWorld::operatorPerson() {
  return Json::object({{"id", "42"}, {"type", "admin"}, {"name", "Olga Operator"}, {"avatar", "avatar-olga.png"}});
}

Json ServiceWorld::userJson(const WorldUser& user) const {
  std::lock_guard lock(mutex_);
  Json unread = Json::array();
  bool hasConversations = false;
  for (const auto& [id, dialog] : dialogs_) {
    if (dialog.userId != user.id) continue;
    hasConversations = true;
    // Lists the ids of dialogs with unread operator messages, not the number of messages.
    if (dialog.userUnreadCount > 0) unread.push(dialog.id);
  }
  return Json::object({{"id", user.id},
                       {"is_banned", false},
                       {"has_conversations", hasConversations},
                       {"conversations_unread", unread}});
}

std::string ServiceWorld::addDialog(const std::string& userId, const std::string& firstBody, bool fromOperator,
                                    const std::string& type) {
  // Held until the first message is stored, so no other thread sees the dialog without it; reply
  // locks the same recursive mutex again.
  std::lock_guard lock(mutex_);
  WorldDialog dialog;
  dialog.id = std::to_string(nextDialog_++);
  dialog.userId = userId;
  dialog.type = type;
  dialog.created = advanceClock();
  // A starting value: reply stamps the first message later and moves lastUpdate to that stamp, for
  // example created 1000 and lastUpdate 1001.
  dialog.lastUpdate = dialog.created;
  const std::string id = dialog.id;
  dialogs_[id] = dialog;
  WorldMessage message;
  message.body = firstBody;
  if (fromOperator) {
    message.type = "reply_admin";
    message.direction = "a2u";
    message.sentVia = "web_admin";
    message.from = operatorPerson();
  } else {
    // The remaining fields keep the defaults of WorldMessage, which describe a user's message with
    // direction "u2a".
    message.from = personOfUser(userId);
  }
  // Going through reply gives the first message the usual effects: an operator's one raises the
  // unread count to 1, and a user's one can trigger the echo and the automatic answer.
  reply(id, message);
  return id;
}

std::optional<WorldMessage> ServiceWorld::addOperatorMessage(const std::string& dialogId, const std::string& body,
                                                             const std::string& type) {
  WorldMessage message;
  message.body = body;
  message.type = type;
  message.direction = "a2u";
  message.sentVia = "web_admin";
  message.from = operatorPerson();
  return reply(dialogId, message);
}

std::optional<WorldDialog> ServiceWorld::dialog(const std::string& dialogId) const {
  std::lock_guard lock(mutex_);
  auto it = dialogs_.find(dialogId);
  if (it == dialogs_.end()) return std::nullopt;
  return it->second;
}

std::vector<WorldDialog> ServiceWorld::dialogsOf(const std::string& userId) const {
  std::lock_guard lock(mutex_);
  std::vector<WorldDialog> found;
  for (const auto& [id, dialog] : dialogs_) {
    if (dialog.userId == userId) found.push_back(dialog);
  }
  return found;
}

// Takes no lock itself; callers pass a dialog inside the map and hold the mutex. A dialog without
// messages gets a default message as part_last.
Json ServiceWorld::dialogToJson(const WorldDialog& dialog) const {
  Json partLast = dialog.messages.empty() ? WorldMessage{}.toJson() : dialog.messages.back().toJson();
  int64_t unreadParts = 0;
  bool replied = false;
  for (const auto& message : dialog.messages) {
    if (!message.read) ++unreadParts;
    if (message.direction == "a2u") replied = true;
  }
  return Json::object({
      {"id", dialog.id},
      {"created", dialog.created},
      {"replied", replied},
      {"message", nullptr},
      {"type", dialog.type},
      {"reply_type", dialog.replyType},
      {"part_last", partLast},
      {"parts_count", static_cast<int64_t>(dialog.messages.size())},
      {"last_admin", operatorPerson()},
      {"last_update", dialog.lastUpdate},
      {"unread_parts_count", unreadParts},
      {"body_json", nullptr},
      {"user_unread_count", dialog.userUnreadCount},
      {"expiration_time", nullptr},
  });
}

std::optional<Json> ServiceWorld::dialogJson(const std::string& dialogId) const {
  std::lock_guard lock(mutex_);
  auto it = dialogs_.find(dialogId);
  if (it == dialogs_.end()) return std::nullopt;
  return dialogToJson(it->second);
}

ServiceWorld::Page ServiceWorld::dialogPage(const std::optional<std::string>& userId, const std::string& after,
                                            bool including) const {
  std::lock_guard lock(mutex_);
  std::vector<const WorldDialog*> list;
  for (const auto& [id, dialog] : dialogs_) {
    // Without a user id, dialogs of all users are listed. The pointers into the map stay valid
    // while the lock is held.
    if (!userId || dialog.userId == *userId) list.push_back(&dialog);
  }
  // Newest first. Dialogs never share a lastUpdate because stamps are unique, so the cursor marks
  // an exact position.
  std::sort(list.begin(), list.end(), [](auto* a, auto* b) { return a->lastUpdate > b->lastUpdate; });
  // The cursor is the last update time of the last dialog of the previous page.
  if (!after.empty()) {
    char* end = nullptr;
    const double cursor = std::strtod(after.c_str(), &end);
    // Text that doesn't start with a number is ignored and gives the first page. With `including`,
    // the dialog at the cursor stays in the list; otherwise the page starts after it.
    if (end != after.c_str()) {
      std::erase_if(
          list, [&](auto* dialog) { return including ? dialog->lastUpdate > cursor : dialog->lastUpdate >= cursor; });
    }
  }
  Page page;
  for (size_t i = 0; i < list.size() && i < dialogPageSize_; ++i) page.items.push_back(dialogToJson(*list[i]));
  // A cursor is given only when dialogs remain. With page size 2 and updates at 50, 40 and 30, the
  // first page holds 50 and 40 with cursor "40"; the next holds 30 and has none.
  if (list.size() > dialogPageSize_) page.cursor = std::to_string(list[dialogPageSize_ - 1]->lastUpdate);
  return page;
}

std::optional<ServiceWorld::Page> ServiceWorld::messagePage(const std::string& dialogId,
                                                            const std::optional<std::string>& before) const {
  std::lock_guard lock(mutex_);
  auto it = dialogs_.find(dialogId);
  if (it == dialogs_.end()) return std::nullopt;
  const auto& messages = it->second.messages;
  size_t end = messages.size();
  if (before && !before->empty()) {
    // Stays 0 if the id isn't in this dialog, which gives an empty page without a cursor rather
    // than the newest messages.
    end = 0;
    for (size_t i = 0; i < messages.size(); ++i) {
      if (messages[i].id == *before) {
        end = i;
        break;
      }
    }
  }
  // Takes the messages just before `end`, oldest first within the page. With 120 messages and page
  // size 50, successive pages cover indexes 70 to 119, 20 to 69 and 0 to 19.
  const size_t begin = end > messagePageSize_ ? end - messagePageSize_ : 0;
  Page page;
  for (size_t i = begin; i < end; ++i) page.items.push_back(messages[i].toJson());
  // The id of the oldest message on this page; passed back as `before`, it is excluded, so pages
  // don't overlap.
  if (begin > 0) page.cursor = messages[begin].id;
  return page;
}

std::string ServiceWorld::startDialog(const std::string& userId, const std::string& body) {
  return addDialog(userId, body, false, "popup_chat");
}

void ServiceWorld::emit(const std::string& channel, const Json& message, const std::string& userId) {
  // The sink is copied under the lock and called after this scope releases it, so a replacement by
  // setFrameSink can't destroy the function during the call. Without a sink the frame is dropped.
  FrameSink sink;
  {
    std::lock_guard lock(mutex_);
    sink = sink_;
  }
  if (sink) sink(channel, message, userId);
}

// Overwrites the id, stamp, conversation and read flag of the message passed in; its direction
// decides whether it counts as the user's or the operator's. The result is that message, not an
// automatic answer that follows it.
std::optional<WorldMessage> ServiceWorld::reply(const std::string& dialogId, WorldMessage message) {
  std::optional<WorldMessage> stored;
  std::optional<std::string> operatorAnswer;
  std::string owner;
  bool echo = false;
  {
    std::lock_guard lock(mutex_);
    auto it = dialogs_.find(dialogId);
    if (it == dialogs_.end()) return std::nullopt;
    WorldDialog& dialog = it->second;
    owner = dialog.userId;
    message.id = std::to_string(nextMessage_++);
    message.created = advanceClock();
    message.conversation = dialog.id;
    const bool fromUser = message.direction == "u2a";
    // The user's own messages count as read at once; the operator's stay unread until markRead.
    message.read = fromUser;
    dialog.lastUpdate = message.created;
    if (!fromUser) ++dialog.userUnreadCount;
    dialog.messages.push_back(message);
    stored = message;
    echo = fromUser && echoUserReplies_;
    // Set for user messages only. The answer itself passes through reply with direction "a2u", so
    // it triggers no further answer and the recursion ends.
    if (fromUser) operatorAnswer = operatorAnswer_;
  }
  // Sent before the automatic answer is stored, so the client receives its own message first.
  if (echo || stored->direction == "a2u") emit("conversation_reply", stored->toJson(), owner);
  if (operatorAnswer) addOperatorMessage(dialogId, *operatorAnswer);
  return stored;
}

// Resets the counter and the read flags together, because dialogToJson reports both. It sends no
// frame, and returns false only for an unknown dialog.
bool ServiceWorld::markRead(const std::string& dialogId) {
  std::lock_guard lock(mutex_);
  auto it = dialogs_.find(dialogId);
  if (it == dialogs_.end()) return false;
  it->second.userUnreadCount = 0;
  for (auto& message : it->second.messages) message.read = true;
  return true;
}

// The caller holds the mutex. The result points into the dialog's message vector and may dangle
// once a message is added there, so callers copy what they need before unlocking. `owner` may be
// null and is set only on a match.
WorldMessage* ServiceWorld::findMessage(const std::string& messageId, WorldDialog** owner) {
  for (auto& [id, dialog] : dialogs_) {
    for (auto& message : dialog.messages) {
      if (message.id == messageId) {
        if (owner) *owner = &dialog;
        return &message;
      }
    }
  }
  return nullptr;
}

std::optional<WorldMessage> ServiceWorld::editMessage(const std::string& messageId, const std::string& body) {
  std::optional<WorldMessage> changed;
  WorldDialog* owner = nullptr;
  std::string userId;
  {
    std::lock_guard lock(mutex_);
    WorldMessage* message = findMessage(messageId, &owner);
    if (!message) return std::nullopt;
    message->body = body;
    // Leaves the dialog's lastUpdate alone, so an edit doesn't move the dialog in the list.
    message->edited = advanceClock();
    changed = *message;
    userId = owner->userId;
  }
  emit("conversation_reply_changed", changed->toJson(), userId);
  return changed;
}

std::optional<WorldMessage> ServiceWorld::removeMessage(const std::string& messageId) {
  std::optional<WorldMessage> changed;
  WorldDialog* owner = nullptr;
  std::string userId;
  {
    std::lock_guard lock(mutex_);
    WorldMessage* message = findMessage(messageId, &owner);
    if (!message) return std::nullopt;
    // Only marks the message: it keeps its body and place, still counts in parts_count and still
    // works as a paging cursor.
    message->removed = advanceClock();
    changed = *message;
    userId = owner->userId;
  }
  emit("conversation_reply_changed", changed->toJson(), userId);
  return changed;
}

// Unlike an edit, this sets no stamp and sends no frame.
bool ServiceWorld::setMetaData(const std::string& messageId, const std::string& metaData) {
  std::lock_guard lock(mutex_);
  WorldMessage* message = findMessage(messageId, nullptr);
  if (!message) return false;
  message->metaDataText = metaData;
  return true;
}

void ServiceWorld::subscribePush(PushSubscription subscription) {
  std::lock_guard lock(mutex_);
  // One entry is kept per user, device and type, so registering again replaces the old token. The
  // erase must come before the move below, since it reads `subscription`.
  std::erase_if(pushes_, [&](const PushSubscription& p) {
    return p.userId == subscription.userId && p.deviceGuid == subscription.deviceGuid && p.type == subscription.type;
  });
  pushes_.push_back(std::move(subscription));
}

void ServiceWorld::unsubscribePush(const std::string& userId, const std::string& deviceGuid, const std::string& type) {
  std::lock_guard lock(mutex_);
  std::erase_if(pushes_, [&](const PushSubscription& p) {
    return p.userId == userId && p.deviceGuid == deviceGuid && p.type == type;
  });
}

std::vector<PushSubscription> ServiceWorld::pushSubscriptions() const {
  std::lock_guard lock(mutex_);
  return pushes_;
}

std::string ServiceWorld::storeFile(const std::string& bytes) {
  std::lock_guard lock(mutex_);
  // Counting the stored files gives unique ids, "f1", "f2" and so on, because files are never
  // erased; a removal would make ids repeat.
  const std::string id = "f" + std::to_string(files_.size() + 1);
  files_[id] = bytes;
  return id;
}

std::optional<std::string> ServiceWorld::file(const std::string& fileId) const {
  std::lock_guard lock(mutex_);
  auto it = files_.find(fileId);
  if (it == files_.end()) return std::nullopt;
  return it->second;
}

void ServiceWorld::setPageSizes(size_t dialogs, size_t messages) {
  std::lock_guard lock(mutex_);
  // At least 1, because the paging code reads the element at size - 1 for its cursor, and a page
  // of no messages could never advance.
  dialogPageSize_ = std::max<size_t>(dialogs, 1);
  messagePageSize_ = std::max<size_t>(messages, 1);
}

void ServiceWorld::setEchoUserReplies(bool on) {
  std::lock_guard lock(mutex_);
  echoUserReplies_ = on;
}

void ServiceWorld::setOperatorAnswer(std::optional<std::string> text) {
  std::lock_guard lock(mutex_);
  // No value turns the automatic answer off; an empty string still sends an answer with an empty
  // body.
  operatorAnswer_ = std::move(text);
}

void ServiceWorld::setFrameSink(FrameSink sink) {
  std::lock_guard lock(mutex_);
  // An empty function stops delivery. A frame whose sink was already copied by emit still goes to
  // the old one.
  sink_ = std::move(sink);
}

}  // namespace wombat::local_service
