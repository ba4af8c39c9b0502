/*
 * Turns a chat message into the title, body and ids of a local notification. The title comes from
 * decoding the loosely typed sender, the body from the text and the first attachment, with tags
 * stripped last. Missing or malformed parts lead to fallbacks, not errors.
 */
#include "wombat/screens_core/notification_preview.h"

#include "wombat/model/person.h"

namespace wombat {
namespace {

constexpr const char* kUnknownAdminName = "Unknown admin name";
constexpr const char* kImageSymbol = "\xF0\x9F\x96\xBC\xEF\xB8\x8F";  // framed picture + emoji presentation
constexpr const char* kAttachmentSymbol = "\xF0\x9F\x93\x8E";         // paper clip

// A sender that cannot be decoded gives an empty title; one that decodes but has no name gives the
// placeholder name.
std::string senderName(const JsonValue& from) {
  if (!from.isObject()) return "";
  // The sender travels as a loose object; it is read through a JSON round trip as an admin.
  auto text = from.asStringValue();
  if (!text) return "";
  auto parsed = JsonValue::parse(*text);
  if (!parsed) return "";
  auto admin = Admin::decode(parsed.value());
  if (!admin || !admin.value()) return "";
  return admin.value()->name.value_or(kUnknownAdminName);
}

// Only the first attachment counts, and it needs a MIME type with a slash and a filename;
// otherwise the body is returned unchanged. For "image/png" and "cat.png", an empty body becomes
// the picture symbol and "cat.png", while the body "Hi" becomes the symbol and "Hi".
std::string bodyWithAttachment(const Message& message) {
  if (!message.attachments) return message.body;
  const JsonArray* items = message.attachments->ifArray();
  if (!items || items->empty()) return message.body;
  const JsonValue& first = (*items)[0];
  const JsonObject* members = first.ifObject();
  if (!members || members->empty()) return message.body;
  auto memberText = [&](std::string_view key) -> std::optional<std::string> {
    const std::optional<JsonValue>* member = members->find(key);
    // The first test covers an absent key, the second a key that is present without a value.
    if (!member || !*member) return std::nullopt;
    return (*member)->asStringValue();
  };
  auto mimeType = memberText("mime_type");
  if (!mimeType) return message.body;
  const auto slash = mimeType->find('/');
  if (slash == std::string::npos) return message.body;
  auto filename = memberText("filename");
  if (!filename) return message.body;
  const char* symbol = mimeType->substr(0, slash) == "image" ? kImageSymbol : kAttachmentSymbol;
  return std::string(symbol) + " " + (message.body.empty() ? *filename : message.body);
}

}  // namespace

std::string removingMarkupTags(std::string_view text) {
  // The same matches as "<[^>]+>": a "<", at least one character other than ">", then ">".
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '<') {
      const auto close = text.find('>', i + 1);
      // An empty pair or an unclosed "<" is kept as text: "<b>x</b> <> 1<2" becomes "x <> 1<2".
      if (close != std::string_view::npos && close > i + 1) {
        i = close + 1;
        continue;
      }
    }
    out.push_back(text[i]);
    ++i;
  }
  return out;
}

NotificationPreview notificationPreview(const Message& message) {
  NotificationPreview preview;
  preview.title = senderName(message.from);
  // Stripping runs after the attachment line is built, so tags in a filename are removed too.
  preview.body = removingMarkupTags(bodyWithAttachment(message));
  preview.conversationId = message.conversation.value_or("0");
  preview.messageId = message.id;
  return preview;
}

}  // namespace wombat
