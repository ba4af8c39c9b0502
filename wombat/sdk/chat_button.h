#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "wombat/platform/app/host_view.h"
#include "wombat/platform/rx/observable.h"
#include "wombat/platform/rx/unit.h"
#include "wombat/platform/ui/image.h"
#include "wombat/sdk/sdk_repositories.h"

namespace wombat {

/// The floating chat button as the facade drives it.
class ChatButton {
 public:
  virtual ~ChatButton() = default;
  /// Adds the button to `view` as a subview.
  virtual void addTo(HostView& view) = 0;
  /// Removes the button from the view it is in.
  virtual void removeFromSuperview() = 0;
  /// Replaces the image the button shows (none: its own).
  virtual void setButtonImage(std::optional<ui::Image> image) = 0;
};

/// What a chat button works with: the conversation state it shows and the facade's ways of
/// opening the chat. The facade that shows the button fills it in.
struct ChatButtonContext {
  SdkRepositories repositories;
  /// Opens the chat on the dialog the facade chooses (a tap on a button without items).
  std::function<void()> openChat;
  /// Prepares the opening of a dialog; one value once it is ready.
  std::function<rx::Observable<rx::Unit>(const std::optional<std::string>& dialogId)> prepareDialogOpening;
  /// Shows the chat window on the prepared dialog.
  std::function<void()> createFlowAndOpen;
};

/// Makes chat buttons; the button's screens fill it in, a headless one serves until then.
class ChatButtonFactory {
 public:
  virtual ~ChatButtonFactory() = default;
  virtual std::shared_ptr<ChatButton> makeButton(const ChatButtonContext& context) = 0;
};

/// A button without pixels: it remembers where it is and what it shows.
class HeadlessChatButton final : public ChatButton {
 public:
  void addTo(HostView& view) override { superview = &view; }
  void removeFromSuperview() override { superview = nullptr; }
  void setButtonImage(std::optional<ui::Image> image) override { buttonImage = std::move(image); }

  HostView* superview = nullptr;
  std::optional<ui::Image> buttonImage;
};

/// Makes headless buttons and keeps them for inspection.
class HeadlessChatButtonFactory final : public ChatButtonFactory {
 public:
  std::shared_ptr<ChatButton> makeButton(const ChatButtonContext&) override {
    auto button = std::make_shared<HeadlessChatButton>();
    made.push_back(button);
    return button;
  }
  std::vector<std::shared_ptr<HeadlessChatButton>> made;
};

}  // namespace wombat
