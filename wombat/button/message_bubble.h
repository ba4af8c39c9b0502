#pragma once

#include <memory>
#include <optional>
#include <string>

#include "wombat/model/person.h"
#include "wombat/platform/ui/attributed_string.h"
#include "wombat/platform/ui/control.h"
#include "wombat/platform/ui/font.h"
#include "wombat/platform/ui/label.h"
#include "wombat/platform/ui/shape_layer.h"

namespace wombat {

class Avatar;

/// A speech bubble: a white rounded rectangle with a soft shadow around a text of up to six lines,
/// sized to the text within `maxWidth`. Unless `isSelfPosioting` is off it stands `marginBottom`
/// above its parent, its right edge on the parent's width. A tap on the text sends touch-up-inside;
/// touches on the padding go through to the views behind. Make it with `make(parentWidth)`.
class MessageBubble : public ui::Control {
 public:
  /// A bubble whose operator avatar (until it has a picture) is `avatarColor`, the messenger colour.
  static std::shared_ptr<MessageBubble> make(double parentWidth, ui::Color avatarColor);
  MessageBubble(double parentWidth, ui::Color avatarColor);
  ~MessageBubble() override;

  double marginBottom = 13;
  double paddingRight = 14;
  double paddingLeft = 14;
  double paddingTop = 9;
  double paddingBottom = 11;
  double avatarSpace = 10;
  /// Whether the layout pass places the bubble above its parent (the published name keeps its spelling).
  bool isSelfPosioting = true;
  double parentWidth;

  const std::shared_ptr<ui::ShapeLayer>& firstShadowLayer() const { return firstShadowLayer_; }
  const std::shared_ptr<ui::ShapeLayer>& secondShadowLayer() const { return secondShadowLayer_; }
  const ui::Font& font() const { return font_; }
  const std::shared_ptr<ui::Label>& label() const { return label_; }
  /// The operator's picture, 40 × 40 on the messenger's main colour.
  const std::shared_ptr<Avatar>& avatar() const { return avatar_; }
  /// Holds the operator's avatar and its shadow, to the left of the bubble.
  const std::shared_ptr<ui::View>& avatarContainer() const { return avatarContainer_; }
  double maxWidth() const { return maxWidth_; }
  /// Takes effect at the next layout pass.
  void setMaxWidth(double width);

  /// Shows `text`; takes effect at the next layout pass.
  void setMessage(const std::string& text);
  void setMessage(std::optional<ui::AttributedString> text);
  /// Shows `person`'s picture in the avatar.
  void updateAvatar(const Person& person);
  void hideAvatar();
  void setLinesCount(int lines);
  /// Sends touch-up-inside to the targets (the action of the taps on the text and the avatar).
  void avatarTap();

  /// The text's fitting width within the available width plus the paddings, no wider than the
  /// available width; the height of the text laid out at the label's width that leaves, plus the paddings.
  ui::Size sizeThatFits(ui::Size size) const override;
  void layoutSubviews() override;
  std::shared_ptr<ui::View> hitTest(ui::Point point, const ui::Event* event) override;

 private:
  void build();
  /// The width the bubble and its text may take: `maxWidth` less the avatar column.
  double availableWidth() const;
  /// The label's fitting size at `width`, rounded up.
  ui::Size textSize(double width) const;

  std::shared_ptr<ui::ShapeLayer> firstShadowLayer_ = ui::ShapeLayer::create();
  std::shared_ptr<ui::ShapeLayer> secondShadowLayer_ = ui::ShapeLayer::create();
  ui::Font font_ = ui::Font::systemFont(14);
  std::shared_ptr<ui::Label> label_ = std::make_shared<ui::Label>();
  double maxWidth_ = 250;
  std::shared_ptr<Avatar> avatar_;
  std::shared_ptr<ui::View> avatarContainer_ = std::make_shared<ui::View>(ui::Rect{-50, 0, 40, 40});
};

}  // namespace wombat
