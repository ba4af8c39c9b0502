#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "wombat/model/message_entity.h"
#include "wombat/platform/json/json_value.h"
#include "wombat/platform/rx/cell.h"
#include "wombat/platform/rx/time.h"
#include "wombat/platform/rx/unit.h"
#include "wombat/webscreens/pages/web_view.h"

namespace wombat {

/// The chat page's presenter as the page's commands reach it directly.
class MessageListPagePresenter : public WebViewPresenter {
 public:
  /// The page identified the user: the command's parameters, absent when its query is unreadable.
  virtual void identify(const CommandParameters& parameters) = 0;
};

/// Contact details the user typed into a message of the page.
struct ContactDetails {
  std::optional<std::string> messageId;
  std::optional<std::string> type;
  std::optional<std::string> value;
  friend bool operator==(const ContactDetails&, const ContactDetails&) = default;
};

/// A rating the user gave a message, with an optional comment.
struct MessageVote {
  std::optional<std::string> messageId;
  std::optional<std::string> vote;
  std::optional<std::string> comment;
  friend bool operator==(const MessageVote&, const MessageVote&) = default;
};

/// The web view of the chat page. The page's commands become events on its streams (emitted
/// at once, inside the navigation decision; subscribe through `debounced` to get only the last
/// of a burst of each kind), and its operations are the page functions native code calls to fill
/// and change the list of messages.
class MessageListWebView : public WebView {
 public:
  /// How long a command kind must be quiet before its last command is handled.
  static constexpr std::chrono::milliseconds kCommandDebounce{200};

  static std::shared_ptr<MessageListWebView> make(std::shared_ptr<WebViewPresenter> presenter = nullptr,
                                                  WebViewEnvironment environment = {});
  /// Use `make`.
  MessageListWebView(std::shared_ptr<WebViewPresenter> presenter, WebViewEnvironment environment);

  /// `commands` with bursts reduced to their last command (quiet for `kCommandDebounce`).
  template <class T>
  static rx::Observable<T> debounced(const rx::ReadOnlyEventStream<T>& commands) {
    return commands.asObservable().debounce(kCommandDebounce);
  }

  // Page commands, by the command that feeds them.
  /// "onScrollTop": the user scrolled to the oldest message shown.
  rx::ReadOnlyEventStream<rx::Unit> shouldFetchData() const { return shouldFetchData_.readOnly(); }
  /// "openLink" (url).
  rx::ReadOnlyEventStream<std::optional<std::string>> openLink() const { return openLink_.readOnly(); }
  /// "sendContactDetails" (messageId, type, value).
  rx::ReadOnlyEventStream<ContactDetails> sendContactDetails() const { return sendContactDetails_.readOnly(); }
  /// "sendEvaluation" and "sendVoteComment" (messageId, value, comment).
  rx::ReadOnlyEventStream<MessageVote> sendVote() const { return sendVote_.readOnly(); }
  /// "clickErrorMessage" (messageId).
  rx::ReadOnlyEventStream<std::optional<std::string>> openErrorMessage() const { return openErrorMessage_.readOnly(); }
  /// "clickImage" (imageUrl).
  rx::ReadOnlyEventStream<std::optional<std::string>> openImage() const { return openImage_.readOnly(); }
  /// "downloadAttachMessage" (messageId).
  rx::ReadOnlyEventStream<std::optional<std::string>> downloadAttach() const { return downloadAttach_.readOnly(); }
  /// "openAttachMessage" (messageId).
  rx::ReadOnlyEventStream<std::optional<std::string>> openAttach() const { return openAttach_.readOnly(); }
  /// "cancelDownloadAttachMessage" (messageId).
  rx::ReadOnlyEventStream<std::optional<std::string>> cancelDownloadAttachMessage() const {
    return cancelDownloadAttachMessage_.readOnly();
  }
  /// "clickOnChooseDateCalendly": (join URL, signature), only when both are given.
  rx::ReadOnlyEventStream<std::pair<std::string, std::string>> openCalendly() const { return openCalendly_.readOnly(); }
  /// "clickOnJoinMeetingZoom": the join URL, only when given.
  rx::ReadOnlyEventStream<std::string> openZoom() const { return openZoom_.readOnly(); }

  // Page functions. Ids and texts go as string literals; a JSON value that cannot be encoded is
  // logged and its call not sent.
  void deleteMessage(const std::string& id);
  void updateMessageInputStatus(const std::string& id, const JsonValue& json);
  void updateMessageAttachment(const std::string& id, const JsonValue& json);
  void updateMessage(const std::string& id, const JsonValue& json);
  void addMessages(const std::vector<std::shared_ptr<MessageEntity>>& messages);
  /// Starts the page with the widget settings and an empty list, then makes a touch on the page
  /// take the focus from its field. Nothing without messenger settings.
  void initDialogue();

  /// The script that makes a touch anywhere in the page's element "webView" blur its focused field.
  static constexpr const char* kTouchScript =
      "var wrap = document.getElementById(\"webView\");"
      "wrap.addEventListener(\"touchstart\", function() {document.activeElement.blur();});";

 protected:
  void handleCommand(const web::BridgeCommand& command) override;

 private:
  void callWithIdAndJson(const char* function, const std::string& id, const JsonValue& json);

  rx::EventStream<rx::Unit> shouldFetchData_;
  rx::EventStream<std::optional<std::string>> openLink_;
  rx::EventStream<ContactDetails> sendContactDetails_;
  rx::EventStream<MessageVote> sendVote_;
  rx::EventStream<std::optional<std::string>> openErrorMessage_;
  rx::EventStream<std::optional<std::string>> openImage_;
  rx::EventStream<std::optional<std::string>> downloadAttach_;
  rx::EventStream<std::optional<std::string>> openAttach_;
  rx::EventStream<std::optional<std::string>> cancelDownloadAttachMessage_;
  rx::EventStream<std::pair<std::string, std::string>> openCalendly_;
  rx::EventStream<std::string> openZoom_;
};

}  // namespace wombat
