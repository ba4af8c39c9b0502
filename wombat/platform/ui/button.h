#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "wombat/platform/ui/control.h"
#include "wombat/platform/ui/image_view.h"
#include "wombat/platform/ui/label.h"

namespace wombat::ui {

/// A control with a title and an image per state. A value missing for a state falls back to the
/// selected state's (for selected combinations) and then to the normal state's. A system button
/// draws its title and template images in the tint colour.
class Button : public Control {
 public:
  enum class ButtonType { custom, system };

  explicit Button(ButtonType type = ButtonType::custom, const Rect& frame = {});
  explicit Button(const Rect& frame) : Button(ButtonType::custom, frame) {}
  ButtonType buttonType() const { return type_; }

  void setTitle(std::optional<std::string> title, ControlState state = ControlState::normal);
  std::optional<std::string> title(ControlState state = ControlState::normal) const;
  void setTitleColor(std::optional<Color> color, ControlState state = ControlState::normal);
  std::optional<Color> titleColor(ControlState state = ControlState::normal) const;
  void setImage(std::optional<Image> image, ControlState state = ControlState::normal);
  std::optional<Image> image(ControlState state = ControlState::normal) const;
  void setBackgroundImage(std::optional<Image> image, ControlState state = ControlState::normal);
  std::optional<Image> backgroundImage(ControlState state = ControlState::normal) const;
  void setAttributedTitle(std::optional<AttributedString> title, ControlState state = ControlState::normal);
  std::optional<AttributedString> attributedTitle(ControlState state = ControlState::normal) const;

  /// The values for the current state.
  std::optional<std::string> currentTitle() const { return title(state()); }
  Color currentTitleColor() const;
  std::optional<Image> currentImage() const { return image(state()); }

  /// The label and image view that show the current values (created with the button).
  const std::shared_ptr<Label>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<ImageView>& imageView() const { return imageView_; }
  /// The title's font (the title label's).
  const Font& font() const { return titleLabel_->font(); }
  void setFont(const Font& font);

  EdgeInsets contentEdgeInsets() const { return contentEdgeInsets_; }
  void setContentEdgeInsets(const EdgeInsets& insets);
  EdgeInsets imageEdgeInsets() const { return imageEdgeInsets_; }
  void setImageEdgeInsets(const EdgeInsets& insets);
  EdgeInsets titleEdgeInsets() const { return titleEdgeInsets_; }
  void setTitleEdgeInsets(const EdgeInsets& insets);
  bool adjustsImageWhenHighlighted() const { return adjustsImageWhenHighlighted_; }
  void setAdjustsImageWhenHighlighted(bool v) { adjustsImageWhenHighlighted_ = v; }

  /// Image then title side by side, centred in the content rectangle (the bounds less the content insets).
  void layoutSubviews() override;
  Size sizeThatFits(Size size) const override;
  Size intrinsicContentSize() const override { return sizeThatFits({0, 0}); }
  void stateDidChange() override { updateContent(); }
  void tintColorDidChange() override { updateContent(); }

 private:
  template <class T>
  std::optional<T> lookup(const std::map<ControlState, T>& values, ControlState state) const;
  void updateContent();

  ButtonType type_;
  std::shared_ptr<Label> titleLabel_;
  std::shared_ptr<ImageView> imageView_;
  std::map<ControlState, std::string> titles_;
  std::map<ControlState, AttributedString> attributedTitles_;
  std::map<ControlState, Color> titleColors_;
  std::map<ControlState, Image> images_;
  std::map<ControlState, Image> backgroundImages_;
  EdgeInsets contentEdgeInsets_;
  EdgeInsets imageEdgeInsets_;
  EdgeInsets titleEdgeInsets_;
  bool adjustsImageWhenHighlighted_ = true;
};

}  // namespace wombat::ui
