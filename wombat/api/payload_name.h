#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "wombat/platform/json/json_value.h"

namespace wombat {

/// The name a payload type is known by in decoding-failure texts: the bare type name, generic
/// arguments in angle brackets ("Array<Dialog>", "Optional<JsonValue>"). A record type makes
/// itself known with a static `kPayloadName` or by specialising this template.
template <class T>
struct PayloadName {
  static std::string get() requires requires { T::kPayloadName; }
  { return std::string(T::kPayloadName); }
};

template <>
struct PayloadName<JsonValue> {
  static std::string get() { return "JsonValue"; }
};

template <class T>
struct PayloadName<std::optional<T>> {
  static std::string get() { return "Optional<" + PayloadName<T>::get() + ">"; }
};

template <class T>
struct PayloadName<std::vector<T>> {
  static std::string get() { return "Array<" + PayloadName<T>::get() + ">"; }
};

template <class T>
struct PayloadName<std::shared_ptr<T>> {
  static std::string get() { return PayloadName<T>::get(); }
};

/// The name of the payload type's metatype, as the failure texts write it: "Dialog.Type".
template <class T>
std::string metatypeName() {
  return PayloadName<T>::get() + ".Type";
}

}  // namespace wombat
