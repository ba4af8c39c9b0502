#include "wombat/button/message_preview.h"

#include "wombat/emoji/emoji_text_conversion.h"
#include "wombat/screens_core/notification_preview.h"

namespace wombat {

namespace {

constexpr std::string_view placeholder = "...";

}  // namespace

std::string messagePreviewText(const Message& message, std::string_view operatorFeedbackText) {
  std::string text = message.type == "vote" ? std::string(operatorFeedbackText) : message.body;
  if (text.empty()) return std::string(placeholder);
  if (message.type == "article") {
    std::optional<std::string> name;
    if (message.bodyJson && message.bodyJson->isObject()) name = message.bodyJson->getString("name");
    text = name.value_or(std::string(placeholder));
  }
  std::string result = removingMarkupTags(emojiUnescapedString(text));
  if (result.empty()) return std::string(placeholder);
  return result;
}

}  // namespace wombat
