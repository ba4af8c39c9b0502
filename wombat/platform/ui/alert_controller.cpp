/*
 * Passes an alert to the host when its presentation begins and has it hidden when dismissal
 * begins; the user's choice comes back through chooseAction, which dismisses and then runs the
 * handler.
 */
#include "wombat/platform/ui/alert_controller.h"

#include "wombat/platform/runloop/main_thread.h"
#include "wombat/platform/ui/host_services.h"

namespace wombat::ui {

AlertController::AlertController(std::optional<std::string> title, std::optional<std::string> message, AlertStyle style)
    : title_(std::move(title)), message_(std::move(message)), style_(style) {
  setModalPresentationStyle(ModalPresentationStyle::overFullScreen);
}

std::shared_ptr<AlertController> AlertController::makeAttributed(std::optional<AttributedString> attributedTitle,
                                                                 std::optional<AttributedString> attributedMessage,
                                                                 AlertStyle style) {
  // The plain texts are set but empty, so alertTitle() and message() hold a value, not nullopt.
  auto alert = std::make_shared<AlertController>(std::string(), std::string(), style);
  alert->setAttributedTitle(std::move(attributedTitle));
  alert->setAttributedMessage(std::move(attributedMessage));
  return alert;
}

void AlertController::addAction(std::shared_ptr<AlertAction> action) {
  // Null actions are dropped, which lets chooseAction dereference each entry unchecked.
  if (action) actions_.push_back(std::move(action));
}

bool AlertController::chooseAction(std::size_t index) {
  WOMBAT_ASSERT_MAIN();
  if (index >= actions_.size() || !actions_[index]->isEnabled()) return false;
  // Own references to the action and the controller keep both alive if the dismissal or the
  // handler drops the others.
  auto action = actions_[index];
  auto keepAlive = sharedController();
  if (presentingViewController()) dismiss(false);
  action->invoke();
  return true;
}

void AlertController::presentationWillBegin() {
  HostServices::current().showAlert(std::static_pointer_cast<AlertController>(sharedController()));
}

void AlertController::dismissalWillBegin() { HostServices::current().hideAlert(*this); }

}  // namespace wombat::ui
