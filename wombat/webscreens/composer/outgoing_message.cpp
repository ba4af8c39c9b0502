/*
 * Stamps and numbers the messages made on this side. One replaceable time source feeds both the
 * creation time and the random ids; that source and the last id given out are function-local
 * statics, shared by the whole process. A local outgoing message takes its id first, and the clock
 * is read again for its creation time, so the two numbers may differ.
 */
#include "wombat/webscreens/composer/outgoing_message.h"

#include <algorithm>
#include <chrono>

namespace wombat {

namespace {

std::int64_t systemSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

MessageClock::Source& source() {
  static MessageClock::Source current = systemSeconds;
  return current;
}

// Main queue only, like every sender.
std::int64_t& lastRandomId() {
  static std::int64_t last = 0;
  return last;
}

}  // namespace

std::int64_t MessageClock::now() { return source()(); }

// An empty function would throw when `now` calls it, so passing one puts the system clock back.
void MessageClock::setSource(Source newSource) { source() = newSource ? std::move(newSource) : Source(systemSeconds); }

void MessageClock::reset() {
  source() = systemSeconds;
  lastRandomId() = 0;
}

std::int64_t MessageClock::nextRandomId() {
  auto& last = lastRandomId();
  // With the last id at 100 and the clock at 100 this gives 101; if the clock then falls back to
  // 90, the next id is 102.
  last = std::max(now(), last + 1);
  return last;
}

std::shared_ptr<Message> makeMessage(std::string body, JsonValue from, std::optional<std::string> conversation,
                                     std::int64_t randomId, std::string type) {
  // Worked out before the call below, which moves `type` away.
  std::string direction = type == "reply_user" ? "u2a" : "a2u";
  return std::make_shared<Message>(std::to_string(randomId), randomId, std::move(body), std::move(type),
                                   MessageClock::now(), std::move(direction), true, "sdk_ios", "text", std::move(from),
                                   conversation.value_or("0"), std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                   std::nullopt, std::nullopt);
}

std::shared_ptr<Message> localOutgoingMessage(std::string text, const User& user,
                                              const std::optional<std::string>& dialogId) {
  return makeMessage(std::move(text), JsonValue::string(user.id), dialogId, MessageClock::nextRandomId(), "reply_user");
}

}  // namespace wombat
