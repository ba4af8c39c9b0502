/*
 * Reads, changes and compares a tagged value whose objects and arrays sit behind shared pointers.
 * Reads look at the variant by index and give nothing for another alternative, while changes go
 * through the mutable accessors, which first detach storage that a copy still shares. Object
 * members live in one vector searched linearly, and `set` keeps each key unique, which equality
 * between objects relies on.
 */
#include "wombat/platform/json/json_value.h"

#include <cmath>

#include "wombat/platform/json/json_writer.h"
#include "wombat/platform/json/model.h"
#include "wombat/platform/text/number_text.h"

namespace wombat {

// A null record becomes `empty`, so a null pointer passed here never yields a value of the model
// kind.
JsonValue JsonValue::model(std::shared_ptr<Model> record) {
  if (!record) return JsonValue();
  return JsonValue(std::in_place_index<7>, std::move(record));
}

std::optional<std::int64_t> JsonValue::ifInteger() const {
  if (auto p = std::get_if<1>(&v_)) return *p;
  if (auto p = std::get_if<2>(&v_)) return p->value;
  return std::nullopt;
}

std::optional<double> JsonValue::ifNumber() const {
  if (auto p = std::get_if<3>(&v_)) return *p;
  // Integers beyond 2^53 may be rounded here: 9007199254740993 comes out as 9007199254740992.0.
  if (auto i = ifInteger()) return static_cast<double>(*i);
  return std::nullopt;
}

std::optional<double> JsonValue::ifDouble() const {
  if (auto p = std::get_if<3>(&v_)) return *p;
  return std::nullopt;
}

std::optional<bool> JsonValue::ifBool() const {
  if (auto p = std::get_if<4>(&v_)) return *p;
  return std::nullopt;
}

// A use count above one means another value shares the object, so it is cloned before the caller
// can write to it. The clone is shallow: nested objects and arrays stay shared until they are
// changed themselves. A null pointer, as a moved-from value has, is replaced by a new object.
JsonObject* JsonValue::mutableObject() {
  auto p = std::get_if<5>(&v_);
  if (!p) return nullptr;
  if (!*p) {
    *p = std::make_shared<JsonObject>();
  } else if (p->use_count() > 1) {
    *p = std::make_shared<JsonObject>(**p);
  }
  return p->get();
}

JsonArray* JsonValue::mutableArray() {
  auto p = std::get_if<6>(&v_);
  if (!p) return nullptr;
  if (!*p) {
    *p = std::make_shared<JsonArray>();
  } else if (p->use_count() > 1) {
    *p = std::make_shared<JsonArray>(**p);
  }
  return p->get();
}

std::optional<JsonValue> JsonValue::getItemFromArray(std::int64_t index) const {
  const JsonArray* elements = ifArray();
  if (!elements || index < 0 || static_cast<std::uint64_t>(index) >= elements->size()) return std::nullopt;
  return (*elements)[static_cast<std::size_t>(index)];
}

std::optional<std::string> JsonValue::getString(std::string_view key) const {
  const JsonObject* members = ifObject();
  if (!members) return std::nullopt;
  const std::optional<JsonValue>* member = members->find(key);
  // Covers both a missing key and a member without a value; JSON null is an `empty` value instead
  // and yields an empty string.
  if (!member || !*member) return std::nullopt;
  return (*member)->asStringValue();
}

std::optional<std::string> JsonValue::asStringValue() const {
  switch (kind()) {
    case Kind::string:
      return *ifString();
    case Kind::int_:
      return integerDescription(std::get<1>(v_));
    case Kind::double_:
      return doubleDescription(std::get<3>(v_));
    case Kind::bool_:
      return std::get<4>(v_) ? std::string("true") : std::string("false");
    case Kind::object:
      return encodeJson(*this);
    case Kind::empty:
      return std::string();
    case Kind::int64:
    case Kind::array:
    case Kind::model:
      return std::nullopt;
  }
  return std::nullopt;
}

std::optional<std::string> JsonValue::asString() const { return encodeJson(*this); }

void JsonValue::append(std::string key, std::optional<JsonValue> value) {
  if (JsonObject* members = mutableObject()) members->set(std::move(key), std::move(value));
}

bool operator==(const JsonValue& a, const JsonValue& b) {
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case JsonValue::Kind::string:
      return *a.ifString() == *b.ifString();
    case JsonValue::Kind::int_:
    case JsonValue::Kind::int64:
      return a.ifInteger() == b.ifInteger();
    case JsonValue::Kind::double_:
      return *a.ifDouble() == *b.ifDouble();
    case JsonValue::Kind::bool_:
      return a.ifBool() == b.ifBool();
    case JsonValue::Kind::object:
      // Equal pointers mean shared storage and skip the walk through the members. So two copies of
      // one object compare equal even with a NaN inside, although a NaN is unequal to itself as a
      // plain double.
      return a.ifObject() == b.ifObject() || *a.ifObject() == *b.ifObject();
    case JsonValue::Kind::array:
      return a.ifArray() == b.ifArray() || *a.ifArray() == *b.ifArray();
    case JsonValue::Kind::model:
      return *a.ifModel() == *b.ifModel();
    case JsonValue::Kind::empty:
      return true;
  }
  return false;
}

JsonObject::JsonObject(std::initializer_list<Member> members) {
  members_.reserve(members.size());
  for (const auto& member : members) set(member.first, member.second);
}

const std::optional<JsonValue>* JsonObject::find(std::string_view key) const {
  for (const auto& member : members_) {
    if (member.first == key) return &member.second;
  }
  return nullptr;
}

// A hit leaves the hint just past the member found. With members a, b, c and a hint of 0, asking
// for a, b, c in turn takes one comparison each and ends with a hint of 3, which the next call
// treats as 0. A miss compares all members once and leaves the hint alone.
const std::optional<JsonValue>* JsonObject::find(std::string_view key, std::size_t& hint) const {
  const std::size_t n = members_.size();
  if (n == 0) return nullptr;
  std::size_t i = hint < n ? hint : 0;
  for (std::size_t step = 0; step < n; ++step) {
    if (members_[i].first == key) {
      hint = i + 1;
      return &members_[i].second;
    }
    if (++i == n) i = 0;
  }
  return nullptr;
}

void JsonObject::set(std::string key, std::optional<JsonValue> value) {
  for (auto& member : members_) {
    if (member.first == key) {
      member.second = std::move(value);
      return;
    }
  }
  members_.emplace_back(std::move(key), std::move(value));
}

bool JsonObject::remove(std::string_view key) {
  for (auto it = members_.begin(); it != members_.end(); ++it) {
    if (it->first == key) {
      members_.erase(it);
      return true;
    }
  }
  return false;
}

// With equal sizes and unique keys, finding each member of `a` in `b` is enough, and order plays
// no part. A member that holds nothing differs from one that holds `empty`.
bool operator==(const JsonObject& a, const JsonObject& b) {
  if (a.size() != b.size()) return false;
  for (const auto& [key, value] : a) {
    const std::optional<JsonValue>* other = b.find(key);
    if (!other || *other != value) return false;
  }
  return true;
}

}  // namespace wombat
