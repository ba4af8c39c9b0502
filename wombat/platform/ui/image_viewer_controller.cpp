/*
 * Ties the viewer's presentation to the host: as presentation begins the host gets a shared
 * pointer to this controller, and as dismissal begins it is told to hide it. close() only starts a
 * dismissal, and does nothing when no controller is presenting this one.
 */
#include "wombat/platform/ui/image_viewer_controller.h"

#include "wombat/platform/ui/host_services.h"

namespace wombat::ui {

ImageViewerController::ImageViewerController(std::vector<ImageViewerItem> images, std::size_t startIndex)
    : images_(std::move(images)), startIndex_(startIndex) {
  setModalPresentationStyle(ModalPresentationStyle::fullScreen);
}

std::string& ImageViewerController::closeButtonText() {
  static std::string text = "Close";
  return text;
}

void ImageViewerController::close() {
  if (presentingViewController()) dismiss(true);
}

void ImageViewerController::presentationWillBegin() {
  HostServices::current().showImageViewer(std::static_pointer_cast<ImageViewerController>(sharedController()));
}

void ImageViewerController::dismissalWillBegin() { HostServices::current().hideImageViewer(*this); }

}  // namespace wombat::ui
