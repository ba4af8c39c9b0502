#pragma once

#include <memory>

#include "wombat/button/hoverix.h"
#include "wombat/button/hoverix_types.h"
#include "wombat/platform/rx/disposable.h"
#include "wombat/platform/ui/scroll_view.h"
#include "wombat/webscreens/dialogs/dialog_opening.h"

namespace wombat {

/// The round pencil button floating over the dialog list: a press starts a new conversation and
/// returns to the message list beneath. It hides while the user scrolls down through the list and
/// comes back at the first upward movement. Make it with std::make_shared: the button and the
/// list's scroll view hold it weakly as their delegate.
class NewDialogButtonPresenter : public HoverixDelegate,
                                 public ui::ScrollViewDelegate,
                                 public std::enable_shared_from_this<NewDialogButtonPresenter> {
 public:
  /// How far the list must move down from where the downward scroll began before the button hides.
  static constexpr double kHideDistance = 100;

  /// Opens new conversations through `openDialog` (the chat runtime's); nothing without one.
  explicit NewDialogButtonPresenter(DialogOpening openDialog);

  /// Puts the button, in `color` (the messenger colour), into `view` and becomes the delegate of
  /// `scrollView` when given. Only the first call has an effect.
  virtual void attach(ui::View& view, const std::shared_ptr<ui::ScrollView>& scrollView, ui::Color color);
  /// Opens a new conversation; once it is ready, pops the list off its navigation stack.
  virtual void openNewDialog();

  // HoverixDelegate
  void emptyHoverixSelected(Hoverix&) override { openNewDialog(); }
  void hoverixWillClose(Hoverix&) override { openNewDialog(); }

  // ScrollViewDelegate
  void scrollViewDidScroll(ui::ScrollView& scrollView) override;

  const std::shared_ptr<Hoverix>& button() const { return button_; }

 private:
  DialogOpening openDialog_;
  std::shared_ptr<Hoverix> button_;
  rx::DisposeBag disposeBag_;
  /// The vertical content offset at the previous scroll event.
  double lastContentOffset_ = 0;
  /// Where the current downward scroll was first seen; 0 while there is none.
  double scrollOffset_ = 0;
};

}  // namespace wombat
