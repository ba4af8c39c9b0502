/*
 * Maps the shared JSON keys to their text and back. One table, indexed by the enum's numeric
 * value, serves both directions: rawValue reads it directly, and the reverse lookup uses a hash
 * map built from it.
 */
#include "wombat/model/coding_keys.h"

#include <array>
#include <string>
#include <unordered_map>

namespace wombat {

namespace {

// The order must follow the enum exactly, since position is the only link: replyType has value 5
// and so reads the sixth entry, "reply_type". Too many entries fail to compile, but too few leave
// empty texts at the end.
constexpr std::array<std::string_view, kCodingKeysCount> kRawValues = {
    "id",
    "created",
    "replied",
    "message",
    "type",
    "reply_type",
    "part_last",
    "parts_count",
    "last_admin",
    "last_update",
    "unread_parts_count",
    "body_json",
    "user_unread_count",
    "status",
    "error",
    "error_message",
    "next_after",
    "random_id",
    "body",
    "time",
    "direction",
    "read",
    "sent_via",
    "from",
    "conversation",
    "meta_data",
    "name",
    "avatar",
    "after",
    "paginate_include",
    "paginate_position",
    "paginate_direction",
    "next_before_position",
    "channel",
    "attachments",
    "actions",
    "filename",
    "mime_type",
    "url",
    "size",
    "comment",
    "vote",
    "loading",
    "auth_token",
    "result",
    "user",
    "icon",
    "description",
    "short_description",
    "content",
    "quote",
    "articles_counter",
    "category_id",
    "expiration_time",
    "django_user_integrations",
    "app_active_integrations",
    "django_user",
    "color",
    "duration",
    "created_at",
    "updated_at",
    "slug",
    "active",
    "location",
    "settings",
    "json_settings",
    "user_signature",
    "meeting",
    "uuid",
    "topic",
    "join_url",
    "start_url",
    "password",
    "next_branch_id",
    "edited",
    "removed",
};

}  // namespace

std::string_view rawValue(CodingKeys key) {
  const auto index = static_cast<std::size_t>(key);
  // A number cast to CodingKeys can lie beyond the last case; it yields an empty view instead of a
  // read past the table.
  return index < kRawValues.size() ? kRawValues[index] : std::string_view();
}

std::optional<CodingKeys> codingKeysFromRawValue(std::string_view text) {
  // Built once, on the first call. The views used as map keys stay valid because they point at
  // string literals.
  static const std::unordered_map<std::string_view, CodingKeys> byText = [] {
    std::unordered_map<std::string_view, CodingKeys> map;
    for (std::size_t i = 0; i < kRawValues.size(); ++i) map.emplace(kRawValues[i], static_cast<CodingKeys>(i));
    return map;
  }();
  auto it = byText.find(text);
  if (it == byText.end()) return std::nullopt;
  return it->second;
}

}  // namespace wombat
