#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "wombat/platform/ui/image.h"
#include "wombat/platform/ui/render/render.h"
#include "wombat/platform/ui/view.h"
#include "wombat/platform/web/web_engine.h"

namespace wombat::web {

/// A page snapshot as a view-layer image of one pixel a point; none when the snapshot is empty or
/// its pixels are fewer than its size and stride need.
std::optional<ui::Image> imageOf(const PageSnapshot& snapshot);

/// Draws `root` like `ui::render`, and each shown web view in its tree with the page its engine
/// draws (the engine's snapshot; the recording engine's is a blank white page): the page goes over
/// the web view's frame, above the page's scroll view background and below whatever lies over the
/// page. Engines answer in their own time: `completion` gets the picture once every engine has
/// answered (before this returns when they all answer at once, as the recording engine does),
/// drawn from the tree as it stands then; an engine that never answers holds it back. A web view
/// whose engine cannot draw its page is drawn as it is. Main thread only.
void renderWithPages(std::shared_ptr<const ui::View> root, ui::RenderOptions options,
                     std::function<void(ui::Image)> completion);

}  // namespace wombat::web
