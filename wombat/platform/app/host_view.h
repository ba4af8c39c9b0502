#pragma once

namespace wombat {

/// A view of the host application that the library's floating chat button can be added to.
/// Self-contained, so the public header set can name it. Every view of the library's view layer is
/// one; a bare `HostView` (a host without the view layer) gets a button that is never drawn.
class HostView {
 public:
  virtual ~HostView() = default;
};

}  // namespace wombat
