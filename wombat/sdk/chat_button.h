#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "wombat/platform/app/host_view.h"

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
  virtual void setButtonImage(std::optional<std::string> image) = 0;
};

/// Makes chat buttons; the button's screens fill it in, a headless one serves until then.
class ChatButtonFactory {
 public:
  virtual ~ChatButtonFactory() = default;
  virtual std::shared_ptr<ChatButton> makeButton() = 0;
};

/// A button without pixels: it remembers where it is and what it shows.
class HeadlessChatButton final : public ChatButton {
 public:
  void addTo(HostView& view) override { superview = &view; }
  void removeFromSuperview() override { superview = nullptr; }
  void setButtonImage(std::optional<std::string> image) override { buttonImage = std::move(image); }

  HostView* superview = nullptr;
  std::optional<std::string> buttonImage;
};

/// Makes headless buttons and keeps them for inspection.
class HeadlessChatButtonFactory final : public ChatButtonFactory {
 public:
  std::shared_ptr<ChatButton> makeButton() override {
    auto button = std::make_shared<HeadlessChatButton>();
    made.push_back(button);
    return button;
  }
  std::vector<std::shared_ptr<HeadlessChatButton>> made;
};

}  // namespace wombat
