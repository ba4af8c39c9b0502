#pragma once

#include <string>

namespace wombat {

/// Which widget page a web view shows. The scheduling page carries its link and signature, which
/// the scheduling screen hands to the page after it loaded; they are not part of the page URL.
class WidgetPageMode {
 public:
  enum class Kind { calendly, messages, dialogs, popup };

  static WidgetPageMode calendly(std::string url, std::string signature) {
    WidgetPageMode mode(Kind::calendly);
    mode.url_ = std::move(url);
    mode.signature_ = std::move(signature);
    return mode;
  }
  static WidgetPageMode messages() { return WidgetPageMode(Kind::messages); }
  static WidgetPageMode dialogs() { return WidgetPageMode(Kind::dialogs); }
  static WidgetPageMode popup() { return WidgetPageMode(Kind::popup); }

  Kind kind() const { return kind_; }
  /// The scheduling link; empty for the other pages.
  const std::string& url() const { return url_; }
  /// The scheduling link's signature; empty for the other pages.
  const std::string& signature() const { return signature_; }

  /// The page's path below the widget version ("/ios/", "/ios/list/", ...).
  const char* pagePath() const;
  /// The page URL: the widget CDN base (see `widgetBaseUrl()`), "external-widget/test/", the
  /// widget version and the page path.
  std::string pageUrl() const;

  friend bool operator==(const WidgetPageMode&, const WidgetPageMode&) = default;

 private:
  explicit WidgetPageMode(Kind kind) : kind_(kind) {}
  Kind kind_;
  std::string url_;
  std::string signature_;
};

/// The version of the widget pages the library speaks to.
inline constexpr const char* kWidgetVersion = "0.4.4";

}  // namespace wombat
