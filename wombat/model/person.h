#pragma once

#include <memory>
#include <optional>
#include <string>

#include "wombat/platform/json/decoded.h"
#include "wombat/platform/json/json_node.h"
#include "wombat/platform/json/model.h"

namespace wombat {

/// The author of a message or the operator of a conversation.
class Person : public Model {
 public:
  Person() = default;
  Person(std::optional<std::string> id, std::string type, std::optional<std::string> name,
         std::optional<std::string> avatar);

  /// Requires "type" (string); "id", "name" and "avatar" are absent unless they are strings.
  static Decoded<std::shared_ptr<Person>> decode(const JsonNode& value);
  /// {"id","type","name","avatar"}, absent fields as null.
  JsonValue encode() const override;

  std::optional<std::string> id;
  std::string type;
  std::optional<std::string> name;
  /// A URL or a file name.
  std::optional<std::string> avatar;

 protected:
  bool readMembers(const JsonNode& value, DecodeError& error);
};

/// An operator; a `Person` with a type of its own.
class Admin : public Person {
 public:
  using Person::Person;

  /// The same reading as `Person::decode`, building an `Admin`.
  static Decoded<std::shared_ptr<Admin>> decode(const JsonNode& value);
};

}  // namespace wombat
