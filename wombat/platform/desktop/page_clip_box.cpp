/*
 * Shows a page through a box that cuts off whatever lies outside the visible rectangle.
 * `placePageInClipBox` positions the box in the layer, then the page inside the box, and sizes
 * both. Its helpers compare with the current position and size first, so repeating a call with the
 * same rectangles sets neither again.
 */
#include "wombat/platform/desktop/page_clip_box.h"

#include <gtk/gtk.h>

#include <algorithm>

// A GtkFixed that asks for no size of its own: its size request alone decides its allocation, so a
// page larger than the visible part is cut by the box's window.
typedef struct {
  GtkFixed parent;
} WombatPageClipBox;
typedef struct {
  GtkFixedClass parentClass;
} WombatPageClipBoxClass;

G_DEFINE_TYPE(WombatPageClipBox, wombat_page_clip_box, GTK_TYPE_FIXED)

static void wombatPageClipBoxNoSize(GtkWidget*, gint* minimum, gint* natural) { *minimum = *natural = 0; }

static void wombat_page_clip_box_class_init(WombatPageClipBoxClass* klass) {
  GTK_WIDGET_CLASS(klass)->get_preferred_width = &wombatPageClipBoxNoSize;
  GTK_WIDGET_CLASS(klass)->get_preferred_height = &wombatPageClipBoxNoSize;
}

// A GtkFixed has no GDK window by default; with one of its own, the box clips its child's drawing
// to its area.
static void wombat_page_clip_box_init(WombatPageClipBox* box) { gtk_widget_set_has_window(GTK_WIDGET(box), TRUE); }

namespace wombat::desktop {
namespace {

void putOrMove(GtkWidget* fixed, GtkWidget* child, int x, int y) {
  if (gtk_widget_get_parent(child) == fixed) {
    gint oldX = 0, oldY = 0;
    gtk_container_child_get(GTK_CONTAINER(fixed), child, "x", &oldX, "y", &oldY, nullptr);
    if (oldX != x || oldY != y) gtk_fixed_move(GTK_FIXED(fixed), child, x, y);
    return;
  }
  // The container may hold the last reference to the child; this one keeps it alive between
  // leaving the old parent and entering the new.
  g_object_ref(child);
  if (GtkWidget* parent = gtk_widget_get_parent(child)) gtk_container_remove(GTK_CONTAINER(parent), child);
  gtk_fixed_put(GTK_FIXED(fixed), child, x, y);
  g_object_unref(child);
}

void requestSize(GtkWidget* widget, int width, int height) {
  gint oldWidth = -1, oldHeight = -1;
  gtk_widget_get_size_request(widget, &oldWidth, &oldHeight);
  if (oldWidth != width || oldHeight != height) gtk_widget_set_size_request(widget, width, height);
}

}  // namespace

GtkWidget* newPageClipBox() { return GTK_WIDGET(g_object_new(wombat_page_clip_box_get_type(), nullptr)); }

void placePageInClipBox(GtkWidget* layer, GtkWidget* box, GtkWidget* page, WidgetRect visible, WidgetRect frame) {
  const bool shown = visible.width > 0 && visible.height > 0;
  putOrMove(layer, box, visible.x, visible.y);
  // At least 1, since -1 would mean no size request at all.
  requestSize(box, std::max(1, visible.width), std::max(1, visible.height));
  // The page's position is relative to the box: with frame.x 80 and visible.x 100 it sits at -20,
  // so its left 20 pixels are cut.
  putOrMove(box, page, frame.x - visible.x, frame.y - visible.y);
  requestSize(page, std::max(1, frame.width), std::max(1, frame.height));
  gtk_widget_show(page);
  gtk_widget_set_visible(box, shown);
}

}  // namespace wombat::desktop
