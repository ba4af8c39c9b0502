/*
 * Hands links, files, clipboard text and alerts to GIO and GTK, and logs failures without the
 * address or path concerned. Links and files go through a scheme or existence check before they
 * meet in launchDefault. Alerts live in alerts_, keyed by controller address, where a heap record
 * ties the dialog to its alert and serves as the data of its signal handlers. That record must
 * therefore outlive the handlers: they are disconnected before it is freed, except in onDestroy,
 * where the dialog itself is going. Results for controllers are posted to the main queue rather
 * than delivered inside the call.
 */
#include "wombat/platform/desktop/gio_host_services.h"

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <string_view>

#include "wombat/platform/log/system_log.h"
#include "wombat/platform/runloop/main_queue.h"
#include "wombat/platform/ui/activity_view_controller.h"
#include "wombat/platform/ui/alert_controller.h"
#include "wombat/platform/ui/image_viewer_controller.h"

namespace wombat::desktop {

namespace {

constexpr std::string_view kCategory = "HostServices";

void logFailure(std::string_view what, const GError* error = nullptr) {
  std::string text(what);
  if (error != nullptr) text += std::string(": ") + error->message;
  log::SystemLog::write("WombatSDK", kCategory, log::Level::error, text);
}

// Owns a GError for the length of a call.
struct ErrorHolder {
  GError* error = nullptr;
  ~ErrorHolder() {
    if (error != nullptr) g_error_free(error);
  }
};

// The scheme of `url` in lower case; empty when it has none.
std::string schemeOf(const std::string& url) {
  // Null for text without a scheme, such as "/tmp/a.txt", which callers then see as an empty
  // string.
  char* scheme = g_uri_parse_scheme(url.c_str());
  if (scheme == nullptr) return {};
  char* lower = g_ascii_strdown(scheme, -1);
  std::string result(lower);
  g_free(lower);
  g_free(scheme);
  return result;
}

// Launches the default handler of `uri`, with the display's launch context when there is one (so
// the launched application gets startup notification and the right screen).
bool launchDefault(const std::string& uri, std::string_view what) {
  GdkDisplay* display = gdk_display_get_default();
  GAppLaunchContext* context =
      display != nullptr ? G_APP_LAUNCH_CONTEXT(gdk_display_get_app_launch_context(display)) : nullptr;
  ErrorHolder failure;
  const bool launched = g_app_info_launch_default_for_uri(uri.c_str(), context, &failure.error) != FALSE;
  // The launch context is a new reference owned here, so it is released whether or not the launch
  // worked.
  if (context != nullptr) g_object_unref(context);
  // The address itself stays out of the log: it may carry a user's data.
  if (!launched) logFailure(std::string("could not open ") + std::string(what), failure.error);
  return launched;
}

// GTK owns the clipboard object, so callers must not release it. Without a display there is none
// to ask for, and the result is null.
GtkClipboard* systemClipboard() {
  if (gdk_display_get_default() == nullptr) return nullptr;
  return gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
}

// A non-empty plain title wins over the attributed one; with neither the title is empty.
// alertMessageOf chooses the same way.
std::string alertTitleOf(const ui::AlertController& alert) {
  if (alert.alertTitle() && !alert.alertTitle()->empty()) return *alert.alertTitle();
  if (alert.attributedTitle()) return alert.attributedTitle()->string;
  return {};
}

std::string alertMessageOf(const ui::AlertController& alert) {
  if (alert.message() && !alert.message()->empty()) return *alert.message();
  if (alert.attributedMessage()) return alert.attributedMessage()->string;
  return {};
}

}  // namespace

// A dialog on screen and the alert it shows.
struct GioHostServices::ShownAlert {
  GioHostServices* services;
  const ui::AlertController* key;
  // Weak, so an open dialog does not keep its controller alive.
  std::weak_ptr<ui::AlertController> alert;
  GtkWidget* dialog;
  std::optional<std::size_t> cancelIndex;
};

GioHostServices::GioHostServices(GtkWindow* parent) : parent_(parent) {
  // GObject sets parent_ to null when the host's window is finalized, so later dialogs stand alone
  // instead of using a dead pointer.
  if (parent_ != nullptr) g_object_add_weak_pointer(G_OBJECT(parent_), reinterpret_cast<gpointer*>(&parent_));
}

GioHostServices::~GioHostServices() {
  auto alerts = std::move(alerts_);
  for (auto& [key, shown] : alerts) {
    // Disconnected first, so destroying the dialog does not call onDestroy on a record that is
    // being torn down.
    g_signal_handlers_disconnect_by_data(shown->dialog, shown.get());
    gtk_widget_destroy(shown->dialog);
  }
  // The window may outlive this object; without this, GObject would later write null into freed
  // memory.
  if (parent_ != nullptr) g_object_remove_weak_pointer(G_OBJECT(parent_), reinterpret_cast<gpointer*>(&parent_));
}

bool GioHostServices::openURL(const std::string& url) {
  const std::string scheme = schemeOf(url);
  // A previewed download comes as a file URL: it opens in the file's own application.
  if (scheme == "file") return openFile(url);
  if (scheme != "http" && scheme != "https") {
    logFailure("refused to open a link that is not http or https");
    return false;
  }
  // Schemes are case-insensitive but the handler lookup is not: "HTTPS://" goes as "https://".
  return launchDefault(scheme + url.substr(scheme.size()), "a link in the browser");
}

bool GioHostServices::openFile(const std::string& pathOrFileURL) {
  GFile* file = schemeOf(pathOrFileURL) == "file" ? g_file_new_for_uri(pathOrFileURL.c_str())
                                                  : g_file_new_for_path(pathOrFileURL.c_str());
  char* uri = g_file_get_uri(file);
  const bool exists = g_file_query_exists(file, nullptr) != FALSE;
  g_object_unref(file);
  std::string fileURI(uri);
  g_free(uri);
  if (!exists) {
    logFailure("could not open a file that does not exist");
    return false;
  }
  return launchDefault(fileURI, "a file with its application");
}

void GioHostServices::showShareSheet(const std::shared_ptr<ui::ActivityViewController>& sheet) {
  // Failures are logged by openFile and do not stop the remaining items; the sheet finishes either
  // way.
  for (const auto& item : sheet->activityItems()) openFile(item);
  // The sheet ends once the files are handed on, after the presentation that showed it.
  runloop::MainQueue::shared().post([weak = std::weak_ptr<ui::ActivityViewController>(sheet)] {
    if (auto shown = weak.lock()) shown->finish();
  });
}

void GioHostServices::showImageViewer(const std::shared_ptr<ui::ImageViewerController>& viewer) {
  const auto& images = viewer->images();
  // Guards against an empty list, a start index past its end and an image without an address.
  if (viewer->startIndex() < images.size() && images[viewer->startIndex()].imageURL) {
    const std::string& url = *images[viewer->startIndex()].imageURL;
    const std::string scheme = schemeOf(url);
    if (scheme == "http" || scheme == "https") {
      openURL(url);
    } else {
      openFile(url);
    }
  } else {
    logFailure("the image viewer has no picture to open");
  }
  // Posted even when nothing could be opened, so the viewer does not stay up. The weak pointer
  // makes it a no-op if the viewer is gone by then.
  runloop::MainQueue::shared().post([weak = std::weak_ptr<ui::ImageViewerController>(viewer)] {
    if (auto shown = weak.lock()) shown->close();
  });
}

bool GioHostServices::setPasteboardString(const std::string& text) {
  GtkClipboard* clipboard = systemClipboard();
  if (clipboard == nullptr) {
    logFailure("no display: the clipboard is not available");
    return false;
  }
  gtk_clipboard_set_text(clipboard, text.data(), static_cast<int>(text.size()));
  return true;
}

std::optional<std::string> GioHostServices::pasteboardString() const {
  GtkClipboard* clipboard = systemClipboard();
  if (clipboard == nullptr) return std::nullopt;
  // Runs the main loop while it waits for the clipboard's owner, so other events may be handled
  // before it returns. Null means the clipboard gave no text.
  char* text = gtk_clipboard_wait_for_text(clipboard);
  if (text == nullptr) return std::nullopt;
  std::string result(text);
  g_free(text);
  return result;
}

void GioHostServices::showAlert(const std::shared_ptr<ui::AlertController>& alert) {
  if (gdk_display_get_default() == nullptr) {
    logFailure("no display: an alert is not shown");
    return;
  }
  // Showing an alert again replaces its dialog, so there is at most one per controller.
  hideAlert(*alert);
  const std::string title = alertTitleOf(*alert);
  const std::string message = alertMessageOf(*alert);
  // The title goes in through "%s", so a percent sign in it is not read as a format.
  GtkWidget* dialog = gtk_message_dialog_new(parent_, GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_OTHER,
                                             GTK_BUTTONS_NONE, "%s", title.c_str());
  if (!message.empty()) gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", message.c_str());
  auto shown = std::make_unique<ShownAlert>(ShownAlert{this, alert.get(), alert, dialog, std::nullopt});
  const auto& actions = alert->actions();
  for (std::size_t i = 0; i < actions.size(); ++i) {
    // The response id is the action's index. GTK's own response codes are negative, so the two
    // cannot collide.
    GtkWidget* button = gtk_dialog_add_button(GTK_DIALOG(dialog), actions[i]->title().c_str(), static_cast<int>(i));
    gtk_widget_set_sensitive(button, actions[i]->isEnabled());
    if (actions[i]->style() == ui::AlertActionStyle::destructive) {
      gtk_style_context_add_class(gtk_widget_get_style_context(button), GTK_STYLE_CLASS_DESTRUCTIVE_ACTION);
    }
    // The first cancel action counts, should there be several.
    if (actions[i]->style() == ui::AlertActionStyle::cancel && !shown->cancelIndex) shown->cancelIndex = i;
  }
  // Escape and the close button mean the cancel action; an alert without one waits for a choice.
  gtk_window_set_deletable(GTK_WINDOW(dialog), shown->cancelIndex.has_value());
  // Modal only over a parent; a dialog standing alone blocks no window.
  gtk_window_set_modal(GTK_WINDOW(dialog), parent_ != nullptr);
  g_signal_connect(dialog, "response", G_CALLBACK(&GioHostServices::onResponse), shown.get());
  // The host may destroy its window, and the dialog with it, before the alert is dismissed.
  g_signal_connect(dialog, "destroy", G_CALLBACK(&GioHostServices::onDestroy), shown.get());
  // Moving the unique_ptr leaves the record at the same address, so the pointer given to the
  // handlers stays valid.
  alerts_[alert.get()] = std::move(shown);
  gtk_widget_show_all(dialog);
}

void GioHostServices::hideAlert(const ui::AlertController& alert) {
  auto found = alerts_.find(&alert);
  if (found == alerts_.end()) return;
  GtkWidget* dialog = found->second->dialog;
  // The dialog's handlers point at the record that goes now.
  g_signal_handlers_disconnect_by_data(dialog, found->second.get());
  // Erased before the dialog is destroyed, so alerts_ does not list a dialog on its way out; the
  // local `dialog` keeps the pointer for the last step.
  alerts_.erase(found);
  gtk_widget_destroy(dialog);
}

GtkWidget* GioHostServices::dialogOf(const ui::AlertController& alert) const {
  auto found = alerts_.find(&alert);
  return found == alerts_.end() ? nullptr : found->second->dialog;
}

void GioHostServices::onResponse(GtkWidget*, int response, void* data) {
  auto* shown = static_cast<ShownAlert*>(data);
  std::optional<std::size_t> index;
  // With [Retry, Delete, Cancel], a click on Delete responds 1, while closing responds
  // GTK_RESPONSE_DELETE_EVENT and becomes index 2.
  if (response >= 0) {
    index = static_cast<std::size_t>(response);
  } else if (response == GTK_RESPONSE_DELETE_EVENT) {
    index = shown->cancelIndex;
  }
  // Other negative responses, and closing an alert without a cancel action, choose nothing.
  if (!index) return;
  // Copied out because hideAlert frees `shown`; nothing may read the record after that call.
  auto alert = shown->alert;
  const std::size_t chosen = *index;
  // Choosing dismisses the alert, which takes the dialog away through hideAlert.
  shown->services->hideAlert(*shown->key);
  // The action runs from the queue, after this signal handler has returned and with the dialog
  // already gone. It is dropped if the controller has died meanwhile.
  runloop::MainQueue::shared().post([alert, chosen] {
    if (auto controller = alert.lock()) controller->chooseAction(chosen);
  });
}

// Reached when something other than hideAlert or the destructor destroys the dialog, since both
// disconnect it first. It forgets the record without choosing an action.
void GioHostServices::onDestroy(GtkWidget*, void* data) {
  auto* shown = static_cast<ShownAlert*>(data);
  auto& alerts = shown->services->alerts_;
  auto found = alerts.find(shown->key);
  // Compares the record as well as the key, so a newer dialog for the same alert would not be
  // dropped. Erasing frees `shown`, so it comes last.
  if (found != alerts.end() && found->second.get() == shown) alerts.erase(found);
}

}  // namespace wombat::desktop
