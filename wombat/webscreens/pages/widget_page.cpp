/*
 * Joins the CDN base, a fixed folder, the widget version and a path chosen by the mode's kind into
 * a page address such as ".../external-widget/test/0.4.4/ios/list/".
 */
#include "wombat/webscreens/pages/widget_page.h"

#include "wombat/api/api_base_url.h"

namespace wombat {

const char* WidgetPageMode::pagePath() const {
  switch (kind_) {
    case Kind::calendly:
      return "/ios/calendly";
    case Kind::messages:
      return "/ios/";
    case Kind::dialogs:
      return "/ios/list/";
    case Kind::popup:
      return "/ios/popup/";
  }
  // A value outside the four enumerators falls back to the messages path.
  return "/ios/";
}

std::string WidgetPageMode::pageUrl() const {
  // No slash is inserted after the base, so the base has to end with one.
  return widgetBaseUrl() + "external-widget/test/" + kWidgetVersion + pagePath();
}

}  // namespace wombat
