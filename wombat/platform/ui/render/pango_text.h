#pragma once

#include <glib-object.h>
#include <pango/pangocairo.h>

#include <memory>
#include <string>

#include "wombat/platform/ui/font.h"
#include "wombat/platform/ui/text_metrics.h"

namespace wombat::ui {

/// Releases a GLib object (a Pango layout) when it goes out of scope.
struct GObjectDeleter {
  void operator()(gpointer object) const { g_object_unref(object); }
};
using PangoLayoutPtr = std::unique_ptr<PangoLayout, GObjectDeleter>;

/// The family that stands for the system font: DejaVu Sans, installed with the library's packages.
inline constexpr const char* kSystemFontFamily = "DejaVu Sans";

/// A Pango layout of `text` in `font`, sized in points (one point one device unit, unhinted, so
/// measurements do not depend on the screen), wrapped and shortened as `container` says. Its
/// width leaves out the container's line-fragment padding. For the main thread: the Pango
/// context behind it is shared and not thread-safe.
PangoLayoutPtr makeLayout(const std::string& text, const Font& font, const TextContainer& container);

}  // namespace wombat::ui
