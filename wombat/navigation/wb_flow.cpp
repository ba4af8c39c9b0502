/*
 * Handles the steps that are the same for any chat screen. `navigate` clears the swipe actions,
 * reads the step as a `WBStep` and passes its payload to `openFile` or `openImage`, which present
 * on the shared navigation controller and return no contributors. Image texts first go through
 * `imageUrl`, which encodes file names and drops whatever is not a web address, so the start index
 * has to be worked out again.
 */
#include "wombat/navigation/wb_flow.h"

#include <algorithm>

#include "wombat/model/encoding_url.h"
#include "wombat/navigation/wb_navigation_controller.h"
#include "wombat/navigation/wb_step.h"
#include "wombat/platform/ui/activity_view_controller.h"
#include "wombat/platform/ui/image_viewer_controller.h"

namespace wombat {

namespace {

/// The picture URL of an image text: its folder part as given and its file name percent-encoded;
/// none when that makes no http or https URL.
std::optional<std::string> imageUrl(const std::string& text) {
  EncodingURL encoding(text);
  // Both parts are needed; a text that does not split into folder and file name is dropped instead
  // of being shown half built.
  if (!encoding.urlPath || !encoding.escapedFileName) return std::nullopt;
  std::string url = *encoding.urlPath + *encoding.escapedFileName;
  if (!isWellFormedUrl(url)) return std::nullopt;
  std::string scheme = url.substr(0, url.find(':'));
  // The parameter is `unsigned char` because `tolower` is undefined for negative values. Lowering
  // the case lets "HTTPS" pass as "https".
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
  // The colon is tested separately: without one, `substr` returns the whole text, and a bare
  // "http" would pass for a scheme.
  if (url.find(':') == std::string::npos || (scheme != "http" && scheme != "https")) return std::nullopt;
  return url;
}

}  // namespace

WBFlow::WBFlow(std::optional<ui::Color> mainColor, ReachabilityService* reachability)
    : navigationController(WBNavigationController::make(nullptr, reachability)) {
  navigationController->setTintColor(mainColor.value_or(ui::Color::black()));
}

std::shared_ptr<flow::Presentable> WBFlow::root() const {
  return std::static_pointer_cast<ui::ViewController>(navigationController);
}

flow::FlowContributors WBFlow::navigate(const flow::Step& step) {
  // The clearing comes before the type check, so a step this flow does not handle also drops the
  // swipe actions of the screen being left. A screen that wants them must set them again after
  // navigation.
  navigationController->initRightSwipe(std::nullopt);
  navigationController->initLeftSwipe(std::nullopt);
  const auto* wbStep = step.as<WBStep>();
  if (!wbStep) return flow::FlowContributors::none();
  switch (wbStep->kind()) {
    case WBStep::Kind::openFile:
      // The payload is read without a check, relying on the step's kind to say which one it
      // carries.
      return openFile(*wbStep->fileUrl());
    case WBStep::Kind::openImage:
      return openImage(wbStep->images()->urls, wbStep->images()->index);
  }
  return flow::FlowContributors::none();
}

std::shared_ptr<ui::ViewController> WBFlow::documentInteractionControllerViewControllerForPreview(
    ui::DocumentInteractionController&) {
  return navigationController;
}

flow::FlowContributors WBFlow::openFile(const std::string& url) {
  auto sheet = std::make_shared<ui::ActivityViewController>(std::vector<std::string>{url});
  // There is a popover on a pad but none on a phone, where the sheet needs no anchor.
  if (auto popover = sheet->popoverPresentationController()) {
    popover->setPermittedArrowDirections({ui::PopoverArrowDirection::unknown});
    // A popover needs an anchor: the navigation controller's view, near its top left corner.
    popover->setSourceView(navigationController->view());
    popover->setSourceRect({150, 150, 0, 0});
  }
  navigationController->present(sheet, true);
  return flow::FlowContributors::none();
}

flow::FlowContributors WBFlow::openImage(const std::vector<std::string>& images, int currentIndex) {
  std::vector<ui::ImageViewerItem> items;
  // Entries dropped before the start index move the start with them, so it stays on its picture.
  int start = currentIndex;
  for (std::size_t i = 0; i < images.size(); ++i) {
    auto url = imageUrl(images[i]);
    if (!url) {
      // With a start of 3 and entries 0 and 1 dropped, the start becomes 1, the same picture in
      // the shorter list. Drops at or after the start leave it alone.
      if (static_cast<int>(i) < currentIndex) --start;
      continue;
    }
    items.push_back({*url, "", std::nullopt});
  }
  const int last = items.empty() ? 0 : static_cast<int>(items.size()) - 1;
  // `last` is 0 for an empty list because `clamp` needs an upper bound no lower than 0. With two
  // pictures a start of 7 becomes 1, and a negative start becomes 0.
  start = std::clamp(start, 0, last);
  // The text is shared by the viewer class and not held by one viewer, so this changes it for
  // other viewers too.
  ui::ImageViewerController::closeButtonText() = "\u2716\uFE0F";
  // `items` is moved from here, which is why its size was read beforehand.
  auto viewer = std::make_shared<ui::ImageViewerController>(std::move(items), static_cast<std::size_t>(start));
  viewer->setModalPresentationStyle(ui::ModalPresentationStyle::fullScreen);
  viewer->dynamicBackground = true;
  navigationController->present(viewer, true);
  return flow::FlowContributors::none();
}

}  // namespace wombat
