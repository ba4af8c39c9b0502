#pragma once

#include <memory>
#include <optional>
#include <string>

#include "wombat/button/hoverix.h"
#include "wombat/button/message_bubble.h"
#include "wombat/model/info_plist.h"
#include "wombat/navigation/message_counter.h"
#include "wombat/navigation/overlay_view.h"
#include "wombat/platform/ui/button.h"
#include "wombat/platform/ui/shape_layer.h"
#include "wombat/sdk/chat_button.h"

namespace wombat {

class WombatButtonPresenter;

/// The branded floating chat button the host shows in one of its views: the brand icon (a pencil
/// while the menu is open), an unread badge, a speech bubble with the newest unread message and
/// its close button, a white overlay spreading behind the open menu, and the messenger items that
/// its presenter keeps. A tap opens the chat when there are no items. Make it with `make`; it is its
/// own delegate and owns its presenter.
class WombatButton : public Hoverix, public HoverixDelegate {
 public:
  /// A button over `context`; members left empty take the process's shared facade and state.
  static std::shared_ptr<WombatButton> make(ChatButtonContext context = {});
  /// Use `make`: the presenter is attached once the button is shared.
  explicit WombatButton(ChatButtonContext context);
  ~WombatButton() override;

  /// The brand icon's name for the "providerName" setting of the library's bundle.
  static std::string brandIconName(const std::optional<std::string>& providerName);
  /// The brand icon of the brand in use (none when the bundle lacks it).
  static std::optional<ui::Image> brandIcon(const InfoPlist& plist = InfoPlist::shared());

  const ChatButtonContext& context() const { return context_; }
  const std::shared_ptr<ui::Button>& closeButton() const { return closeButton_; }
  const std::shared_ptr<MessageBubble>& bubble() const { return bubble_; }
  const std::shared_ptr<MessageCounter>& counter() const { return counter_; }
  const std::shared_ptr<ui::ShapeLayer>& firstShadowLayer() const { return firstShadowLayer_; }
  const std::shared_ptr<ui::ShapeLayer>& secondShadowLayer() const { return secondShadowLayer_; }
  const std::shared_ptr<OverlayView>& overlay() const { return overlay_; }
  const std::shared_ptr<WombatButtonPresenter>& presenter() const { return presenter_; }

  /// Shrinks the bubble away, spreads the overlay, turns the icon into the pencil, then opens.
  void open() override;
  /// Brings the bubble back, shrinks the overlay, turns the icon back, then closes.
  void close() override;
  /// Records `messageId` as closed and, after the bubble's spring, hides the bubble and its close button.
  virtual void closeBubble(const std::string& messageId);
  /// Shows the number of unread conversations: hidden below 1, "..." from 100 on.
  void setCount(int count);
  /// The host's own icon in place of the brand icon (none: the brand icon again). It stays the
  /// closed button's icon across opening and closing.
  void setHostIcon(std::optional<ui::Image> icon);
  const std::optional<ui::Image>& hostIcon() const { return hostIcon_; }
  /// Paints the disc and both shadows in `color`, the messenger's main colour.
  void setMainColor(const ui::Color& color);

  void setPlusLayer() override;
  /// Two discs in the button colour: a soft black shadow and one in the button colour.
  void setShadow() override;
  void draw(const ui::Rect& rect) override;
  void layoutSubviews() override;
  /// Answers from the subviews only (bubbles first), so the bubble, the close button, the open
  /// items and the overlay take touches outside the button's bounds.
  std::shared_ptr<ui::View> hitTest(ui::Point point, const ui::Event* event) override;

  void emptyHoverixSelected(Hoverix&) override;
  void openHoverixSelected(Hoverix&) override;

 private:
  void setUp();
  void hideBubble();
  void showBubble();
  void showPencilIcon();
  void showBrandIcon();
  /// The icon of the closed button: the host's when it set one, otherwise the brand's.
  std::optional<ui::Image> closedIcon() const;
  std::shared_ptr<WombatButton> self() { return std::static_pointer_cast<WombatButton>(sharedView()); }

  ChatButtonContext context_;
  std::shared_ptr<ui::Button> closeButton_;
  std::shared_ptr<MessageBubble> bubble_;
  std::shared_ptr<MessageCounter> counter_ = std::make_shared<MessageCounter>();
  std::shared_ptr<ui::ShapeLayer> firstShadowLayer_ = ui::ShapeLayer::create();
  std::shared_ptr<ui::ShapeLayer> secondShadowLayer_ = ui::ShapeLayer::create();
  std::shared_ptr<WombatButtonPresenter> presenter_;
  std::shared_ptr<OverlayView> overlay_ = OverlayView::make();
  std::optional<ui::Image> hostIcon_;
};

/// Makes the real chat buttons for the facade.
class WombatButtonFactory final : public ChatButtonFactory {
 public:
  std::shared_ptr<ChatButton> makeButton(const ChatButtonContext& context) override;
};

}  // namespace wombat
