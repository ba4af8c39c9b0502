#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "wombat/button/hoverix_types.h"
#include "wombat/platform/ui/image.h"
#include "wombat/platform/ui/image_view.h"
#include "wombat/platform/ui/shape_layer.h"
#include "wombat/platform/ui/view.h"

namespace wombat {

class MessageBubble;

/// One entry of a floating action button's menu: a small coloured disc with an icon, a one-line
/// title in a speech bubble beside it, and a handler run when it is tapped. Its owner (`Hoverix`)
/// places and animates it; the title bubble and the icon view are made on first use.
class HoverixItem : public ui::View {
 public:
  using Handler = std::function<void(HoverixItem&)>;

  HoverixItem();

  double size() const { return size_; }
  /// Re-frames the item at its superview's origin, re-centres the title and the icon, redisplays.
  void setSize(double size);
  const ui::Color& buttonColor() const { return buttonColor_; }
  void setButtonColor(const ui::Color& c) { buttonColor_ = c; }
  const ui::Color& titleColor() const { return titleColor_; }
  /// The title's text colour.
  void setTitleColor(const ui::Color& c);
  bool hasShadow() const { return hasShadow_; }
  void setHasShadow(bool v) { hasShadow_ = v; }
  const ui::Color& circleShadowColor() const { return circleShadowColor_; }
  void setCircleShadowColor(const ui::Color& c) { circleShadowColor_ = c; }
  const ui::Color& titleShadowColor() const { return titleShadowColor_; }
  void setTitleShadowColor(const ui::Color& c) { titleShadowColor_ = c; }
  const Handler& handler() const { return handler_; }
  void setHandler(Handler handler) { handler_ = std::move(handler); }
  /// Offset of the icon from the disc's centre; used when the icon is next placed.
  ui::Point imageOffset() const { return imageOffset_; }
  void setImageOffset(ui::Point p) { imageOffset_ = p; }
  ui::Size imageSize() const { return imageSize_; }
  /// Re-frames and re-centres an existing icon view.
  void setImageSize(ui::Size s);
  std::shared_ptr<class Hoverix> actionButton() const { return actionButton_.lock(); }
  void setActionButton(std::weak_ptr<class Hoverix> button) { actionButton_ = std::move(button); }
  HoverixItemLabelPositionType titleLabelPosition() const { return titleLabelPosition_; }
  /// Moves the title bubble to the given side.
  void setTitleLabelPosition(HoverixItemLabelPositionType position);
  const std::optional<std::string>& title() const { return title_; }
  /// Shows the text (none keeps the old one), sizes, places and mirrors the title bubble.
  void setTitle(std::optional<std::string> title);
  const std::optional<ui::Image>& icon() const { return icon_; }
  void setIcon(std::optional<ui::Image> icon);
  const std::optional<ui::Color>& iconTintColor() const { return iconTintColor_; }
  /// Tints the icon set before, drawing it as a template.
  void setIconTintColor(std::optional<ui::Color> c);
  const std::optional<ui::Color>& itemBackgroundColor() const { return itemBackgroundColor_; }
  /// Colours the disc until the next display pass paints `buttonColor` again.
  void setItemBackgroundColor(std::optional<ui::Color> c);

  /// The title bubble, made and added on first use.
  const std::shared_ptr<MessageBubble>& titleLabel();
  std::shared_ptr<MessageBubble> titleLabelIfMade() const { return titleLabel_; }
  /// The icon view, made and added on first use.
  const std::shared_ptr<ui::ImageView>& iconImageView();
  std::shared_ptr<ui::ImageView> iconImageViewIfMade() const { return iconImageView_; }
  const std::shared_ptr<ui::ShapeLayer>& circleLayer() const { return circleLayer_; }
  const std::shared_ptr<ui::ShapeLayer>& tintLayer() const { return tintLayer_; }

  void draw(const ui::Rect& rect) override;
  void touchesBegan(const ui::TouchSet& touches, const ui::Event& event) override;
  void touchesMoved(const ui::TouchSet& touches, const ui::Event& event) override;
  void touchesEnded(const ui::TouchSet& touches, const ui::Event& event) override;
  void touchesCancelled(const ui::TouchSet& touches, const ui::Event& event) override;

 private:
  void createCircleLayer();
  void createTintLayer();
  void setShadow();
  void placeTitleHorizontally();
  void centreIcon();
  /// The owning button when the item is one of its subviews.
  class Hoverix* owningButton() const;

  double size_ = 42;
  ui::Color buttonColor_ = ui::Color::white();
  ui::Color titleColor_ = ui::Color::white();
  bool hasShadow_ = true;
  ui::Color circleShadowColor_ = ui::Color::black();
  ui::Color titleShadowColor_ = ui::Color::black();
  Handler handler_;
  ui::Point imageOffset_;
  ui::Size imageSize_{25, 25};
  std::weak_ptr<class Hoverix> actionButton_;
  std::shared_ptr<ui::ShapeLayer> circleLayer_ = ui::ShapeLayer::create();
  std::shared_ptr<ui::ShapeLayer> tintLayer_ = ui::ShapeLayer::create();
  HoverixItemLabelPositionType titleLabelPosition_ = HoverixItemLabelPositionType::left;
  std::shared_ptr<MessageBubble> titleLabel_;
  std::optional<std::string> title_;
  std::shared_ptr<ui::ImageView> iconImageView_;
  std::optional<ui::Image> icon_;
  std::optional<ui::Color> iconTintColor_;
  std::optional<ui::Color> itemBackgroundColor_;
};

}  // namespace wombat
