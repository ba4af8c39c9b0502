#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <string>
#include <vector>

#include "wombat/model/dialog.h"
#include "wombat/navigation/presenter.h"
#include "wombat/platform/json/json_value.h"
#include "wombat/platform/rx/cell.h"
#include "wombat/platform/rx/disposable.h"
#include "wombat/webscreens/dialogs/dialog_opening.h"
#include "wombat/webscreens/pages/dialog_list_web_view.h"

namespace wombat {

/// The conversation list page's presenter: once the page has loaded (and again after every
/// reload) it sends the whole list, then keeps the page in step with the user's dialogs through a
/// difference by dialog id and last update; a conversation picked on the page is opened and the
/// list leaves its navigation stack.
class DialogListWebViewPresenter : public StrongObjectPresenter<DialogListWebView>,
                                   public std::enable_shared_from_this<DialogListWebViewPresenter> {
 public:
  /// Follows `dialogs` (the dialog repository's list unless given) and opens picked conversations
  /// through `openDialog`. Make it with std::make_shared.
  explicit DialogListWebViewPresenter(rx::ReadOnlyCell<std::vector<Dialog>> dialogs = sharedDialogs(),
                                      DialogOpening openDialog = runtimeDialogOpening());

  /// Binds to the list page. Only the first call has an effect.
  void attach(std::shared_ptr<DialogListWebView> webView) override;

  /// Sends the page the whole list with the messenger's connect data; nothing without messenger
  /// settings. What the page holds from then on is exactly what was sent.
  virtual void initConversationList(const std::vector<Dialog>& dialogs);
  /// Brings the page from what it holds to `dialogs`: removals, one call with every new dialog,
  /// then an update of each dialog whose last update changed.
  virtual void updateConversations(const std::vector<Dialog>& dialogs);
  virtual void addConversations(const std::vector<Dialog>& dialogs);
  /// Sends the page `json` as the new state of conversation `id`; false when it was not sent
  /// because `json` cannot be made text (logged).
  virtual bool updateConversation(const std::string& id, const JsonValue& json);

  /// What the page shows of a changed dialog: its counters, last update, last message and operator.
  static JsonValue conversationUpdateJson(const Dialog& dialog);

  /// True once the page has been sent its first list.
  rx::ReadOnlyCell<bool> webViewIsInit() const { return webViewIsInit_.readOnly(); }
  /// The last update of every conversation the page holds, by id.
  const std::map<std::string, std::int64_t>& visibleDialogs() const;

  static rx::ReadOnlyCell<std::vector<Dialog>> sharedDialogs();

 private:
  rx::ReadOnlyCell<std::vector<Dialog>> dialogs_;
  DialogOpening openDialog_;
  rx::Cell<bool> webViewIsInit_{false};
  rx::DisposeBag disposeBag_;
  void record(const std::string& id, std::int64_t lastUpdate);
  void forget(const std::string& id);

  /// The last update of every conversation the page holds, by id.
  std::unordered_map<std::string, std::int64_t> shown_;
  /// `shown_` in order of id, made when asked for after a change.
  mutable std::optional<std::map<std::string, std::int64_t>> visibleDialogs_;
  /// For each id of a recent list, the number of the last pass of `updateConversations` that saw it.
  std::unordered_map<std::string, std::uint64_t> listed_;
  std::uint64_t pass_ = 0;
};

}  // namespace wombat
