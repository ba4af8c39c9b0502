#pragma once

#include <string>

namespace wombat {

/// The receiver to which a socket hands the text of every frame it forwards.
class RtsServiceProtocol {
 public:
  virtual ~RtsServiceProtocol() = default;
  /// Handles one frame's text completely before returning.
  virtual void handleSocketText(const std::string& text) = 0;
};

}  // namespace wombat
