#pragma once

#include <cstdint>
#include <memory>

#include "wombat/platform/ui/geometry.h"

namespace wombat::ui {

class View;

/// How a presented controller covers the screen. Only the full-screen styles take the presenting
/// controller off the screen (it gets its disappearance callbacks); the others leave it visible
/// under the presented one. `automatic` behaves as `pageSheet`.
enum class ModalPresentationStyle {
  automatic,
  fullScreen,
  pageSheet,
  formSheet,
  currentContext,
  overFullScreen,
  overCurrentContext,
  popover,
};

/// Whether a presented controller's style takes its presenter off the screen.
inline bool coversPresenter(ModalPresentationStyle style) {
  return style == ModalPresentationStyle::fullScreen || style == ModalPresentationStyle::currentContext;
}

/// How a presented controller comes and goes when animated.
enum class ModalTransitionStyle { coverVertical, flipHorizontal, crossDissolve, partialCurl };

/// The directions a popover's arrow may point; bits that combine.
struct PopoverArrowDirection {
  std::uint32_t bits = 0;
  static constexpr std::uint32_t up = 1u << 0;
  static constexpr std::uint32_t down = 1u << 1;
  static constexpr std::uint32_t left = 1u << 2;
  static constexpr std::uint32_t right = 1u << 3;
  static constexpr std::uint32_t any = up | down | left | right;
  static constexpr std::uint32_t unknown = ~0u;
  friend bool operator==(const PopoverArrowDirection&, const PopoverArrowDirection&) = default;
};

/// Where a controller presented as a popover points: a source view (held weakly) and a rectangle in
/// that view's coordinates, and the arrow directions allowed.
class PopoverPresentationController {
 public:
  std::shared_ptr<View> sourceView() const { return sourceView_.lock(); }
  void setSourceView(const std::shared_ptr<View>& view) { sourceView_ = view; }
  Rect sourceRect() const { return sourceRect_; }
  void setSourceRect(const Rect& rect) { sourceRect_ = rect; }
  PopoverArrowDirection permittedArrowDirections() const { return arrows_; }
  void setPermittedArrowDirections(PopoverArrowDirection arrows) { arrows_ = arrows; }

 private:
  std::weak_ptr<View> sourceView_;
  Rect sourceRect_;
  PopoverArrowDirection arrows_{PopoverArrowDirection::any};
};

}  // namespace wombat::ui
