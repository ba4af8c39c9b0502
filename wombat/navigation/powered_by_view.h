#pragma once

#include <memory>
#include <optional>
#include <string>

#include "wombat/model/info_plist.h"
#include "wombat/platform/ui/image_view.h"
#include "wombat/platform/ui/label.h"

namespace wombat {

/// The dark pill under a pop-up with the powered-by text and the logo of the brand that the
/// library's property list names: [10][label][5][logo][10] wide, 24 high.
class PoweredByView : public ui::View {
 public:
  /// A pill whose logo follows the brand in `infoPlist` (the process reader when null).
  static std::shared_ptr<PoweredByView> make(const InfoPlist* infoPlist = nullptr);

 protected:
  struct Construction {};

 public:
  PoweredByView(Construction, const InfoPlist* infoPlist);

  /// The logo image of a brand: "logo_v" for exactly "Vantor", "logo_wb" for anything else or none.
  static std::string logoName(const std::optional<std::string>& providerName);

  const double height = 24;
  const double space = 10;
  const std::shared_ptr<ui::Label> leftLabel = std::make_shared<ui::Label>(ui::Rect{10, 0, 169, 24});
  const std::shared_ptr<ui::ImageView> logo = std::make_shared<ui::ImageView>();

  /// Centres the label and the logo vertically and fits the pill's width around them; a new width
  /// asks the superview for a layout pass, so that a holder that centres the pill centres it again.
  void layoutSubviews() override;
};

}  // namespace wombat
