#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "wombat/button/message_bubble.h"
#include "wombat/model/dialog.h"
#include "wombat/navigation/presenter.h"
#include "wombat/platform/rx/disposable.h"
#include "wombat/platform/rx/observable.h"
#include "wombat/platform/rx/subjects.h"

namespace wombat {

/// Drives the chat button's bubble: shows the last message and operator of the newest unread
/// dialog, hides the bubble when there is none, and turns a tap on the bubble into the dialog to
/// open. Holds its bubble strongly. Make it with `std::make_shared`.
class MessageBubblePresenter : public StrongObjectPresenter<MessageBubble>,
                               public std::enable_shared_from_this<MessageBubblePresenter> {
 public:
  using DialogSource = std::function<rx::Observable<std::optional<Dialog>>()>;

  /// Follows `source` (the newest unread dialog of the button's chat); nothing without one.
  explicit MessageBubblePresenter(DialogSource source);

  void attach(std::shared_ptr<MessageBubble> bubble) override;
  /// Fills the bubble with `dialog`'s last message and operator, shows it and lays it out.
  virtual void show(const Dialog& dialog);

  /// The dialog shown at each tap on the bubble (none before any was chosen).
  rx::PublishSubject<std::optional<Dialog>> openDialogAction;
  /// Whether the bubble is hidden; starts true.
  rx::BehaviorSubject<bool> isBubbleHidden{true};
  /// The dialog chosen last.
  rx::BehaviorSubject<std::optional<Dialog>> dialog{std::nullopt};

 private:
  void dialogChosen(const std::optional<Dialog>& chosen);

  DialogSource source_;
  rx::DisposeBag disposeBag_;
};

}  // namespace wombat
