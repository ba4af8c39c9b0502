#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "wombat/platform/ui/host_services.h"

typedef struct _GtkWindow GtkWindow;
typedef struct _GtkWidget GtkWidget;

namespace wombat::desktop {

/// The host services of a GTK desktop: links open in the default browser and files in their default
/// applications (GIO), alerts and action sheets are GTK dialogs over the host's window, and the
/// pasteboard is the system clipboard. What fails is logged and reported, never thrown.
class GioHostServices : public ui::HostServices {
 public:
  /// `parent`: the host's window that dialogs stand over (may be null: dialogs stand alone).
  explicit GioHostServices(GtkWindow* parent = nullptr);
  ~GioHostServices() override;
  GioHostServices(const GioHostServices&) = delete;
  GioHostServices& operator=(const GioHostServices&) = delete;

  void showAlert(const std::shared_ptr<ui::AlertController>& alert) override;
  void hideAlert(const ui::AlertController& alert) override;
  /// Opens the offered files with their default applications, then ends the sheet.
  void showShareSheet(const std::shared_ptr<ui::ActivityViewController>& sheet) override;
  void hideShareSheet(const ui::ActivityViewController& sheet) override {}
  /// Opens the pictures' local files or http(s) addresses outside the library, then closes the viewer.
  void showImageViewer(const std::shared_ptr<ui::ImageViewerController>& viewer) override;
  void hideImageViewer(const ui::ImageViewerController& viewer) override {}
  void showToastActivity(const std::shared_ptr<ui::View>& view, ui::Point center) override {}
  void hideToastActivity(const std::shared_ptr<ui::View>& view) override {}
  /// Opens an http or https URL in the default browser and a file URL with the file's default
  /// application; other schemes are refused.
  bool openURL(const std::string& url) override;
  bool setPasteboardString(const std::string& text) override;
  std::optional<std::string> pasteboardString() const override;

  /// Opens a local file (a path or a file:// URL) with its default application.
  bool openFile(const std::string& pathOrFileURL);
  /// The dialog that shows `alert`, while it is shown (tests).
  GtkWidget* dialogOf(const ui::AlertController& alert) const;

 private:
  struct ShownAlert;
  static void onResponse(GtkWidget* dialog, int response, void* data);
  static void onDestroy(GtkWidget* dialog, void* data);

  GtkWindow* parent_;
  std::map<const ui::AlertController*, std::unique_ptr<ShownAlert>> alerts_;
};

}  // namespace wombat::desktop
