#include "wombat/button/wombat_button.h"

#include <cmath>

#include "wombat/button/hoverix_manager.h"
#include "wombat/button/wombat_button_presenter.h"
#include "wombat/navigation/colors.h"
#include "wombat/navigation/image_helpers.h"
#include "wombat/navigation/menu_button.h"
#include "wombat/platform/ui/animation.h"
#include "wombat/platform/ui/screen.h"
#include "wombat/screens_core/localized_texts.h"
#include "wombat/sdk/sdk_repositories.h"

namespace wombat {
namespace {

constexpr double kPadding = 20;
constexpr ui::Point kCounterOrigin{39, -3};
const ui::Spring kBubbleSpring{0.55, 0.3};

/// The context with its empty members made inert. The button's owner (the facade) gives them all;
/// a button made without them shows state of its own and opens nothing, rather than reaching for
/// the state or chat of some other runtime.
ChatButtonContext completed(ChatButtonContext context) {
  if (!context.repositories.complete()) context.repositories = SdkRepositories::make(storage::UserDefaults::standard());
  if (!context.openChat) context.openChat = [] {};
  if (!context.prepareDialogOpening) {
    context.prepareDialogOpening = [](const std::optional<std::string>&) { return rx::Observable<rx::Unit>::empty(); };
  }
  if (!context.createFlowAndOpen) context.createFlowAndOpen = [] {};
  return context;
}

void setShadowLayerColor(ui::ShapeLayer& first, ui::ShapeLayer& second, const ui::Color& color) {
  first.setFillColor(color);
  second.setFillColor(color);
  second.setShadowColor(color);
}

/// The facade's handle on a real button: it adds the button to a view of the view layer; a bare
/// host view gets nothing drawn, as there is nothing to draw into.
class WombatChatButton final : public ChatButton {
 public:
  explicit WombatChatButton(std::shared_ptr<WombatButton> button) : button_(std::move(button)) {}
  void addTo(HostView& view) override {
    if (auto* superview = dynamic_cast<ui::View*>(&view)) superview->addSubview(button_);
  }
  void removeFromSuperview() override { button_->removeFromSuperview(); }
  void setButtonImage(std::optional<ui::Image> image) override { button_->setHostIcon(std::move(image)); }

