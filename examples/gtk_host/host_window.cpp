/*
 * Builds the demo's host page, a plain GTK window for the chat to attach to, and keeps its status
 * line up to date. The widgets used later are stored in a HostWindow, which the button's click
 * handler also gets as its data to count clicks and report them through setStatus.
 */
#include "host_window.h"

namespace gtk_host {
namespace {

void helloClicked(GtkButton*, gpointer data) {
  auto* host = static_cast<HostWindow*>(data);
  ++host->clicks;
  setStatus(*host, "The host's own button was clicked " + std::to_string(host->clicks) + " time(s).");
}

GtkWidget* paragraph(const char* text) {
  GtkWidget* label = gtk_label_new(text);
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  // Without this a label centres its text in the width it is given.
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  return label;
}

}  // namespace

// The caller owns the returned object and shows the window itself. The object must outlive the
// button, whose handler holds a raw pointer to it.
HostWindow* makeHostWindow(int width, int height) {
  auto* host = new HostWindow();
  host->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(host->window), "Parcel tracker");
  gtk_window_set_default_size(GTK_WINDOW(host->window), width, height);

  GtkWidget* page = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
  gtk_container_set_border_width(GTK_CONTAINER(page), 20);
  GtkWidget* title = gtk_label_new(nullptr);
  gtk_label_set_markup(GTK_LABEL(title), "<span size='x-large' weight='bold'>Parcel tracker</span>");
  gtk_label_set_xalign(GTK_LABEL(title), 0);
  gtk_box_pack_start(GTK_BOX(page), title, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(page),
                     paragraph("Your parcel 4711 left the warehouse and is on its way. Questions? The chat "
                               "button in the corner opens a conversation with our support team."),
                     FALSE, FALSE, 0);
  GtkWidget* entry = gtk_entry_new();
  gtk_entry_set_placeholder_text(GTK_ENTRY(entry), "Track another parcel number");
  gtk_box_pack_start(GTK_BOX(page), entry, FALSE, FALSE, 0);
  host->entry = entry;
  host->status = paragraph("Signing in to the support service…");
  gtk_box_pack_start(GTK_BOX(page), host->status, FALSE, FALSE, 0);

  // The host's own button at the bottom, left of the corner where the chat button floats.
  GtkWidget* filler = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  // The only child packed to expand: it takes the spare height and so pushes the button's row to
  // the bottom.
  gtk_box_pack_start(GTK_BOX(page), filler, TRUE, TRUE, 0);
  // Packed straight into the vertical page, the button would stretch across the full width and
  // reach under the chat button.
  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  host->helloButton = gtk_button_new_with_label("Say hello");
  gtk_widget_set_size_request(host->helloButton, 120, 44);
  gtk_box_pack_start(GTK_BOX(row), host->helloButton, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(page), row, FALSE, FALSE, 8);
  g_signal_connect(host->helloButton, "clicked", G_CALLBACK(&helloClicked), host);

  gtk_container_add(GTK_CONTAINER(host->window), page);
  return host;
}

// Sets plain text, not markup, so a failure reason containing < or & shows as it is.
void setStatus(HostWindow& host, const std::string& text) { gtk_label_set_text(GTK_LABEL(host.status), text.c_str()); }

}  // namespace gtk_host
