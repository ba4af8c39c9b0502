#pragma once

#include <memory>
#include <vector>

#include "wombat/platform/desktop/page_clip_box.h"
#include "wombat/platform/ui/animation_presentation.h"
#include "wombat/platform/ui/geometry.h"

namespace wombat::ui {
class View;
}  // namespace wombat::ui

namespace wombat::web {
class WebKitWebEngine;
class WebView;
}  // namespace wombat::web

namespace wombat::desktop {

/// Below this opacity a view is not drawn and takes no events.
inline constexpr double kInvisible = 0.01;

/// The WebKit engine of `view` when it is a web view showing a live page, else null.
web::WebKitWebEngine* liveEngine(const ui::View& view);
/// Whether `view` is a web view showing a live page (its own GTK widget draws and takes events).
bool isLivePage(const ui::View& view);
/// Whether `view` and its ancestors are shown.
bool isShown(const ui::View& view);

/// The screen point of the top-left corner of `view`'s bounds as this frame shows it: moved as far
/// as the running animations in `presentations` (none: the model's values) move it and its
/// ancestors (turns and scales are left out).
ui::Point shownOrigin(const ui::View& view, const ui::LayerPresentations* presentations);
/// `view`'s visible part on the screen: its bounds cut by every clipping ancestor, where this frame
/// shows them.
ui::Rect visibleScreenRect(const ui::View& view, const ui::LayerPresentations* presentations = nullptr);
/// What the running animations show of `view`'s layer in this frame, if they move it.
const ui::LayerPresentation* presentationOf(const ui::View& view, const ui::LayerPresentations* presentations);

/// The pixels a screen rect touches, in the widgets' coordinates.
WidgetRect widgetRectOf(const ui::Rect& rect);

/// The live pages of `view`'s shown subtree, in drawing order.
void collectLivePages(const std::shared_ptr<ui::View>& view, std::vector<std::shared_ptr<web::WebView>>& pages);

}  // namespace wombat::desktop
