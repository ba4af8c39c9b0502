// Drives the desktop host services in a process of its own, so that a test can give it a scratch
// desktop (XDG folders with a fake browser, read by GLib once per process) or a display of its own.
// Arguments, one line of output each:
//   "url:<address>", "file:<path or file URL>": "opened" or "failed";
//   "alerts": needs a display; shows two alerts as the user would meet them and answers them as
//             the user would, printing what was shown and chosen;
//   "clipboard:<text>": puts the text on the system clipboard and reads it back.
#include <gtk/gtk.h>

#include <cstdio>
#include <memory>
#include <string>

#include "wombat/platform/desktop/gio_host_services.h"
#include "wombat/platform/runloop/main_queue.h"
#include "wombat/platform/ui/alert_controller.h"

namespace {

using wombat::ui::AlertAction;
using wombat::ui::AlertActionStyle;
using wombat::ui::AlertController;

std::shared_ptr<AlertController> makeAlert(const char* title, bool withCancel, std::string& chosen) {
  auto alert = std::make_shared<AlertController>(std::string(title), std::string("Details"),
                                                 wombat::ui::AlertStyle::actionSheet);
  auto note = [&chosen](const AlertAction& action) { chosen = action.title(); };
  alert->addAction(std::make_shared<AlertAction>("Retry", AlertActionStyle::default_, note));
  alert->addAction(std::make_shared<AlertAction>("Delete", AlertActionStyle::destructive, note));
  if (withCancel) alert->addAction(std::make_shared<AlertAction>("Cancel", AlertActionStyle::cancel, note));
  return alert;
}

std::string buttonsOf(GtkWidget* dialog) {
  std::string titles;
  for (int response = 0;; ++response) {
    GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), response);
    if (button == nullptr || !GTK_IS_BUTTON(button)) break;
    titles += std::string(titles.empty() ? "" : ",") + gtk_button_get_label(GTK_BUTTON(button));
  }
  return titles;
}

// Shows an alert, closes it with Escape's response, then picks `index` if it is still shown.
void alertRound(wombat::desktop::GioHostServices& services, const char* title, bool withCancel, int index) {
  std::string chosen;
  auto alert = makeAlert(title, withCancel, chosen);
  services.showAlert(alert);
  GtkWidget* dialog = services.dialogOf(*alert);
  if (dialog == nullptr) {
    std::printf("%s: not shown\n", title);
    return;
  }
  std::printf("%s: shown [%s] %s\n", title, buttonsOf(dialog).c_str(),
              gtk_widget_get_visible(dialog) ? "visible" : "hidden");
  gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_DELETE_EVENT);
  wombat::runloop::MainQueue::shared().runPending();
  if (services.dialogOf(*alert) != nullptr) gtk_dialog_response(GTK_DIALOG(dialog), index);
  wombat::runloop::MainQueue::shared().runPending();
  std::printf("%s: chose %s, %s\n", title, chosen.empty() ? "nothing" : chosen.c_str(),
              services.dialogOf(*alert) ? "still shown" : "gone");
}

}  // namespace

int main(int argc, char** argv) {
  wombat::desktop::GioHostServices services(nullptr);
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "alerts") {
      if (!gtk_init_check(nullptr, nullptr)) {
        std::printf("no display\n");
        continue;
      }
      alertRound(services, "With cancel", true, 0);
      alertRound(services, "Without cancel", false, 1);
      continue;
    }
    if (argument.rfind("clipboard:", 0) == 0) {
      const bool set = services.setPasteboardString(argument.substr(10));
      const auto read = services.pasteboardString();
      std::printf("%s %s\n", set ? "set" : "not set", read ? read->c_str() : "(none)");
      continue;
    }
    bool opened = false;
    if (argument.rfind("url:", 0) == 0) {
      opened = services.openURL(argument.substr(4));
    } else if (argument.rfind("file:", 0) == 0) {
      opened = services.openFile(argument.substr(5));
    }
    std::printf("%s\n", opened ? "opened" : "failed");
  }
  return 0;
}
