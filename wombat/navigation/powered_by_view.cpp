/*
 * Builds a translucent pill with a text label and a brand logo, and fits it to them at layout
 * time. The constructor sets the texts, colours and image; each layout pass measures the label,
 * places the logo after it and then corrects the pill's own width.
 */
#include "wombat/navigation/powered_by_view.h"

#include "wombat/platform/ui/bundle_image.h"
#include "wombat/screens_core/localized_texts.h"

namespace wombat {

std::shared_ptr<PoweredByView> PoweredByView::make(const InfoPlist* infoPlist) {
  auto view = std::make_shared<PoweredByView>(Construction{}, infoPlist);
  view->addSubview(view->leftLabel);
  view->addSubview(view->logo);
  return view;
}

PoweredByView::PoweredByView(Construction, const InfoPlist* infoPlist) : ui::View(ui::Rect{0, 0, 169, 24}) {
  layer()->setBackgroundColor(ui::Color::black().withAlpha(0.4));
  layer()->setCornerRadius(height / 2);

  leftLabel->setText(localizedPoweredByText());
  leftLabel->setNumberOfLines(1);
  leftLabel->setTextColor(ui::Color::white());
  leftLabel->setFont(ui::Font::systemFont(11));

  const InfoPlist& plist = infoPlist ? *infoPlist : InfoPlist::shared();
  logo->setImage(ui::libraryImage(logoName(plist.getValue(InfoPlist::Keys::providerName, AppType::sdk))));
}

std::string PoweredByView::logoName(const std::optional<std::string>& providerName) {
  // A missing name is unequal to a filled optional, so it takes the second branch too.
  return providerName == std::optional<std::string>("Vantor") ? "logo_v" : "logo_wb";
}

void PoweredByView::layoutSubviews() {
  ui::View::layoutSubviews();
  const double viewHeight = frame().height;

  // Must come first: the logo's place and the pill's width both follow from the fitted label.
  leftLabel->sizeToFit();
  ui::Rect label = leftLabel->frame();
  label.y = (viewHeight - label.height) / 2;
  leftLabel->setFrame(label);

  const ui::Size imageSize = logo->image() ? logo->image()->size : ui::Size{0, 0};
  // A label 60 wide at x 10 ends at 70; a logo 40 wide then spans 75 to 115, and the pill becomes
  // 125 wide.
  ui::Rect logoFrame{label.maxX() + space / 2, (viewHeight - imageSize.height) / 2, imageSize.width, imageSize.height};
  logo->setFrame(logoFrame);

  ui::Rect own = frame();
  const double width = logoFrame.maxX() + space;
  // Ends the exchange with the holder: without this return each pass would ask it for yet another
  // one.
  if (own.width == width) return;
  own.width = width;
  setFrame(own);
  // The pill's place depends on its width (its holder centres it): the holder lays it out again.
  if (auto holder = superview()) holder->setNeedsLayout();
}

}  // namespace wombat
