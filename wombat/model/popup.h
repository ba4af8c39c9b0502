#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "wombat/platform/json/decoded.h"
#include "wombat/platform/json/json_value.h"

namespace wombat {

/// A pop-up campaign item as the server pushes it over the real-time channel.
struct Popup {
  std::string id;
  /// The pop-up's body as JSON text; kept as text, never parsed here.
  std::string json;
  /// Filled by nothing in the library; empty after decoding.
  std::vector<std::string> images;

  /// Reads the required strings "id" and "body_json"; other members are ignored.
  static Decoded<Popup> decode(const JsonValue& value);

  friend bool operator==(const Popup&, const Popup&) = default;
};

/// One pop-up while it is shown, with the content height its page reported. Holders share one
/// instance per pop-up, so a height written into it is seen by all of them.
class PopupEntity {
 public:
  PopupEntity(std::string id, std::string bodyJson, double height)
      : id_(std::move(id)), bodyJson_(std::move(bodyJson)), height(height) {}

  const std::string& id() const { return id_; }
  const std::string& bodyJson() const { return bodyJson_; }

 private:
  std::string id_;
  std::string bodyJson_;

 public:
  /// The content height in points; 0 until the page reports one.
  double height = 0;
};

}  // namespace wombat
