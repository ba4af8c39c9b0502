#include "wombat/button/message_bubble_presenter.h"

#include "wombat/button/message_preview.h"
#include "wombat/button/newest_unread_dialog.h"
#include "wombat/platform/rx/combine.h"
#include "wombat/screens_core/localized_texts.h"

namespace wombat {

MessageBubblePresenter::MessageBubblePresenter(DialogSource source) : source_(std::move(source)) {}

void MessageBubblePresenter::attach(std::shared_ptr<MessageBubble> bubble) {
  setObject(bubble);
  std::weak_ptr<MessageBubblePresenter> weak = weak_from_this();
  if (source_) {
    disposeBag_.insert(source_().subscribe([weak](const std::optional<Dialog>& chosen) {
      if (auto self = weak.lock()) self->dialogChosen(chosen);
    }));
  }
  if (!bubble) return;
  disposeBag_.insert(bubble->controlEvent(ui::ControlEvents::touchUpInside)
                         .withLatestFrom(dialog.asObservable())
                         .subscribe([weak](const std::optional<Dialog>& tapped) {
                           if (auto self = weak.lock()) self->openDialogAction.onNext(tapped);
                         }));
}

void MessageBubblePresenter::dialogChosen(const std::optional<Dialog>& chosen) {
  dialog.onNext(chosen);
  if (chosen) {
    show(*chosen);
    isBubbleHidden.onNext(false);
    return;
  }
  if (auto bubble = object()) bubble->setHidden(true);
  isBubbleHidden.onNext(true);
}

void MessageBubblePresenter::show(const Dialog& shown) {
  auto bubble = object();
  if (!bubble) return;
  // A dialog without a last message previews as an empty one.
  const Message empty;
  const Message& last = shown.partLast ? *shown.partLast : empty;
  bubble->setMessage(messagePreviewText(last, localizedOperatorFeedbackText()));
  if (shown.lastAdmin) bubble->updateAvatar(*shown.lastAdmin);
  bubble->setHidden(false);
  bubble->layoutSubviews();
}

}  // namespace wombat
