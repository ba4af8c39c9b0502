#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace wombat {

/// The one shared set of JSON member keys of the server records; each case's raw value is its key.
enum class CodingKeys : std::uint8_t {
  id,
  created,
  replied,
  message,
  type,
  replyType,
  partLast,
  partsCount,
  lastAdmin,
  lastUpdate,
  unreadPartsCount,
  bodyJson,
  userUnreadCount,
  status,
  error,
  errorMessage,
  nextAfter,
  randomId,
  body,
  time,
  direction,
  read,
  sentVia,
  from,
  conversation,
  metaData,
  name,
  avatar,
  after,
  paginateIncluding,
  paginatePosition,
  paginateDirection,
  nextBeforePosition,
  channel,
  attachments,
  actions,
  filename,
  mimeType,
  url,
  size,
  comment,
  vote,
  loading,
  authToken,
  result,
  user,
  icon,
  description,
  shortDescription,
  content,
  quote,
  articlesCounter,
  categoryId,
  expirationTime,
  djangoUserIntegrations,
  appActiveIntegrations,
  djangoUser,
  color,
  duration,
  createdAt,
  updatedAt,
  slug,
  active,
  location,
  settings,
  jsonSettings,
  userSignature,
  meeting,
  uuid,
  topic,
  joinUrl,
  startUrl,
  password,
  nextBranchId,
  edited,
  removed
};

/// The number of cases of `CodingKeys`.
inline constexpr std::size_t kCodingKeysCount = 76;

/// The JSON key of `key` (its raw value, which is also its string value).
std::string_view rawValue(CodingKeys key);
inline std::string_view stringValue(CodingKeys key) { return rawValue(key); }
/// Keys have no integer form.
inline std::optional<int> intValue(CodingKeys) { return std::nullopt; }

/// The case whose raw value equals `text` exactly (case-sensitive); none for any other text.
std::optional<CodingKeys> codingKeysFromRawValue(std::string_view text);
inline std::optional<CodingKeys> codingKeysFromStringValue(std::string_view text) {
  return codingKeysFromRawValue(text);
}
/// No key is built from an integer.
inline std::optional<CodingKeys> codingKeysFromIntValue(int) { return std::nullopt; }

}  // namespace wombat
