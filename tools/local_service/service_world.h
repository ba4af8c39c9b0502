#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tools/local_service/json_text.h"
#include "tools/local_service/service_config.h"

namespace wombat::local_service {

// A user of the stand-in's application.
struct WorldUser {
  std::string id;          // the service's user id ("101", "102", ...)
  std::string token;       // the session token that connect or auth issued
  std::string externalId;  // the host application's own user id, after auth; empty before
  bool online = false;     // set by setpresence
};

// A message of a dialog, in the service's wire form.
struct WorldMessage {
  std::string id;
  int64_t randomId = 0;
  std::string body;
  std::string type = "reply_user";
  int64_t created = 0;
  std::string direction = "u2a";
  bool read = false;
  std::string sentVia = "sdk_ios";
  std::string replyType = "text";
  Json from;
  std::string conversation;
  std::optional<std::string> bodyJsonText;  // raw JSON text, written unchanged
  std::optional<Json> attachments;
  std::optional<std::string> metaDataText;  // raw text the client sent
  std::optional<int64_t> edited;
  std::optional<int64_t> removed;

  Json toJson() const;
};

// A dialog (conversation) of one user.
struct WorldDialog {
  std::string id;
  std::string userId;
  int64_t created = 0;
  int64_t lastUpdate = 0;
  std::string type = "chat";
  std::string replyType = "text";
  int64_t userUnreadCount = 0;
  std::vector<WorldMessage> messages;
};

// A push subscription that a client registered.
struct PushSubscription {
  std::string userId;
  std::string token;
  std::string deviceGuid;
  std::string type;
  std::string userAgent;
};

// The in-memory data behind the stand-in's routes. Thread-safe; tests may seed and inspect it.
class ServiceWorld {
 public:
  explicit ServiceWorld(const ServiceConfig& config);

  // 64 lower-case hexadecimal digits of HMAC-SHA256(key, message).
  static std::string hmacSha256Hex(const std::string& key, const std::string& message);
  // The "hash" that auth/userappauth accepts for a host user id.
  std::string hashFor(const std::string& externalUserId) const;

  // --- Seeding and inspection ---
  WorldUser addUser(const std::string& externalId = "");
  std::optional<WorldUser> user(const std::string& userId) const;
  std::optional<WorldUser> userByToken(const std::string& token) const;
  // A dialog of `userId` and `type` with one first message (from the user, or from the operator).
  std::string addDialog(const std::string& userId, const std::string& firstBody, bool fromOperator = false,
                        const std::string& type = "chat");
  // Adds an operator's message of `type` ("vote" for a rating request) to a dialog and returns
  // it; raises the user's unread count.
  std::optional<WorldMessage> addOperatorMessage(const std::string& dialogId, const std::string& body,
                                                 const std::string& type = "reply_admin");
  std::optional<WorldDialog> dialog(const std::string& dialogId) const;
  std::vector<WorldDialog> dialogsOf(const std::string& userId) const;
  std::vector<PushSubscription> pushSubscriptions() const;
  std::vector<std::string> eventNames() const;

  // Page sizes of the conversation list and of a dialog's messages.
  void setPageSizes(size_t dialogs, size_t messages);
  // When on (the default), a user's reply is echoed over the socket on "conversation_reply".
  void setEchoUserReplies(bool on);
  // When set, every user reply is answered by the operator with this text over the socket.
  void setOperatorAnswer(std::optional<std::string> text);

  // Sends a frame payload on a channel to the open sockets of a user (installed by the service).
  using FrameSink = std::function<void(const std::string& channel, const Json& message, const std::string& userId)>;
  void setFrameSink(FrameSink sink);

  // --- Used by the routes ---
  struct Page {
    std::vector<Json> items;
    std::optional<std::string> cursor;
  };
  WorldUser connectUser(const std::string& token);
  WorldUser authenticate(const std::string& externalId);
  void setOnline(const std::string& userId);
  void recordEvent(const std::string& name);
  Page dialogPage(const std::optional<std::string>& userId, const std::string& after, bool including) const;
  std::optional<Page> messagePage(const std::string& dialogId, const std::optional<std::string>& before) const;
  std::optional<Json> dialogJson(const std::string& dialogId) const;
  // The conversation a user starts from the chat: a "popup_chat" dialog, the chat's own kind.
  std::string startDialog(const std::string& userId, const std::string& body);
  // Stores a user's (or operator's) reply; returns the new message, or nothing for an unknown dialog.
  std::optional<WorldMessage> reply(const std::string& dialogId, WorldMessage message);
  bool markRead(const std::string& dialogId);
  std::optional<WorldMessage> editMessage(const std::string& messageId, const std::string& body);
  std::optional<WorldMessage> removeMessage(const std::string& messageId);
  bool setMetaData(const std::string& messageId, const std::string& metaData);
  void subscribePush(PushSubscription subscription);
  void unsubscribePush(const std::string& userId, const std::string& deviceGuid, const std::string& type);
  std::string storeFile(const std::string& bytes);
  std::optional<std::string> file(const std::string& fileId) const;
  int64_t tick();

  Json personOfUser(const std::string& userId) const;
  static Json operatorPerson();
  Json userJson(const WorldUser& user) const;

 private:
  WorldMessage* findMessage(const std::string& messageId, WorldDialog** owner);
  Json dialogToJson(const WorldDialog& dialog) const;
  WorldUser& newUser();
  // The next time stamp (seconds since 1970); the caller holds the mutex.
  int64_t advanceClock();
  void emit(const std::string& channel, const Json& message, const std::string& userId);

  const ServiceConfig& config_;
  mutable std::recursive_mutex mutex_;
  std::map<std::string, WorldUser> users_;
  std::map<std::string, WorldDialog> dialogs_;
  std::vector<PushSubscription> pushes_;
  std::vector<std::string> events_;
  std::map<std::string, std::string> files_;
  FrameSink sink_;
  int64_t clock_ = 0;  // the last stamp given
  int64_t nextUser_ = 101;
  int64_t nextDialog_ = 1001;
  int64_t nextMessage_ = 5001;
  size_t dialogPageSize_ = 20;
  size_t messagePageSize_ = 50;
  bool echoUserReplies_ = true;
  std::optional<std::string> operatorAnswer_;
};

}  // namespace wombat::local_service
