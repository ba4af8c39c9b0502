#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "wombat/platform/ui/geometry.h"

namespace wombat {

using ui::Rect;

/// What a screen's state layer shows over its content: a spinner, an empty-state panel, an
/// error panel, or nothing.
class NavigationViewState {
 public:
  enum class Kind { frameLoading, zeroData, hide, connectError, serverError, fullscreenLoading, contentLoading };

  /// Spinner laid out in `frame`.
  static NavigationViewState frameLoading(Rect frame) {
    NavigationViewState state(Kind::frameLoading);
    state.frame_ = frame;
    return state;
  }
  /// Empty-state panel with the caller's texts and no retry button.
  static NavigationViewState zeroData(std::string title, std::string description) {
    NavigationViewState state(Kind::zeroData);
    state.title_ = std::move(title);
    state.description_ = std::move(description);
    return state;
  }
  static NavigationViewState hide() { return NavigationViewState(Kind::hide); }
  static NavigationViewState connectError() { return NavigationViewState(Kind::connectError); }
  static NavigationViewState serverError() { return NavigationViewState(Kind::serverError); }
  static NavigationViewState fullscreenLoading() { return NavigationViewState(Kind::fullscreenLoading); }
  static NavigationViewState contentLoading() { return NavigationViewState(Kind::contentLoading); }

  Kind kind() const { return kind_; }
  /// The rectangle of `frameLoading`; null for every other case.
  const Rect* frame() const { return kind_ == Kind::frameLoading ? &frame_ : nullptr; }

  /// The panel's title: the caller's for `zeroData`, the no-internet title for `connectError`,
  /// the server-error title for every other case.
  std::string getTitle() const;
  /// The panel's description, chosen like the title.
  std::string getDesc() const;
  /// True for `zeroData` alone; every other state offers the retry button.
  bool isButtonHidden() const { return kind_ == Kind::zeroData; }

  friend bool operator==(const NavigationViewState& a, const NavigationViewState& b) {
    if (a.kind_ != b.kind_) return false;
    if (a.kind_ == Kind::frameLoading) return a.frame_ == b.frame_;
    if (a.kind_ == Kind::zeroData) return a.title_ == b.title_ && a.description_ == b.description_;
    return true;
  }

  /// Replaces the localised-text lookup (key to text; by default the library bundle's texts, empty
  /// when that bundle is missing). The texts are looked up once, on first use after this call.
  static void setTextLookup(std::function<std::string(std::string_view key)> lookup);

 private:
  explicit NavigationViewState(Kind kind) : kind_(kind) {}

  Kind kind_;
  Rect frame_;               // frameLoading only
  std::string title_;        // zeroData only
  std::string description_;  // zeroData only
};

}  // namespace wombat
