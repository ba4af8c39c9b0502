#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "wombat/model/message.h"
#include "wombat/model/user.h"

namespace wombat {

/// The Unix time in whole seconds that messages made here are stamped with. Tests replace the
/// source; `reset` restores the system clock and forgets the random ids given out.
class MessageClock {
 public:
  using Source = std::function<std::int64_t()>;
  /// Seconds since 1970, fraction dropped.
  static std::int64_t now();
  static void setSource(Source source);
  static void reset();

  /// A random id for a message the user sends: the current second, but always above the last one
  /// given out in this process, so two sends within one second never share an id.
  static std::int64_t nextRandomId();
};

/// A message made on this side: id = decimal text of `randomId`, `created` = now, direction "u2a"
/// for the type "reply_user" and "a2u" otherwise, read, sent via "sdk_ios", reply type "text",
/// conversation "0" when none is given, every optional field absent.
std::shared_ptr<Message> makeMessage(std::string body, JsonValue from, std::optional<std::string> conversation,
                                     std::int64_t randomId, std::string type);

/// The local copy of a text the user sends from `user` into the dialog `dialogId` (none: no dialog
/// yet, "0"): a "reply_user" message with a fresh random id and the user's id as its sender.
std::shared_ptr<Message> localOutgoingMessage(std::string text, const User& user,
                                              const std::optional<std::string>& dialogId);

}  // namespace wombat
