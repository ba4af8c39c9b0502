#pragma once

#include <optional>
#include <string>
#include <utility>

namespace wombat {

/// A failure that can be shown to the user: a text to show (`custom`, `debug`), no internet, or
/// nothing to show (`empty`).
class UIRepresentableError {
 public:
  enum class Kind { custom, debug, noInternet, empty };

  static UIRepresentableError custom(std::string text) { return {Kind::custom, std::move(text)}; }
  static UIRepresentableError debug(std::string text) { return {Kind::debug, std::move(text)}; }
  static UIRepresentableError noInternet() { return {Kind::noInternet, {}}; }
  static UIRepresentableError empty() { return {Kind::empty, {}}; }

  Kind kind() const { return kind_; }
  /// The text of `custom` and `debug`; absent for `noInternet` and `empty`.
  std::optional<std::string> text() const {
    if (kind_ == Kind::custom || kind_ == Kind::debug) return text_;
    return std::nullopt;
  }

  friend bool operator==(const UIRepresentableError&, const UIRepresentableError&) = default;

 private:
  UIRepresentableError(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}

  Kind kind_;
  std::string text_;
};

}  // namespace wombat
