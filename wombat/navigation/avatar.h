#pragma once

#include <memory>
#include <optional>

#include "wombat/model/person.h"
#include "wombat/platform/ui/color.h"
#include "wombat/platform/ui/image.h"
#include "wombat/platform/ui/image_downloader.h"
#include "wombat/platform/ui/image_view.h"
#include "wombat/platform/ui/view.h"

namespace wombat {

/// The image of an avatar's placeholder: a disc-to-be of one colour.
struct WBPlaceholder {
  /// An image of `size` points at the main screen's scale filled with `color`; none when no
  /// pixels can be drawn (an empty size).
  static std::optional<ui::Image> make(ui::Color color, ui::Size size);
};

/// The round picture of a person (the operator in the chat header, the message bubble's sender).
/// It clips itself to a circle and shows the person's picture from its URL, over a disc of the
/// avatar's own colour until the picture arrives or when there is none.
class Avatar : public ui::View {
 public:
  /// An avatar of `frame` (its final size: the picture and the circle are sized from it) in
  /// `color`, loading pictures through `downloader`.
  Avatar(const ui::Rect& frame, ui::Color color, ui::ImageDownloader& downloader = ui::ImageDownloader::shared());
  ~Avatar() override;

  /// Shows `person`'s picture: the colour disc at once, then the picture rounded to the circle.
  /// A person without a picture keeps the disc, and a load still pending for an earlier person is
  /// cancelled, so its picture never appears beside the new person.
  void setup(const Person& person);
  /// Shows `image` at once.
  void setAvatarImage(const ui::Image& image);
  /// The image shown now.
  std::optional<ui::Image> getAvatarImage() const;

  /// The view that shows the picture.
  const std::shared_ptr<ui::ImageView>& avatarNode();

  void layoutSubviews() override;
  void didMoveToSuperview() override;

 private:
  // Puts a new image view of the avatar's size on top and clips the avatar to a circle.
  void commonSetup();
  // The image view becomes a subview once the avatar is owned by a shared pointer.
  void attachNode();
  // The round placeholder in the avatar's colour; made once for a colour, size and screen scale,
  // as a busy chat sets the avatar up for every message.
  std::optional<ui::Image> circlePlaceholder();

  ui::ImageDownloader& downloader_;
  std::shared_ptr<ui::ImageView> avatarNode_;
  struct Placeholder {
    ui::Color color;
    ui::Size size;
    double scale = 0;
    std::optional<ui::Image> image;
  };
  std::optional<Placeholder> placeholder_;
};

}  // namespace wombat
