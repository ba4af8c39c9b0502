#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace wombat {

/// A rectangle in a view's coordinates.
struct Rect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

/// What a screen's state layer shows over its content: a spinner, an empty-state panel, an
/// error panel, or nothing.
class NavigationViewState {
 public:
  enum class Kind { frameLoading, zeroData, hide, connectError, serverError, fullscreenLoading, contentLoading };

  /// Spinner laid out in `frame`.
  static NavigationViewState frameLoading(Rect frame) { return NavigationViewState(Kind::frameLoading, frame); }
  /// Empty-state panel with the caller's texts and no retry button.
  static NavigationViewState zeroData(std::string title, std::string description) {
    return NavigationViewState(Kind::zeroData, Texts{std::move(title), std::move(description)});
  }
  static NavigationViewState hide() { return NavigationViewState(Kind::hide, std::monostate{}); }
  static NavigationViewState connectError() { return NavigationViewState(Kind::connectError, std::monostate{}); }
  static NavigationViewState serverError() { return NavigationViewState(Kind::serverError, std::monostate{}); }
  static NavigationViewState fullscreenLoading() {
    return NavigationViewState(Kind::fullscreenLoading, std::monostate{});
  }
  static NavigationViewState contentLoading() { return NavigationViewState(Kind::contentLoading, std::monostate{}); }

  Kind kind() const { return kind_; }
  /// The rectangle of `frameLoading`; null for every other case.
  const Rect* frame() const { return std::get_if<Rect>(&payload_); }

  /// The panel's title: the caller's for `zeroData`, the no-internet title for `connectError`,
  /// the server-error title for every other case.
  std::string getTitle() const;
  /// The panel's description, chosen like the title.
  std::string getDesc() const;
  /// True for `zeroData` alone; every other state offers the retry button.
  bool isButtonHidden() const { return kind_ == Kind::zeroData; }

  friend bool operator==(const NavigationViewState& a, const NavigationViewState& b) {
    return a.kind_ == b.kind_ && a.payload_ == b.payload_;
  }

  /// Installs the localised-text lookup (key to text). The texts are looked up once, on first use
  /// after installing; without a lookup (no library bundle) they are empty.
  static void setTextLookup(std::function<std::string(std::string_view key)> lookup);

 private:
  struct Texts {
    std::string title;
    std::string description;
    friend bool operator==(const Texts&, const Texts&) = default;
  };
  using Payload = std::variant<std::monostate, Rect, Texts>;

  NavigationViewState(Kind kind, Payload payload) : kind_(kind), payload_(std::move(payload)) {}

  Kind kind_;
  Payload payload_;
};

}  // namespace wombat
