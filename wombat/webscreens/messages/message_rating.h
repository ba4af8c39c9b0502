#pragma once

#include <memory>
#include <optional>
#include <string>

#include "wombat/api/message_service.h"

namespace wombat {

/// The meta data text that carries a rating: the compact JSON object {"vote":<vote>} with
/// "comment" added when a comment is given (an empty one too). Empty when it cannot be encoded.
std::string ratingMetaData(int vote, const std::optional<std::string>& comment);

/// Sends the user's vote (and comment) on a message as the message's meta data through
/// `service`. The text is made now; the request goes out on subscription through the service's
/// provider, which the request holds weakly: keep the service alive until it answers.
rx::Observable<WBResult<WBResponse<JsonValue>>> sendRating(const std::string& messageId, int vote,
                                                           const std::optional<std::string>& comment,
                                                           const MessageService& service);

}  // namespace wombat
