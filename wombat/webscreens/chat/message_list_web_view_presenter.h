#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "wombat/api/network_settings.h"
#include "wombat/model/message_entity.h"
#include "wombat/navigation/presenter.h"
#include "wombat/platform/flow/step.h"
#include "wombat/platform/rx/cell.h"
#include "wombat/platform/rx/disposable.h"
#include "wombat/sdk/sdk_repositories.h"
#include "wombat/state/user_property.h"
#include "wombat/webscreens/chat/displayed_messages.h"
#include "wombat/webscreens/downloads/download_service.h"
#include "wombat/webscreens/messages/mark_read_coalescer.h"
#include "wombat/webscreens/messages/message_paging.h"
#include "wombat/webscreens/pages/message_list_web_view.h"

namespace wombat {

/// A message the dialog's list now holds as another object at the same place: the one before and
/// the one after.
struct MessageEntityReplacement {
  std::shared_ptr<MessageEntity> before;
  std::shared_ptr<MessageEntity> after;
};

/// Keeps the chat page in step with the open dialog's messages and turns the page's commands into
/// requests, downloads and navigation steps. Every page call goes through the attached page view
/// and is skipped while none is attached; the state (displayed messages, typing ids, flags)
/// changes all the same. Main thread only. Make it with `make`: its handlers hold it weakly.
class MessageListWebViewPresenter : public MessageListPagePresenter,
                                    public WeakObjectPresenter<MessageListWebView>,
                                    public std::enable_shared_from_this<MessageListWebViewPresenter> {
 public:
  /// How long a typing indicator stays on the page.
  static constexpr std::chrono::seconds kTypingDuration{10};
  /// How long the progress indicator of an identify command is shown.
  static constexpr std::chrono::milliseconds kIdentifyProgress{500};

  /// A presenter of the chat whose state `repositories` hold (its current-state, dialog and message
  /// repositories must be present), with its message-status and typing-indicator subscriptions made.
  static std::shared_ptr<MessageListWebViewPresenter> make(SdkRepositories repositories);
  /// Use `make`.
  explicit MessageListWebViewPresenter(SdkRepositories repositories) : repositories_(std::move(repositories)) {}
  ~MessageListWebViewPresenter() override;

  /// `SdkStep` and `WBStep` values for the chat flow.
  rx::EventStream<flow::Step> steps;
  /// The page view's load flag from attachment on (false before, and again from `pageWillReload`).
  rx::ReadOnlyCell<bool> webViewIsLoaded() const { return webViewIsLoaded_.readOnly(); }
  /// Clears the load flag before the page loads again, so that its next load is heard as new.
  void pageWillReload() { webViewIsLoaded_.accept(false); }
  /// Every lasting subscription; they end with the presenter.
  rx::DisposeBag disposeBag;
  /// The messages given to the page and still on it (typing indicators excluded).
  DisplayedMessages displayedMessages;

  /// How many messages a single `addMessages` call gives the page at most: a long chat reaches
  /// the page in several calls, each a script any engine takes.
  static constexpr std::size_t kPageBatchSize = 500;

  /// Ids of the typing indicators on the page.
  const std::vector<std::string>& typingList() const { return typingList_; }
  /// True while an older page of messages is being loaded.
  bool webViewIsLoadContent() const { return webViewIsLoadContent_; }

  /// Where user properties of the identify command go (the runtime's facade, set by the flow);
  /// none: they are logged and dropped.
  std::function<void(const std::vector<UserProperty>&)> userPropertySink;
  /// The session's settings for the page's own requests (contact details, votes), read at each
  /// request; none, or no settings: nothing is sent.
  std::function<std::shared_ptr<NetworkSettings>()> networkSettings;
  /// The client of the page's requests (the runtime's, set by the flow); none: paging and mark-read
  /// fail as offline, and contact details, votes and resent messages are not sent.
  http::HttpClient* httpClient = nullptr;
  /// The property list that tells whether the page's contact details, votes and resent messages are
  /// logged (the runtime's, set by the flow); none: they are not.
  const InfoPlist* infoPlist = nullptr;
  /// Where the page's attachments download (the flow's, from its factory; it outlives the
  /// presenter); none: attachments show no download state and their commands do nothing.
  DownloadService* downloads = nullptr;

  /// Stores the page view and follows its load flag and its commands (each kind debounced).
  void attach(std::shared_ptr<MessageListWebView> view) override;

  /// The whole new message list of the open dialog: compared with what the page shows, the
  /// differences are sent as deletions, updates and the additions (one call per `kPageBatchSize`).
  /// An empty list changes nothing.
  void update(const std::vector<std::shared_ptr<MessageEntity>>& messages);
  /// The same as `update` with the whole list, for a list that differs from the one last given
  /// (to `update` or here) by the messages `removed` from it, those `replaced` in place (in list
  /// order) and those `added` at its end. Costs what the change is, not what the chat is.
  void applyChanges(const std::vector<std::shared_ptr<MessageEntity>>& removed,
                    const std::vector<std::shared_ptr<MessageEntity>>& added,
                    const std::vector<MessageEntityReplacement>& replaced = {});
  /// Prepares `messages` for the page (in place), follows their download states, marks the dialog
  /// read when the chat is on top, and gives them to the page.
  void addMessages(const std::vector<std::shared_ptr<MessageEntity>>& messages);
  /// Shows an operator's typing indicator for `kTypingDuration`; a repeated indicator restarts it.
  void showTyping(const std::shared_ptr<MessageEntity>& typing);
  /// Loads the page of messages before the oldest loaded one, one load at a time.
  void loadPreviousMessages();

  // Page commands.
  void identify(const CommandParameters& parameters) override;
  void sendContactDetails(const std::optional<std::string>& messageId, const std::optional<std::string>& type,
                          const std::optional<std::string>& value);
  void sendVote(const std::optional<std::string>& messageId, const std::optional<std::string>& vote,
                const std::optional<std::string>& comment);
  void openErrorMessage(const std::optional<std::string>& messageId);
  void openImage(const std::optional<std::string>& url);
  void openCalendly(const std::string& url, const std::string& signature);
  /// Opens a link of the page outside the library, as http or https only.
  void openExternalLink(const std::string& text);
  /// Sends a failed message again (the retry action of the failed-message sheet).
  void retrySending(const std::string& messageId);

  // Attachment commands: each acts on the first attachment of the first matching message.
  void startDownload(const std::optional<std::string>& messageId);
  void openAttachment(const std::optional<std::string>& messageId);
  void cancelDownload(const std::optional<std::string>& messageId);

  /// The message's id with every state of its first attachment's download, the current one first;
  /// nothing for a message without attachments.
  rx::Observable<std::pair<std::string, DownloadService::State>> attachmentStates(const MessageEntity& message) const;
  /// The URL of the first attachment; absent when the list is absent or empty.
  static std::optional<std::string> firstAttachmentUrl(const MessageEntity& message);

  /// Changes `message` for the page: a local copy shows "loading", votes and auto replies get the
  /// meta data members the page reads.
  static MessageEntity& prepareForPage(MessageEntity& message);
  /// The update list of a message whose displayed copy `shown` changed to `message`.
  static JsonValue updateList(const MessageEntity& shown, const MessageEntity& message);
  /// The link text as a URL to open outside the library: http and https only, a text without
  /// scheme gets "https://"; absent for anything else.
  static std::optional<std::string> externalLinkUrl(const std::string& text);

 private:
  struct Operation {
    enum class Kind { add, update, remove };
    Kind kind;
    std::shared_ptr<MessageEntity> shown;
    std::shared_ptr<MessageEntity> message;
  };

  void subscribeToRepositories();
  void subscribeToTyping();
  void collectOperation(const std::shared_ptr<MessageEntity>& message, std::vector<Operation>& operations);
  /// Whether the list last given holds a message that keeps `shown` on the page: one with its id
  /// or its non-zero random id.
  bool isListed(const MessageEntity& shown) const;
  void count(const MessageEntity& message, int delta);
  void perform(const std::vector<Operation>& operations);
  void hideTyping(const std::string& id);
  void sendMessageStatus(const std::string& messageId, const std::string& status);
  void markDialogReadIfOnTop(const MessageEntity& last);
  bool isChatOnTop() const;
  void followAttachmentStates(const std::vector<std::shared_ptr<MessageEntity>>& messages);
  void sendAttachmentState(const std::string& messageId, const DownloadService::State& state);
  std::shared_ptr<MessageEntity> firstDisplayed(const std::optional<std::string>& messageId) const;
  /// Where requests go and what they change: the settings of this moment and the chat's state.
  MessagePagingContext pagingContext() const;
  /// The open dialog id now and after every change.
  rx::Observable<std::optional<std::string>> openDialogIds() const;

  SdkRepositories repositories_;
  rx::Cell<bool> webViewIsLoaded_{false};
  std::vector<std::string> typingList_;
  /// How many messages of the list last given have each id, and each non-zero random id.
  std::unordered_map<std::string, std::size_t> listedIds_;
  std::unordered_map<std::int64_t, std::size_t> listedRandomIds_;
  bool webViewIsLoadContent_ = false;
  /// The pending removal of each shown typing indicator, by its id.
  std::map<std::string, rx::Disposable> typingTimers_;
  /// The read marking of incoming messages, made at the first one.
  std::shared_ptr<MarkReadCoalescer> markRead_;
};

/// The `asStringValue` of `from`'s "id" when `from` is an object with members.
std::optional<std::string> senderId(const JsonValue& from);

}  // namespace wombat
