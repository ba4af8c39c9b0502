/*
 * Builds a white panel whose title, description and retry button sit in a centred container. The
 * constructor sets up the fixed styling and then uses `update`, the same path later states take,
 * to fill in what varies. `update` only requests a layout; the next layout pass measures the new
 * description and places the rows again.
 */
#include "wombat/navigation/network_error_view.h"

#include <algorithm>

#include "wombat/screens_core/localized_texts.h"

namespace wombat {

namespace {
const ui::Color kPanelTextColor = ui::Color::rgb255(153, 153, 153);
}  // namespace

// The container is added here and not in the constructor, because no `shared_ptr` owns the panel
// until `make_shared` returns.
std::shared_ptr<NetworkErrorView> NetworkErrorView::make(const NavigationViewState& state) {
  auto view = std::make_shared<NetworkErrorView>(Construction{}, state);
  view->addSubview(view->containerView);
  return view;
}

NetworkErrorView::NetworkErrorView(Construction, const NavigationViewState& state) {
  setBackgroundColor(ui::Color::white());
  setAlpha(0);
  setClipsToBounds(true);

  containerView->addSubview(titleView);
  containerView->addSubview(descView);
  containerView->addSubview(retryButton);

  titleView->setFont(ui::Font::systemFont(20, ui::FontWeight::medium));
  titleView->setTextColor(kPanelTextColor);
  titleView->setTextAlignment(ui::TextAlignment::center);

  descView->setFont(ui::Font::systemFont(15));
  descView->setNumberOfLines(0);
  descView->setTextColor(kPanelTextColor);
  descView->setTextAlignment(ui::TextAlignment::center);

  retryButton->setTitle(localizedRetryText());
  retryButton->setFont(ui::Font::systemFont(15, ui::FontWeight::semibold));

  update(state);

  // The handler holds a copy of the subject and not `this`, so it does not depend on
  // `retryAction_`, which is destroyed before `disposeBag_`.
  retryButton->controlEvent(ui::ControlEvents::touchUpInside)
      .subscribe([subject = retryAction_](const rx::Unit&) { subject.onNext(rx::Unit{}); })
      .disposed(disposeBag_);
}

void NetworkErrorView::update(const NavigationViewState& state) {
  titleView->setText(state.getTitle());
  descView->setText(state.getDesc());
  retryButton->setHidden(state.isButtonHidden());
  setNeedsLayout();
}

void NetworkErrorView::setTintColor(const ui::Color& color) { retryButton->setTitleColor(color); }

void NetworkErrorView::layoutSubviews() {
  ui::View::layoutSubviews();
  // Must come before the heights are summed, because the description's height depends on its text.
  descView->sizeToFit();

  // The container wraps its three rows (hidden ones too) with 30 pt of spacing between them.
  double height = 30;
  double width = 0;
  for (const auto& subview : containerView->subviews()) {
    height += subview->frame().height;
    width = std::max(width, subview->frame().width);
  }
  if (containerView->subviews().empty()) width = 100;
  ui::Rect container = containerView->frame();
  container.width = width;
  container.height = height;
  containerView->setFrame(container);
  // Set after the size, since the origin follows from both.
  containerView->setCenter({frame().width / 2, frame().height / 2});

  const double cw = containerView->bounds().width;
  const double tH = titleView->frame().height;
  const double dH = descView->frame().height;
  const double bH = retryButton->frame().height;
  titleView->setCenter({cw / 2, tH / 2});
  descView->setCenter({cw / 2, tH + 10 + dH / 2});
  // The gaps are 10 above the description and 20 above the button, together the 30 counted in the
  // container's height. Rows of 20, 18 and 20 get centres at 10, 39 and 78.
  retryButton->setCenter({cw / 2, 10 + tH + dH + 20 + bH / 2});
}

}  // namespace wombat
