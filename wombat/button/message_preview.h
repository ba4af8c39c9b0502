#pragma once

#include <string>
#include <string_view>

#include "wombat/model/message.h"

namespace wombat {

/// The text the chat button's bubble shows for a dialog's last message: the body (the operator
/// feedback text for a vote, the article's name for an article) with short codes turned into
/// emoji and markup tags removed; "..." when nothing is left.
std::string messagePreviewText(const Message& message, std::string_view operatorFeedbackText);

}  // namespace wombat
