#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "wombat/platform/json/decoded.h"
#include "wombat/platform/json/json_value.h"
#include "wombat/platform/text/enum_names.h"

namespace wombat {

/// The application user as the messaging service knows it, read from the whole body of the
/// connect and authentication replies.
struct User {
  /// Keys of the body's root.
  enum class RootKeys { data };
  /// Keys of the body's "data" object ("app" is never read here).
  enum class DataCodingKeys { user, token, app };
  /// Keys of the "data"."user" object.
  enum class UserCodingKeys { id, isBanned, hasConversations, conversationsUnread };

  static constexpr std::array<std::string_view, 1> kRootKeys = {"data"};
  static constexpr std::array<std::string_view, 3> kDataCodingKeys = {"user", "auth_token", "app"};
  static constexpr std::array<std::string_view, 4> kUserCodingKeys = {"id", "is_banned", "has_conversations",
                                                                      "conversations_unread"};
  friend std::string_view rawValue(RootKeys key) { return text::enumName(kRootKeys, key); }
  friend std::string_view rawValue(DataCodingKeys key) { return text::enumName(kDataCodingKeys, key); }
  friend std::string_view rawValue(UserCodingKeys key) { return text::enumName(kUserCodingKeys, key); }

  User() = default;
  User(std::string id, std::optional<std::string> token, bool isBanned, bool hasConversations,
       std::vector<std::string> conversationsUnread)
      : id(std::move(id)),
        token(std::move(token)),
        isBanned(isBanned),
        hasConversations(hasConversations),
        conversationsUnread(std::move(conversationsUnread)) {}

  /// Reads the reply body: "data" and "data"."user" are required objects with a string "id",
  /// booleans "has_conversations" and "is_banned" and an array of strings "conversations_unread";
  /// "data"."auth_token" is read when it is a string and leaves the token absent otherwise.
  static Decoded<User> decode(const JsonValue& body);
  /// Parses a reply body and reads it.
  static Decoded<User> decode(std::string_view body);

  std::string id;
  /// The session token; absent when the reply carried none.
  std::optional<std::string> token;
  bool isBanned = false;
  bool hasConversations = false;
  std::vector<std::string> conversationsUnread;

  friend bool operator==(const User&, const User&) = default;
};

/// The outcome of the authentication request: the server's result word and a user the holder
/// may attach.
struct Auth {
  enum class RootKeys { data };
  enum class DataCodingKeys { user, token, result };

  static constexpr std::array<std::string_view, 1> kRootKeys = {"data"};
  static constexpr std::array<std::string_view, 3> kDataCodingKeys = {"user", "auth_token", "result"};
  friend std::string_view rawValue(RootKeys key) { return text::enumName(kRootKeys, key); }
  friend std::string_view rawValue(DataCodingKeys key) { return text::enumName(kDataCodingKeys, key); }

  /// Reads "data"."result"; when it is "user_changing", "data"."auth_token" and "data"."user"."id"
  /// must be strings as well (they are checked, not kept: `user` stays absent).
  static Decoded<Auth> decode(const JsonValue& body);
  static Decoded<Auth> decode(std::string_view body);

  std::optional<User> user;
  std::string result;

  friend bool operator==(const Auth&, const Auth&) = default;
};

}  // namespace wombat
