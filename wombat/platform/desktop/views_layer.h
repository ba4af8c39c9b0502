#pragma once

#include <functional>

typedef struct _GtkWidget GtkWidget;
typedef struct _AtkObject AtkObject;

namespace wombat::desktop {

/// Answers the accessible object of a views layer: a new reference, or null for GTK's default.
using ViewsLayerAccessibleProvider = std::function<AtkObject*(GtkWidget* widget)>;

/// A new views layer (floating reference): a GtkFixed the display draws the library's views in,
/// holding the live pages as its children, which GTK draws after (above) what it drew itself.
GtkWidget* newViewsLayer();

/// Sets where views layers get their accessible object; each layer asks once and keeps it.
void setViewsLayerAccessibleProvider(ViewsLayerAccessibleProvider provider);

}  // namespace wombat::desktop
