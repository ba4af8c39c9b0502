/*
 * Turns the JSON text of the connect and authentication replies into User and Auth values. The
 * text overloads parse and hand the result to the JsonValue overloads, which go down one object at
 * a time with a reader for each level. A level is entered only once the one above has read without
 * error, and errors from inside "data" get the enclosing keys put in front of their path.
 */
#include "wombat/model/user.h"

#include "wombat/model/coding_keys.h"
#include "wombat/platform/json/json_coding.h"

namespace wombat {

Decoded<User> User::decode(const JsonValue& body) {
  ObjectReader root(body);
  JsonValue data;
  root.required(rawValue(RootKeys::data), data);
  if (!root.ok()) return root.error();

  ObjectReader dataReader(data);
  std::optional<std::string> token;
  JsonValue user;
  // A token that is no string leaves `token` absent and the reader still ok, so just "user" can
  // stop the decode here.
  dataReader.lenient(rawValue(DataCodingKeys::token), token).required(rawValue(DataCodingKeys::user), user);
  if (!dataReader.ok()) return DecodeError(dataReader.error()).prefixed(rawValue(RootKeys::data));

  ObjectReader userReader(user);
  std::string id;
  bool hasConversations = false;
  bool isBanned = false;
  std::vector<std::string> conversationsUnread;
  userReader.required(rawValue(UserCodingKeys::id), id)
      .required(rawValue(UserCodingKeys::hasConversations), hasConversations)
      .required(rawValue(UserCodingKeys::isBanned), isBanned)
      .required(rawValue(UserCodingKeys::conversationsUnread), conversationsUnread);
  if (!userReader.ok()) {
    DecodeError error = userReader.error();
    // Prefixes go on from the inside out: a bad "id" becomes "user.id", then "data.user.id".
    error.prefixed(rawValue(DataCodingKeys::user)).prefixed(rawValue(RootKeys::data));
    return error;
  }
  // isBanned goes before hasConversations, the reverse of the reading order above; both are bool,
  // so a swap would still compile.
  return User(std::move(id), std::move(token), isBanned, hasConversations, std::move(conversationsUnread));
}

Decoded<User> User::decode(std::string_view body) {
  auto parsed = JsonValue::parse(body);
  if (!parsed) return parsed.error();
  return decode(*parsed);
}

Decoded<Auth> Auth::decode(const JsonValue& body) {
  ObjectReader root(body);
  JsonValue data;
  root.required(rawValue(RootKeys::data), data);
  if (!root.ok()) return root.error();

  ObjectReader dataReader(data);
  std::string result;
  dataReader.required(rawValue(DataCodingKeys::result), result);
  // Other result words skip these checks: with "user_exists", a numeric "auth_token" is not even
  // looked at.
  if (dataReader.ok() && result == "user_changing") {
    std::string token;
    JsonValue user;
    dataReader.required(rawValue(DataCodingKeys::token), token).required(rawValue(DataCodingKeys::user), user);
    if (dataReader.ok()) {
      ObjectReader userReader(user);
      std::string id;
      userReader.required(CodingKeys::id, id);
      // Handing the inner failure to dataReader lets the one check below return it together with
      // that level's own failures.
      if (!userReader.ok()) dataReader.fail(userReader.error(), rawValue(DataCodingKeys::user));
    }
  }
  if (!dataReader.ok()) return DecodeError(dataReader.error()).prefixed(rawValue(RootKeys::data));
  Auth auth;
  auth.result = std::move(result);
  return auth;
}

Decoded<Auth> Auth::decode(std::string_view body) {
  auto parsed = JsonValue::parse(body);
  if (!parsed) return parsed.error();
  return decode(*parsed);
}

}  // namespace wombat
