#pragma once

#include <functional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace wombat {

/// One button of an action sheet: its title, its look and what a tap does.
struct AlertAction {
  enum class Style { default_, cancel, destructive };
  std::string title;
  Style style = Style::default_;
  std::function<void()> handler;
};

/// A step of the chat's navigation: a component emits it, the chat flow turns it into screens.
class SdkStep {
 public:
  enum class Kind {
    openActionSheet,
    openCalendly,
    openChat,
    closeChat,
    messageList,
    dialogList,
    showProgress,
    hideProgress
  };

  /// The meeting URL and the signature of the scheduling screen.
  struct Calendly {
    std::string url;
    std::string signature;
  };

  /// An action sheet with exactly these actions, in this order.
  static SdkStep openActionSheet(std::vector<AlertAction> actions) {
    return SdkStep(Kind::openActionSheet, std::move(actions));
  }
  static SdkStep openCalendly(std::string url, std::string signature) {
    return SdkStep(Kind::openCalendly, Calendly{std::move(url), std::move(signature)});
  }
  static SdkStep openChat() { return SdkStep(Kind::openChat, std::monostate{}); }
  static SdkStep closeChat() { return SdkStep(Kind::closeChat, std::monostate{}); }
  static SdkStep messageList() { return SdkStep(Kind::messageList, std::monostate{}); }
  static SdkStep dialogList() { return SdkStep(Kind::dialogList, std::monostate{}); }
  static SdkStep showProgress() { return SdkStep(Kind::showProgress, std::monostate{}); }
  static SdkStep hideProgress() { return SdkStep(Kind::hideProgress, std::monostate{}); }

  Kind kind() const { return kind_; }
  /// The actions of `openActionSheet`; null for every other case.
  const std::vector<AlertAction>* actions() const { return std::get_if<std::vector<AlertAction>>(&payload_); }
  /// The URL and signature of `openCalendly`; null for every other case.
  const Calendly* calendly() const { return std::get_if<Calendly>(&payload_); }

 private:
  using Payload = std::variant<std::monostate, std::vector<AlertAction>, Calendly>;
  SdkStep(Kind kind, Payload payload) : kind_(kind), payload_(std::move(payload)) {}

  Kind kind_;
  Payload payload_;
};

}  // namespace wombat
