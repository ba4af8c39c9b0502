#pragma once

#include <string_view>

#include "wombat/model/meta.h"
#include "wombat/platform/json/json_coding.h"

namespace wombat {

/// The envelope of every HTTP answer: the required status part "meta" and payload "data".
template <class T>
struct WBResponse {
  /// The envelope's keys, in declaration order.
  enum class RootKeys { data, meta };
  static std::string_view rawValue(RootKeys key) { return key == RootKeys::data ? "data" : "meta"; }

  Meta meta;
  T data{};

  /// Reads "meta", then "data"; either missing or unreadable fails. A null "data" reads only where
  /// `T` takes null (`JsonValue` as `empty`, std::optional as absent). Other members are ignored.
  static Decoded<WBResponse> decode(const JsonNode& value) {
    WBResponse response;
    ObjectReader reader(value);
    reader.required(rawValue(RootKeys::meta), response.meta).required(rawValue(RootKeys::data), response.data);
    return reader.finish(std::move(response));
  }

  /// Parses a whole answer body and reads it.
  static Decoded<WBResponse> decode(std::string_view body) { return decodeJsonText<WBResponse>(body); }
};

}  // namespace wombat
