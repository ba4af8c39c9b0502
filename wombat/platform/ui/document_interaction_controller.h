#pragma once

#include <memory>
#include <string>

namespace wombat::ui {

class DocumentInteractionController;
class ViewController;

/// Says from which screen a file preview is presented; without an answer there is no preview.
class DocumentInteractionControllerDelegate {
 public:
  virtual ~DocumentInteractionControllerDelegate() = default;
  /// The controller the preview of `controller`'s file is presented from; none: no preview.
  virtual std::shared_ptr<ViewController> documentInteractionControllerViewControllerForPreview(
      DocumentInteractionController& controller) = 0;
};

/// Previews one local file. On a desktop the preview is the host's own viewer for the file, which
/// the host services open; the delegate still decides whether there is a screen to preview from.
class DocumentInteractionController {
 public:
  /// A controller for the file at `url` (a file URL).
  explicit DocumentInteractionController(std::string url) : url_(std::move(url)) {}

  const std::string& url() const { return url_; }
  std::shared_ptr<DocumentInteractionControllerDelegate> delegate() const { return delegate_.lock(); }
  /// Held weakly, as every delegate.
  void setDelegate(const std::shared_ptr<DocumentInteractionControllerDelegate>& delegate) { delegate_ = delegate; }

  /// Opens the preview when the delegate names a screen to present it from; false otherwise.
  bool presentPreview(bool animated);

 private:
  std::string url_;
  std::weak_ptr<DocumentInteractionControllerDelegate> delegate_;
};

}  // namespace wombat::ui
