#pragma once

#include "wombat/platform/json/json_value.h"

namespace wombat {

/// The base of the records a `JsonValue` can hold in its `model` alternative (`Message`, `Person`).
/// A record held as a `Model` encodes in its own subclass's form; the bare base is an empty object.
class Model {
 public:
  Model() = default;
  Model(const Model&) = default;
  Model& operator=(const Model&) = default;
  virtual ~Model() = default;

  /// The record's JSON form.
  virtual JsonValue encode() const { return JsonValue::object(JsonObject{}); }
};

}  // namespace wombat
