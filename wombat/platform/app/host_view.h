#pragma once

namespace wombat {

/// A view of the host application that the library's floating chat button can be added to.
/// Self-contained, so the public header set can name it.
class HostView {
 public:
  virtual ~HostView() = default;
};

}  // namespace wombat
