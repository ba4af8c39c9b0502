/*
 * Packs a vote and an optional comment into JSON text and passes it to the message service as the
 * message's update.
 */
#include "wombat/webscreens/messages/message_rating.h"

namespace wombat {

std::string ratingMetaData(int vote, const std::optional<std::string>& comment) {
  JsonObject members;
  // Members keep the order they are set in: 4 with "fine" gives {"vote":4,"comment":"fine"}.
  members.set("vote", JsonValue::int_(vote));
  if (comment) members.set("comment", JsonValue::string(*comment));
  return JsonValue::object(std::move(members)).asString().value_or(std::string());
}

rx::Observable<WBResult<WBResponse<JsonValue>>> sendRating(const std::string& messageId, int vote,
                                                           const std::optional<std::string>& comment,
                                                           const MessageService& service) {
  return service.updateMessage(messageId, ratingMetaData(vote, comment));
}

}  // namespace wombat
