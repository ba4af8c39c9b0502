#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "wombat/platform/ui/attributed_string.h"
#include "wombat/platform/ui/view_controller.h"

namespace wombat::ui {

/// The look of an alert button.
enum class AlertActionStyle { default_, cancel, destructive };

/// One button of an alert or action sheet, with the handler run when it is chosen.
class AlertAction {
 public:
  using Handler = std::function<void(const AlertAction&)>;

  AlertAction(std::string title, AlertActionStyle style, Handler handler = {})
      : title_(std::move(title)), style_(style), handler_(std::move(handler)) {}

  const std::string& title() const { return title_; }
  AlertActionStyle style() const { return style_; }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled) { enabled_ = enabled; }
  /// Runs the handler, if any.
  void invoke() const {
    if (handler_) handler_(*this);
  }

 private:
  std::string title_;
  AlertActionStyle style_;
  Handler handler_;
  bool enabled_ = true;
};

/// Whether an alert is a centred alert or an action sheet at the bottom.
enum class AlertStyle { alert, actionSheet };

/// An alert or action sheet. Presenting it hands it to the host services, which show it as the
/// host sees fit; the host (or a test) reports the user's choice with `chooseAction`.
class AlertController : public ViewController {
 public:
  AlertController(std::optional<std::string> title, std::optional<std::string> message, AlertStyle style);
  /// An alert with formatted texts; the plain texts are empty.
  static std::shared_ptr<AlertController> makeAttributed(std::optional<AttributedString> attributedTitle,
                                                         std::optional<AttributedString> attributedMessage,
                                                         AlertStyle style);

  const std::optional<std::string>& alertTitle() const { return title_; }
  const std::optional<std::string>& message() const { return message_; }
  const std::optional<AttributedString>& attributedTitle() const { return attributedTitle_; }
  void setAttributedTitle(std::optional<AttributedString> text) { attributedTitle_ = std::move(text); }
  const std::optional<AttributedString>& attributedMessage() const { return attributedMessage_; }
  void setAttributedMessage(std::optional<AttributedString> text) { attributedMessage_ = std::move(text); }
  AlertStyle preferredStyle() const { return style_; }

  void addAction(std::shared_ptr<AlertAction> action);
  const std::vector<std::shared_ptr<AlertAction>>& actions() const { return actions_; }

  /// Chooses the action at `index` as the user would: the alert goes away, then the handler runs.
  /// False (and nothing happens) when there is no such enabled action.
  bool chooseAction(std::size_t index);

 protected:
  bool isShownByHost() const override { return true; }
  void presentationWillBegin() override;
  void dismissalWillBegin() override;

 private:
  std::optional<std::string> title_;
  std::optional<std::string> message_;
  std::optional<AttributedString> attributedTitle_;
  std::optional<AttributedString> attributedMessage_;
  AlertStyle style_;
  std::vector<std::shared_ptr<AlertAction>> actions_;
};

}  // namespace wombat::ui