 private:
  std::shared_ptr<WombatButton> button_;
};

}  // namespace

std::shared_ptr<WombatButton> WombatButton::make(ChatButtonContext context) {
  auto button = finish(std::make_shared<WombatButton>(completed(std::move(context))));
  button->setUp();
  return button;
}

WombatButton::WombatButton(ChatButtonContext context)
    : Hoverix(), context_(std::move(context)), closeButton_(CloseButton::make()) {}

WombatButton::~WombatButton() = default;

std::string WombatButton::brandIconName(const std::optional<std::string>& providerName) {
  return providerName == std::optional<std::string>("Vantor") ? "widget-chat-icon-vantor" : "widget-chat-icon-wb";
}

std::optional<ui::Image> WombatButton::brandIcon(const InfoPlist& plist) {
  return libraryImageNamed(brandIconName(plist.getValue(InfoPlist::Keys::providerName, AppType::sdk)));
}

// The steps that need the shared button: the delegate, the presenter and its subscriptions.
void WombatButton::setUp() {
  global().setFont(ui::Font::systemFont(15));
  setButtonColor(
      colors::uiColor(context_.repositories.messenger ? context_.repositories.messenger->mainColor() : Color{}));
  insertSubview(overlay_, 0);
  setPaddingX(kPadding);
  setPaddingY(kPadding);

  firstShadowLayer_->setShadowColor(ui::Color::black());
  firstShadowLayer_->setShadowOffset({0, 2});
  firstShadowLayer_->setShadowOpacity(0.15);
  firstShadowLayer_->setShadowRadius(10);
  secondShadowLayer_->setShadowOffset({0, 4});
  secondShadowLayer_->setShadowOpacity(0.15);
  secondShadowLayer_->setShadowRadius(4);
  setShadowLayerColor(*firstShadowLayer_, *secondShadowLayer_, buttonColor());
  firstShadowLayer_->insertSublayer(secondShadowLayer_, 0);
  layer()->insertSublayer(firstShadowLayer_, 0);

  setButtonImage(closedIcon());
  addSubview(counter_);
  counter_->setHidden(true);

  bubble_ = MessageBubble::make(buttonImage() ? buttonImage()->size.width : 0, buttonColor());
  addSubview(bubble_);
  bubble_->setMaxWidth(ui::Screen::main().bounds().width - 2 * paddingX());
  bubble_->setHidden(true);
  closeButton_->setHidden(true);

  setAccessibilityLabel(localizedChatButtonName());
  setFabDelegate(self());
  presenter_ = std::make_shared<WombatButtonPresenter>();
  presenter_->attach(self());
  addSubview(closeButton_);
}

std::optional<ui::Image> WombatButton::closedIcon() const { return hostIcon_ ? hostIcon_ : brandIcon(); }

void WombatButton::setHostIcon(std::optional<ui::Image> icon) {
  hostIcon_ = std::move(icon);
  // An open button keeps its pencil; the closing brings this icon.
  if (closed()) setButtonImage(closedIcon());
}

void WombatButton::setMainColor(const ui::Color& color) {
  setButtonColor(color);
  setShadowLayerColor(*firstShadowLayer_, *secondShadowLayer_, color);
  setNeedsDisplay();
}

// ---- opening and closing ----

void WombatButton::open() {
  auto keep = self();
  ui::animate(0.15, [this] { hideBubble(); });

  auto* superview = this->superview().get();
  const ui::Point center = this->center();
  const double diameter = 2 * std::sqrt(center.x * center.x + center.y * center.y);
  ui::Rect frame = overlay_->frame();
  overlay_->setFrame({frame.x, frame.y, diameter, diameter});
  overlay_->setCenter(superview ? convertFrom(center, superview) : center);
  overlay_->layer()->setCornerRadius(overlay_->frame().height / 2);
  overlay_->setAlpha(0);
  overlay_->setTransform(ui::AffineTransform::scale(0.001, 0.001));
  ui::animate(0.5, [this] {
    overlay_->setTransform(ui::AffineTransform::identity());
    overlay_->setAlpha(0.8);
  });

  std::weak_ptr<WombatButton> weak = keep;
  auto imageView = buttonImageView();
  ui::animate(
      0.25, [imageView] { imageView->setTransform(ui::AffineTransform::scale(0.1, 0.1)); },
      [weak](bool) {
        if (auto button = weak.lock()) button->showPencilIcon();
      });
  Hoverix::open();
}

void WombatButton::close() {
  auto keep = self();
  ui::animate(0.3, 0, kBubbleSpring, {}, [this] { showBubble(); });
  ui::animate(0.5, [this] {
    overlay_->setTransform(ui::AffineTransform::scale(0.001, 0.001));
    overlay_->setAlpha(0);
  });
  std::weak_ptr<WombatButton> weak = keep;
  auto imageView = buttonImageView();
  ui::animate(
      0.25, [imageView] { imageView->setTransform(ui::AffineTransform::scale(0.9, 0.9)); },
      [weak](bool) {
        if (auto button = weak.lock()) button->showBrandIcon();
      });
  Hoverix::close();
}

void WombatButton::hideBubble() {
  for (ui::View* view : {static_cast<ui::View*>(bubble_.get()), static_cast<ui::View*>(closeButton_.get())}) {
    view->layer()->setTransform(ui::Transform3D::scale(0.4, 0.4, 1));
    view->setAlpha(0);
  }
}

void WombatButton::showBubble() {
  for (ui::View* view : {static_cast<ui::View*>(bubble_.get()), static_cast<ui::View*>(closeButton_.get())}) {
    view->layer()->setTransform(ui::Transform3D::identity());
    view->setAlpha(1);
  }
}

void WombatButton::showPencilIcon() {
  setButtonImage(libraryImageNamed("widget-pencil-icon"));
  auto imageView = buttonImageView();
  ui::animate(0.25, [imageView] { imageView->setTransform(ui::AffineTransform::identity()); });
}

void WombatButton::showBrandIcon() {
  setButtonImage(closedIcon());
  auto imageView = buttonImageView();
  ui::animate(0.25, [imageView] { imageView->setTransform(ui::AffineTransform::identity()); });
}

void WombatButton::closeBubble(const std::string& messageId) {
  std::weak_ptr<WombatButton> weak = self();
  ui::animate(
      0.3, 0, kBubbleSpring, {}, [this] { showBubble(); },
      [weak, messageId](bool) {
        auto button = weak.lock();
        if (!button) return;
        // Hidden before the message counts as closed: recording it picks the next newest dialog at
        // once, and that bubble must stay shown.
        button->bubble_->setHidden(true);
        button->closeButton_->setHidden(true);
        if (auto state = button->context_.repositories.currentState) state->closeMessage(messageId);
      });
}

void WombatButton::setCount(int count) {
  if (count < 1) {
    counter_->setHidden(true);
    return;
  }
  counter_->setHidden(false);
  counter_->setText(count >= 100 ? std::string("...") : std::to_string(count));
}

// ---- drawing and layout ----

void WombatButton::setPlusLayer() {
  Hoverix::setPlusLayer();
  plusLayer()->setFrame(circleLayer()->frame());
}

void WombatButton::setShadow() {
  const double s = size();
  for (const auto& shadow : {firstShadowLayer_, secondShadowLayer_}) {
    const ui::Path path = ui::Path::roundedRect({0, 0, s, s}, s * 0.5);
    shadow->setPath(path);
    shadow->setShadowPath(path);
  }
}

void WombatButton::draw(const ui::Rect& rect) {
  Hoverix::draw(rect);
  bringSubviewToFront(counter_);
}

void WombatButton::layoutSubviews() {
  Hoverix::layoutSubviews();
  const ui::Rect counterFrame = counter_->frame();
  counter_->setFrame({kCounterOrigin.x, kCounterOrigin.y, counterFrame.width, counterFrame.height});
  const ui::Rect close = closeButton_->frame();
  const double bubbleTop = bubble_ ? bubble_->frame().minY() : 0;
  closeButton_->setFrame(
      {close.width - buttonImageView()->frame().width, bubbleTop - close.height, close.width, close.height});
}

std::shared_ptr<ui::View> WombatButton::hitTest(ui::Point point, const ui::Event* event) {
  if (clipsToBounds() || isHidden() || alpha() == 0) return nullptr;
  const auto views = subviews();
  for (bool bubblesOnly : {true, false}) {
    for (auto it = views.rbegin(); it != views.rend(); ++it) {
      if (bubblesOnly && !std::dynamic_pointer_cast<MessageBubble>(*it)) continue;
      if (auto hit = (*it)->hitTest(convert(point, it->get()), event)) return hit;
    }
  }
  return nullptr;
}

void WombatButton::emptyHoverixSelected(Hoverix&) {
  if (context_.openChat) context_.openChat();
}

void WombatButton::openHoverixSelected(Hoverix&) {
  if (context_.openChat) context_.openChat();
}

std::shared_ptr<ChatButton> WombatButtonFactory::makeButton(const ChatButtonContext& context) {
  return std::make_shared<WombatChatButton>(WombatButton::make(context));
}

}  // namespace wombat
