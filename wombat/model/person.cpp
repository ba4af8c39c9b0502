/*
 * Builds people and admins from JSON and writes them back. Each static decoder makes an empty
 * object of its own type, lets the shared member reader fill it in place, and returns either that
 * object or the error. Admins inherit the encoding unchanged.
 */
#include "wombat/model/person.h"

#include "wombat/model/coding_keys.h"
#include "wombat/platform/json/json_coding.h"

namespace wombat {

Person::Person(std::optional<std::string> id, std::string type, std::optional<std::string> name,
               std::optional<std::string> avatar)
    : id(std::move(id)), type(std::move(type)), name(std::move(name)), avatar(std::move(avatar)) {}

// The error is assigned only when the result is false; the object may then be partly filled, and
// both decoders drop it.
bool Person::readMembers(const JsonNode& value, DecodeError& error) {
  ObjectReader r(value);
  r.lenient(CodingKeys::id, id)
      .required(CodingKeys::type, type)
      .lenient(CodingKeys::name, name)
      .lenient(CodingKeys::avatar, avatar);
  if (!r.ok()) error = r.error();
  return r.ok();
}

Decoded<std::shared_ptr<Person>> Person::decode(const JsonNode& value) {
  auto person = std::make_shared<Person>();
  DecodeError error;
  if (!person->readMembers(value, error)) return error;
  return person;
}

JsonValue Person::encode() const {
  return ObjectBuilder(4)
      .add(CodingKeys::id, id)
      .add(CodingKeys::type, type)
      .add(CodingKeys::name, name)
      .add(CodingKeys::avatar, avatar)
      .build();
}

Decoded<std::shared_ptr<Admin>> Admin::decode(const JsonNode& value) {
  auto admin = std::make_shared<Admin>();
  DecodeError error;
  if (!admin->readMembers(value, error)) return error;
  return admin;
}

}  // namespace wombat
