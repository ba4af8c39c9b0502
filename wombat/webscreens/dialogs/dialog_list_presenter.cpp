/*
 * Ties the dialog list screen to the user's dialogs. The same cell of dialogs feeds two followers:
 * the binding made here, which switches the empty-state panel, and the page presenter, which fills
 * the page. Attaching remembers the list first, because the binding looks it up again on each
 * change.
 */
#include "wombat/webscreens/dialogs/dialog_list_presenter.h"

#include "wombat/screens_core/localized_texts.h"

namespace wombat {

DialogListPresenter::DialogListPresenter(rx::ReadOnlyCell<ListedDialogs> dialogs,
                                         std::shared_ptr<MessengerRepository> messenger, DialogOpening openDialog)
    : dialogs_(dialogs),
      webViewPresenter_(std::make_shared<DialogListWebViewPresenter>(dialogs, std::move(messenger), openDialog)),
      newDialogButtonPresenter_(std::make_shared<NewDialogButtonPresenter>(openDialog)) {}

void DialogListPresenter::attach(std::shared_ptr<DialogList> list) {
  // A null list leaves the presenter unattached, so a later call can still bind.
  if (object() || !list) return;
  setObject(list);
  auto page = list->dialogListWebView();
  newDialogButtonPresenter_->attach(*list->view(), page ? page->scrollView() : nullptr, list->messengerColor());
  bind();
  // The page gets its list once it has loaded, and again after every reload.
  if (page) webViewPresenter_->attach(page);
}

void DialogListPresenter::bind() {
  dataDisposeBag_ = rx::DisposeBag();
  // Weak, since the bag that holds this subscription belongs to the presenter itself.
  std::weak_ptr<DialogListPresenter> weak = weak_from_this();
  dialogs_.asObservable()
      .subscribe([weak](const ListedDialogs& dialogs) {
        auto self = weak.lock();
        auto list = self ? self->object() : nullptr;
        if (!list) return;
        list->show(dialogs.empty()
                       ? NavigationViewState::zeroData(localizedDialogsEmptyText(), localizedDialogsEmptyDetailsText())
                       : NavigationViewState::hide());
      })
      .disposed(dataDisposeBag_);
}

}  // namespace wombat
