#pragma once

#include <memory>
#include <vector>

#include "wombat/model/dialog.h"
#include "wombat/navigation/presenter.h"
#include "wombat/platform/flow/stepper.h"
#include "wombat/platform/rx/cell.h"
#include "wombat/platform/rx/disposable.h"
#include "wombat/webscreens/dialogs/dialog_list.h"
#include "wombat/webscreens/dialogs/dialog_list_web_view_presenter.h"
#include "wombat/webscreens/dialogs/new_dialog_button_presenter.h"

namespace wombat {

/// The dialog list screen's presenter and one of the chat flow's steppers (it emits no step of its
/// own). Attached the first time the list is pushed, it puts the new-conversation button over the
/// list, hands the page to its page presenter and keeps the empty-state panel in step with the
/// user's dialogs. Make it with std::make_shared.
class DialogListPresenter : public WeakObjectPresenter<DialogList>,
                            public flow::RelayStepper,
                            public std::enable_shared_from_this<DialogListPresenter> {
 public:
  /// Follows `dialogs` (the dialog repository's list), gives the page `messenger`'s settings and
  /// opens conversations through `openDialog`.
  DialogListPresenter(rx::ReadOnlyCell<ListedDialogs> dialogs, std::shared_ptr<MessengerRepository> messenger,
                      DialogOpening openDialog);

  /// Binds to `list`; only the first call has an effect however often the list is pushed.
  void attach(std::shared_ptr<DialogList> list) override;
  /// Binds the empty-state panel to the dialogs; ends the bindings made before.
  virtual void bind();

  const std::shared_ptr<DialogListWebViewPresenter>& webViewPresenter() const { return webViewPresenter_; }
  const std::shared_ptr<NewDialogButtonPresenter>& newDialogButtonPresenter() const {
    return newDialogButtonPresenter_;
  }

 private:
  rx::ReadOnlyCell<ListedDialogs> dialogs_;
  rx::DisposeBag dataDisposeBag_;
  std::shared_ptr<DialogListWebViewPresenter> webViewPresenter_;
  std::shared_ptr<NewDialogButtonPresenter> newDialogButtonPresenter_;
};

}  // namespace wombat
