/*
 * Supplies sample replies as constant texts, plus a helper that derives variants from them. A test
 * can decode a sample as it stands, or have one top-level member replaced or removed and decode
 * the resulting value. The samples themselves are never changed, so tests can share them freely.
 */
#pragma once

// JSON shaped like the messaging service's replies, for the record tests.

#include <optional>
#include <string>
#include <string_view>

#include "wombat/platform/json/json_value.h"

namespace wombat::fixtures {

// The message's own id is a number while the ids of its sender and conversation are strings.
// Several optional members are present as explicit nulls, and the two actions differ in having a
// next branch or a null one. The sender's name is not ASCII.
inline constexpr std::string_view kAdminMessage = R"({
  "id": 4711, "random_id": 0, "body": "<p>Hello! How can we help?</p>", "type": "reply_admin",
  "created": 1700000000, "direction": "a2u", "read": false, "sent_via": "web", "reply_type": "text",
  "from": {"id": "17", "type": "admin", "name": "Анна", "avatar": "https://cdn.example.com/a/17.png"},
  "conversation": "9001", "body_json": null, "meta_data": {"browser": "Safari", "page": "/pricing"},
  "attachments": [{"id": 981, "created": 1700000001, "type": "file", "filename": "invoice.pdf",
                   "mime_type": "application/pdf", "url": "https://files.example.com/f/981", "size": 20480}],
  "expiration_time": null,
  "actions": [{"id": "a1", "body": "Yes", "type": "button", "next_branch_id": "b2"},
              {"id": "a2", "body": "No", "type": "button", "next_branch_id": null}],
  "edited": null, "removed": null
})";

// The nested last message leaves out members such as attachments and actions altogether, where the
// admin message above spells out its empty ones as null. Its id is a string here, and the admin's
// avatar is a bare file name instead of a URL.
inline constexpr std::string_view kDialog = R"({
  "id": "9001", "created": 1699990000, "replied": true, "message": null, "type": "chat",
  "reply_type": "text",
  "part_last": {"id": "4712", "random_id": 1700000100, "body": "Thanks!", "type": "reply_user",
                "created": 1700000100, "direction": "u2a", "read": true, "sent_via": "sdk_ios",
                "reply_type": "text", "from": {"id": "u-5", "type": "user", "name": null, "avatar": null},
                "conversation": "9001"},
  "parts_count": 12,
  "last_admin": {"id": "17", "type": "admin", "name": "Анна", "avatar": "17.png"},
  "last_update": 1700000100, "unread_parts_count": 0, "body_json": {"source": "widget"},
  "user_unread_count": 2, "expiration_time": 1700086400
})";

// The whole envelope, with the payload under data beside meta. Icons that are switched on come
// with a text member; those switched off have none.
inline constexpr std::string_view kConnectReply = R"({
  "meta": {"status": 200},
  "data": {
    "app": {
      "id": "app-42", "name": "Wombat Shop",
      "settings": {
        "messenger_collapsed_color": "#1e88e5", "messenger_avatar": "https://cdn.example.com/app.png",
        "messenger_welcome_message": "Hi there!", "messenger_show_powered_by": true,
        "messenger_icon_vk_show": true, "messenger_icon_vk_text": "wombatshop",
        "messenger_icon_viber_show": false, "messenger_icon_facebook_show": false,
        "messenger_icon_telegram_show": true, "messenger_icon_telegram_text": "wombat_bot",
        "messenger_position": "right"
      }
    },
    "user": {"id": "u-5", "auth_token": "tok"}
  }
})";

/// The replacement that makes `withMember` remove the member.
inline constexpr std::optional<std::string_view> kRemove = std::nullopt;

/// `base` (a JSON object text) with member `key` replaced by the JSON text `replacement`, or
/// removed when `replacement` is absent.
inline JsonValue withMember(std::string_view base, std::string_view key, std::optional<std::string_view> replacement) {
  // The parse result is dereferenced without a check, so the base must be valid JSON, and an
  // object for the member changes below.
  JsonValue value = *JsonValue::parse(base);
  JsonObject* members = value.mutableObject();
  // Removing differs from setting null: an absent replacement takes the member out, while the text
  // "null" keeps it with a null value.
  if (!replacement) {
    members->remove(key);
  } else {
    // The replacement is parsed as JSON, so a string value needs its own quotes inside the text:
    // "5" sets a number, "\"5\"" a string.
    members->set(std::string(key), *JsonValue::parse(*replacement));
  }
  return value;
}

}  // namespace wombat::fixtures
