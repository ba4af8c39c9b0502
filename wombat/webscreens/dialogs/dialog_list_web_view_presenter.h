#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "wombat/model/dialog.h"
#include "wombat/navigation/presenter.h"
#include "wombat/platform/json/json_value.h"
#include "wombat/platform/rx/cell.h"
#include "wombat/platform/rx/disposable.h"
#include "wombat/state/listed_dialogs.h"
#include "wombat/state/messenger_repository.h"
#include "wombat/webscreens/dialogs/dialog_opening.h"
#include "wombat/webscreens/pages/dialog_list_web_view.h"

namespace wombat {

/// The conversation list page's presenter: once the page has loaded (and again after every
/// reload) it sends the whole list, then keeps the page in step with the user's dialogs through a
/// difference by dialog id and last update, made from the parts of the list that changed since
/// the list before; a conversation picked on the page is opened and the list leaves its
/// navigation stack.
class DialogListWebViewPresenter : public StrongObjectPresenter<DialogListWebView>,
                                   public std::enable_shared_from_this<DialogListWebViewPresenter> {
 public:
  /// Follows `dialogs` (the dialog repository's list), sends the page `messenger`'s connect data
  /// and opens picked conversations through `openDialog`. Make it with std::make_shared.
  DialogListWebViewPresenter(rx::ReadOnlyCell<ListedDialogs> dialogs, std::shared_ptr<MessengerRepository> messenger,
                             DialogOpening openDialog);

  /// Binds to the list page. Only the first call has an effect.
  void attach(std::shared_ptr<DialogListWebView> webView) override;

  /// Sends the page the whole list with the messenger's connect data; nothing without messenger
  /// settings. What the page holds from then on is exactly what was sent.
  virtual void initConversationList(const ListedDialogs& dialogs);
  /// Brings the page from what it holds to `dialogs`: removals, one call with every new dialog,
  /// then an update of each dialog whose last update changed. Only the dialogs in parts of the
  /// list that differ from the list before are looked at (and those the page could not be given
  /// before), so the cost follows the change.
  virtual void updateConversations(const ListedDialogs& dialogs);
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

 private:
  rx::ReadOnlyCell<ListedDialogs> dialogs_;
  std::shared_ptr<MessengerRepository> messenger_;
  DialogOpening openDialog_;
  rx::Cell<bool> webViewIsInit_{false};
  rx::DisposeBag disposeBag_;
  void record(const std::string& id, std::int64_t lastUpdate);
  void forget(const std::string& id);

  /// The last update of every conversation the page holds, by id.
  std::unordered_map<std::string, std::int64_t> shown_;
  /// `shown_` in order of id, made when asked for after a change.
  mutable std::optional<std::map<std::string, std::int64_t>> visibleDialogs_;
  /// Makes `list` the one the next change is compared with.
  void see(const ListedDialogs& list);

  /// The list the page was last brought to.
  ListedDialogs seen_;
  /// How often each id occurs in `seen_` (a list should name an id once).
  std::unordered_map<std::string, std::size_t> listed_;
  /// Listed ids whose row on the page may not match the list: they could not be sent.
  std::unordered_set<std::string> lagging_;
};

}  // namespace wombat
