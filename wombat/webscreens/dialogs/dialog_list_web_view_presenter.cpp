#include "wombat/webscreens/dialogs/dialog_list_web_view_presenter.h"

#include <set>

#include "wombat/model/system_console.h"
#include "wombat/navigation/view_controller_helpers.h"
#include "wombat/platform/rx/combine.h"
#include "wombat/platform/ui/navigation_controller.h"
#include "wombat/state/dialog_repository.h"
#include "wombat/state/messenger_repository.h"

namespace wombat {

namespace {

// The dialogs whose record can be made JSON text; each other one is logged and left out, so it is
// neither sent nor counted as shown (a later list change tries it again).
std::vector<Dialog> encodable(const std::vector<Dialog>& dialogs) {
  std::vector<Dialog> kept;
  kept.reserve(dialogs.size());
  for (const auto& dialog : dialogs) {
    if (dialog.encode().asString()) {
      kept.push_back(dialog);
    } else {
      SystemConsole::shared().write("Dialog " + dialog.id + " cannot be encoded; not shown in the list", "WebView");
    }
  }
  return kept;
}

}  // namespace

rx::ReadOnlyCell<std::vector<Dialog>> DialogListWebViewPresenter::sharedDialogs() {
  return DialogRepository::shared().dialogs();
}

DialogListWebViewPresenter::DialogListWebViewPresenter(rx::ReadOnlyCell<std::vector<Dialog>> dialogs,
                                                       DialogOpening openDialog)
    : dialogs_(std::move(dialogs)), openDialog_(std::move(openDialog)) {}

void DialogListWebViewPresenter::attach(std::shared_ptr<DialogListWebView> webView) {
  if (object() || !webView) return;
  setObject(webView);
  std::weak_ptr<DialogListWebViewPresenter> weak = weak_from_this();

  if (openDialog_) {
    openDialog_(webView->selectDialog().asObservable())
        .subscribe([weak](const rx::Unit&) {
          auto self = weak.lock();
          auto view = self ? self->object() : nullptr;
          if (!view) return;
          auto controller = findViewController(*view);
          auto navigation = controller ? controller->navigationController() : nullptr;
          if (navigation) navigation->popViewController(true);
        })
        .disposed(disposeBag_);
  }

  // A (re)loaded page holds nothing: it gets the whole list each time it finished loading.
  webView->didFinishLoad()
      .asObservable()
      .filter([](bool loaded) { return loaded; })
      .subscribe([weak](bool) {
        auto self = weak.lock();
        if (!self) return;
        self->initConversationList(self->dialogs_.value());
        self->webViewIsInit_.accept(true);
      })
      .disposed(disposeBag_);

  dialogs_.asObservable()
      .subscribe([weak](const std::vector<Dialog>& dialogs) {
        auto self = weak.lock();
        if (self && self->webViewIsInit_.value()) self->updateConversations(dialogs);
      })
      .disposed(disposeBag_);
}

void DialogListWebViewPresenter::initConversationList(const std::vector<Dialog>& dialogs) {
  auto view = object();
  if (!view) return;
  // The page has just (re)loaded and holds nothing; without settings it stays so, and the next
  // change of the list adds every dialog.
  visibleDialogs_.clear();
  auto messenger = MessengerRepository::shared().messenger().value();
  if (!messenger) return;
  const std::vector<Dialog> shown = encodable(dialogs);
  if (!view->initConversationList(messenger->connectData, shown)) return;
  for (const auto& dialog : shown) visibleDialogs_[dialog.id] = dialog.lastUpdate;
}

void DialogListWebViewPresenter::updateConversations(const std::vector<Dialog>& dialogs) {
  auto view = object();
  std::set<std::string> present;
  for (const auto& dialog : dialogs) present.insert(dialog.id);

  for (auto it = visibleDialogs_.begin(); it != visibleDialogs_.end();) {
    if (present.count(it->first)) {
      ++it;
      continue;
    }
    if (view) view->removeConversation(it->first);
    it = visibleDialogs_.erase(it);
  }

  std::vector<Dialog> added;
  std::set<std::string> addedIds;
  for (const auto& dialog : dialogs) {
    // A list that names one id twice adds it once.
    if (!visibleDialogs_.count(dialog.id) && addedIds.insert(dialog.id).second) added.push_back(dialog);
  }
  if (!added.empty()) addConversations(added);

  for (const auto& dialog : dialogs) {
    if (addedIds.count(dialog.id)) continue;
    auto shown = visibleDialogs_.find(dialog.id);
    if (shown == visibleDialogs_.end() || shown->second == dialog.lastUpdate) continue;
    // Recorded only once sent: an update that could not be made text is tried again with the
    // next change of the list, instead of leaving the page's row stale for good.
    if (updateConversation(dialog.id, conversationUpdateJson(dialog))) shown->second = dialog.lastUpdate;
  }
}

void DialogListWebViewPresenter::addConversations(const std::vector<Dialog>& dialogs) {
  const std::vector<Dialog> shown = encodable(dialogs);
  if (shown.empty()) return;
  auto view = object();
  if (view && !view->addConversations(shown)) return;
  for (const auto& dialog : shown) visibleDialogs_[dialog.id] = dialog.lastUpdate;
}

bool DialogListWebViewPresenter::updateConversation(const std::string& id, const JsonValue& json) {
  if (auto view = object()) return view->updateConversation(id, json);
  if (json.asString()) return true;
  SystemConsole::shared().write("Dialog " + id + " cannot be encoded; its update is not shown", "WebView");
  return false;
}

JsonValue DialogListWebViewPresenter::conversationUpdateJson(const Dialog& dialog) {
  const auto& part = dialog.partLast;
  const auto& admin = dialog.lastAdmin;
  JsonValue partLast = JsonValue::array({
      JsonValue::objectWith("body", JsonValue::string(part ? part->body : std::string())),
      JsonValue::objectWith("body_json", part && part->bodyJson ? *part->bodyJson : JsonValue::empty()),
      JsonValue::objectWith("type", JsonValue::string(part ? part->type : std::string())),
  });
  JsonValue lastAdmin = JsonValue::array({
      JsonValue::objectWith("avatar", JsonValue::string(admin && admin->avatar ? *admin->avatar : std::string())),
      JsonValue::objectWith("name", JsonValue::string(admin && admin->name ? *admin->name : std::string("Unknown admin name"))),
  });
  return JsonValue::array({
      JsonValue::objectWith("parts_count", JsonValue::int_(dialog.partsCount)),
      JsonValue::objectWith("unread_parts_count", JsonValue::int_(dialog.unreadPartsCount)),
      JsonValue::objectWith("last_update", JsonValue::int_(dialog.lastUpdate)),
      JsonValue::objectWith("part_last", std::move(partLast)),
      JsonValue::objectWith("last_admin", std::move(lastAdmin)),
  });
}

}  // namespace wombat
