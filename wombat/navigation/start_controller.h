#pragma once

#include <memory>

#include "wombat/platform/rx/cell.h"
#include "wombat/platform/rx/disposable.h"
#include "wombat/platform/rx/unit.h"
#include "wombat/platform/ui/view_controller.h"
#include "wombat/sdk/chat_ui.h"

namespace wombat {

class StartPresenter;

/// The start screen as its presenter sees it: one event for each appearance.
class StartProtocol {
 public:
  virtual ~StartProtocol() = default;
  /// Sends once after each appearance of the screen.
  virtual rx::Observable<rx::Unit> viewDidAppearEvents() const = 0;
};

/// The first, empty screen of the chat: it only tells the flow, through its presenter, that the chat
/// window is on screen, so that the flow can put the message list in its place.
class StartController final : public ui::ViewController, public StartProtocol, public ChatScreen {
 public:
  StartController() = default;

  /// Fires after each appearance, to the subscribers of that moment.
  rx::EventStream<rx::Unit> viewDidAppearSubject;
  rx::DisposeBag disposeBag;

  rx::Observable<rx::Unit> viewDidAppearEvents() const override { return viewDidAppearSubject.asObservable(); }
  ChatScreenKind kind() const override { return ChatScreenKind::start; }
  /// The presenter that drives this screen; the screen owns it.
  const std::shared_ptr<StartPresenter>& presenter() const { return presenter_; }
  void setPresenter(std::shared_ptr<StartPresenter> presenter) { presenter_ = std::move(presenter); }

  void viewDidAppear(bool animated) override;

 private:
  std::shared_ptr<StartPresenter> presenter_;
};

}  // namespace wombat
