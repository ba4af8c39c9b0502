#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "wombat/platform/ui/view_controller.h"

namespace wombat::ui {

/// One picture of the image viewer: where it is, an optional caption and an optional video.
struct ImageViewerItem {
  std::optional<std::string> imageURL;
  std::string text;
  std::optional<std::string> videoURL;
};

/// The full-screen image viewer: pictures the user pages through, starting at `startIndex` (kept as
/// given). Presenting it hands it to the host services.
class ImageViewerController : public ViewController {
 public:
  ImageViewerController(std::vector<ImageViewerItem> images, std::size_t startIndex);

  const std::vector<ImageViewerItem>& images() const { return images_; }
  std::size_t startIndex() const { return startIndex_; }
  /// Whether the backdrop takes its colours from the picture shown.
  bool dynamicBackground = false;
  /// The close button's text, one setting for every viewer of the process.
  static std::string& closeButtonText();
  /// Closes the viewer as the user would.
  void close();

 protected:
  bool isShownByHost() const override { return true; }
  void presentationWillBegin() override;
  void dismissalWillBegin() override;

 private:
  std::vector<ImageViewerItem> images_;
  std::size_t startIndex_;
};

}  // namespace wombat::ui
