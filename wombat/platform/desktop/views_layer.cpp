#include "wombat/platform/desktop/views_layer.h"

#include <gtk/gtk.h>

typedef struct {
  GtkFixed parent;
} WombatViewsLayer;
typedef struct {
  GtkFixedClass parentClass;
} WombatViewsLayerClass;

G_DEFINE_TYPE(WombatViewsLayer, wombat_views_layer, GTK_TYPE_FIXED)

namespace wombat::desktop {
namespace {

// Never destroyed: a widget may ask for its accessible object while the process exits.
ViewsLayerAccessibleProvider& accessibleProvider() {
  static auto* provider = new ViewsLayerAccessibleProvider();
  return *provider;
}

}  // namespace

GtkWidget* newViewsLayer() { return GTK_WIDGET(g_object_new(wombat_views_layer_get_type(), nullptr)); }

void setViewsLayerAccessibleProvider(ViewsLayerAccessibleProvider provider) {
  accessibleProvider() = std::move(provider);
}

}  // namespace wombat::desktop

static AtkObject* wombatViewsLayerAccessible(GtkWidget* widget) {
  // The provider's object is made once and lives as long as the widget.
  static const char* const kKey = "wombat-accessible";
  if (auto* kept = static_cast<AtkObject*>(g_object_get_data(G_OBJECT(widget), kKey))) return kept;
  if (const auto& provider = wombat::desktop::accessibleProvider()) {
    if (AtkObject* object = provider(widget)) {
      g_object_set_data_full(G_OBJECT(widget), kKey, object, g_object_unref);
      return object;
    }
  }
  return GTK_WIDGET_CLASS(wombat_views_layer_parent_class)->get_accessible(widget);
}

static void wombat_views_layer_class_init(WombatViewsLayerClass* klass) {
  GTK_WIDGET_CLASS(klass)->get_accessible = &wombatViewsLayerAccessible;
}

static void wombat_views_layer_init(WombatViewsLayer*) {}
