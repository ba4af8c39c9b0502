#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "wombat/platform/rx/disposable.h"
#include "wombat/platform/ui/view.h"

namespace wombat {

/// The name of the notification a keyboard observing view posts, with its superview's frame under
/// the keyboard's end-frame key.
inline constexpr std::string_view GTKeyboardFrameDidChangeNotification = "GTKeyboardFrameDidChangeNotification";

/// A view without content that follows the view it is placed in (in practice the keyboard's
/// accessory host): on every move of that superview it posts the superview's frame as the
/// keyboard's end frame on the view layer's default notification centre. A growing text input bar
/// keeps its height constraints in step with its own height through `updateHeight`.
class GTKeyboardObservingView : public ui::View {
 public:
  explicit GTKeyboardObservingView(const ui::Rect& frame = {});
  ~GTKeyboardObservingView() override;

  /// Gives every height constraint of this view on itself the constant max(44, height); the frame
  /// is left alone.
  virtual void updateHeight(double height);

  ui::Size intrinsicContentSize() const override { return {ui::noIntrinsicMetric, defaultHeight_}; }
  void willMoveToSuperview(ui::View* newSuperview) override;

 private:
  void stopObserving();
  void superviewMoved();

  std::weak_ptr<ui::View> observedView_;
  rx::Disposable centerObservation_;
  rx::Disposable frameObservation_;
  std::optional<ui::Point> lastCenter_;
  double defaultHeight_ = 44;
};

}  // namespace wombat
