#pragma once

typedef struct _GtkWidget GtkWidget;

namespace wombat::desktop {

/// A rectangle in whole pixels of a GTK container's coordinates.
struct WidgetRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const WidgetRect&, const WidgetRect&) = default;
};

/// A new box that shows its child (a live page) only inside its own area, as a clipping superview
/// does: a GtkFixed with a GDK window of its own, sized as `placePageInClipBox` says whatever its
/// child's size. Floating reference, as GTK's constructors answer.
GtkWidget* newPageClipBox();

/// Puts `box` (into `layer`, a GtkFixed, if it is not there yet) at `visible` and `page` (into the
/// box if it is not there yet) at `frame`, both in `layer`'s coordinates; an empty `visible` hides
/// the box. Moves only what changed.
void placePageInClipBox(GtkWidget* layer, GtkWidget* box, GtkWidget* page, WidgetRect visible, WidgetRect frame);

}  // namespace wombat::desktop
