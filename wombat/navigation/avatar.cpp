/*
 * Shows a person's picture in a view clipped to a circle, with a single image view inside that the
 * downloader fills. The constructor makes the image view but cannot attach it while no shared
 * pointer owns the avatar, so later calls and view callbacks try again. The image view also
 * identifies the load: cancelling goes by its address.
 */
#include "wombat/navigation/avatar.h"

#include "wombat/platform/ui/image_processing.h"
#include "wombat/platform/ui/screen.h"

namespace wombat {

std::optional<ui::Image> WBPlaceholder::make(ui::Color color, ui::Size size) {
  ui::Image image = ui::filledImage(size, color, ui::Screen::main().scale());
  if (!image.bitmap || image.bitmap->width == 0 || image.bitmap->height == 0) return std::nullopt;
  return image;
}

Avatar::Avatar(const ui::Rect& frame, ui::Color color, ui::ImageDownloader& downloader)
    : ui::View(frame), downloader_(downloader) {
  commonSetup();
  // Must follow commonSetup, which sets the background to clear and would wipe out the colour.
  setBackgroundColor(color);
}

Avatar::~Avatar() {
  if (avatarNode_) downloader_.cancel(avatarNode_.get());
}

void Avatar::commonSetup() {
  setBackgroundColor(ui::Color::clear());
  avatarNode_ = std::make_shared<ui::ImageView>(ui::Rect{0, 0, frame().width, frame().height});
  attachNode();
  // Half the width makes a circle of a square frame: 36 by 36 gets a radius of 18.
  layer()->setCornerRadius(frame().width / 2);
  layer()->setMasksToBounds(true);
  setClipsToBounds(true);
}

void Avatar::attachNode() {
  // weak_from_this() is expired while the constructor runs, so the call from commonSetup does
  // nothing. Once attached, repeated calls return at the first test.
  if (avatarNode_->superview().get() == this || weak_from_this().expired()) return;
  addSubview(avatarNode_);
}

const std::shared_ptr<ui::ImageView>& Avatar::avatarNode() {
  attachNode();
  return avatarNode_;
}

void Avatar::didMoveToSuperview() {
  ui::View::didMoveToSuperview();
  attachNode();
}

void Avatar::layoutSubviews() {
  ui::View::layoutSubviews();
  attachNode();
  // The avatar takes the size of its image view, keeping its origin.
  const ui::Rect current = frame();
  const ui::Size node = avatarNode_->frame().size();
  // Setting the frame only on a difference lets the layout settle.
  if (current.width != node.width || current.height != node.height) {
    setFrame({current.x, current.y, node.width, node.height});
  }
}

std::optional<ui::Image> Avatar::circlePlaceholder() {
  const ui::Color color = backgroundColor().value_or(ui::Color::red());
  const ui::Size size = frame().size();
  const double scale = ui::Screen::main().scale();
  // The scale belongs to the key because the disc is cut in pixels: 36 points are 72 pixels at
  // scale 2 and 108 at scale 3.
  if (placeholder_ && placeholder_->color == color && placeholder_->size == size && placeholder_->scale == scale) {
    return placeholder_->image;
  }
  auto filled = WBPlaceholder::make(color, size);
  std::optional<ui::Image> image;
  if (filled) image = ui::circleCropped(*filled);
  // Stored even when no image could be made, so an empty size is not tried again on each call.
  placeholder_ = Placeholder{color, size, scale, image};
  return image;
}

void Avatar::setup(const Person& person) {
  attachNode();
  ui::ImageOptions options;
  options.roundCornerRadius = frame().width / 2;
  options.scale = ui::Screen::main().scale();
  auto placeholder = circlePlaceholder();
  if (!person.avatar) {
    // No picture: whatever an earlier person's load would still bring must not arrive.
    downloader_.cancel(avatarNode_.get());
    avatarNode_->setImage(placeholder);
    return;
  }
  downloader_.setImage(avatarNode_, person.avatar, placeholder, options);
}

void Avatar::setAvatarImage(const ui::Image& image) {
  attachNode();
  // A picture set by hand wins over a load still on its way.
  downloader_.cancel(avatarNode_.get());
  avatarNode_->setImage(image);
}

std::optional<ui::Image> Avatar::getAvatarImage() const { return avatarNode_->image(); }

}  // namespace wombat
