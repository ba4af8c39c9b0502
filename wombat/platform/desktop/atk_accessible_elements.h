#pragma once

#include <memory>
#include <string>
#include <vector>

#include "wombat/platform/ui/view.h"
#include "wombat/platform/ui/window.h"

namespace wombat::desktop {

/// The accessible elements of `windows` in the order a screen reader reads them: the topmost
/// window first, and in each window its views front to back as laid out. A window that lies wholly
/// behind an opaque one is left out, as is everything below a modal window. A hidden or transparent
/// view and one whose elements are hidden hide their subtrees; a view that is an accessibility
/// element ends its branch; a view's own element list replaces its subviews; a modal view hides
/// the siblings before it (and so everything behind it). A web view is an element whose content
/// the engine exposes below it.
std::vector<std::shared_ptr<ui::View>> accessibleElements(const std::vector<std::shared_ptr<ui::Window>>& windows);

/// What a screen reader calls `view`: its accessibility label, else the text it shows (a label's
/// text, a button's title), else nothing. An empty label names nothing.
std::string accessibleName(const ui::View& view);

}  // namespace wombat::desktop
