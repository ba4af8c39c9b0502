#include "wombat/webscreens/dialogs/dialog_list_web_view_presenter.h"

#include <algorithm>

#include "wombat/model/system_console.h"
#include "wombat/navigation/view_controller_helpers.h"
#include "wombat/platform/rx/combine.h"
#include "wombat/platform/ui/navigation_controller.h"

namespace wombat {

namespace {

bool isEncodable(const Dialog& dialog) {
  if (dialog.encode().asString()) return true;
  SystemConsole::shared().write("Dialog " + dialog.id + " cannot be encoded; not shown in the list", "WebView");
  return false;
}

// The dialogs whose record can be made JSON text; each other one is logged and left out, so it is
// neither sent nor counted as shown (a later list change tries it again).
template <class Dialogs>
std::vector<Dialog> encodable(const Dialogs& dialogs) {
  std::vector<Dialog> kept;
  kept.reserve(dialogs.size());
  for (const Dialog& dialog : dialogs) {
    if (isEncodable(dialog)) kept.push_back(dialog);
  }
  return kept;
}

}  // namespace

DialogListWebViewPresenter::DialogListWebViewPresenter(rx::ReadOnlyCell<ListedDialogs> dialogs,
                                                       std::shared_ptr<MessengerRepository> messenger,
                                                       DialogOpening openDialog)
    : dialogs_(std::move(dialogs)), messenger_(std::move(messenger)), openDialog_(std::move(openDialog)) {}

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
      .subscribe([weak](const ListedDialogs& dialogs) {
        auto self = weak.lock();
        if (self && self->webViewIsInit_.value()) self->updateConversations(dialogs);
      })
      .disposed(disposeBag_);
}

void DialogListWebViewPresenter::initConversationList(const ListedDialogs& dialogs) {
  auto view = object();
  if (!view) return;
  // The page has just (re)loaded and holds nothing; without settings it stays so, and the next
  // change of the list adds every dialog.
  shown_.clear();
  visibleDialogs_.reset();
  see(ListedDialogs{});
  auto messenger = messenger_ ? messenger_->messenger().value() : std::nullopt;
  if (!messenger) return;
  const std::vector<Dialog> shown = encodable(dialogs);
  if (!view->initConversationList(messenger->connectData, shown)) return;
  see(dialogs);
  for (const auto& dialog : shown) record(dialog.id, dialog.lastUpdate);
  for (const auto& [id, count] : listed_) {
    if (!shown_.count(id)) lagging_.insert(id);
  }
}

void DialogListWebViewPresenter::see(const ListedDialogs& list) {
  seen_ = list;
  listed_.clear();
  lagging_.clear();
  for (const auto& dialog : list) ++listed_[dialog.id];
}

void DialogListWebViewPresenter::updateConversations(const ListedDialogs& dialogs) {
  auto view = object();
  // Only ids in chunks the two lists do not share can have changed; the counts of `listed_` say
  // which of them left the list.
  const ListedDialogs::Changes changes = dialogs.changesSince(seen_);
  seen_ = dialogs;
  std::unordered_set<std::string> touched(lagging_.begin(), lagging_.end());
  for (const auto& left : changes.left) {
    touched.insert(left->id);
    auto entry = listed_.find(left->id);
    if (entry != listed_.end() && --entry->second == 0) listed_.erase(entry);
  }
  for (const auto& entered : changes.entered) {
    touched.insert(entered->id);
    ++listed_[entered->id];
  }

  std::vector<std::string> gone;
  // The touched ids still listed, each with its first dialog in list order. The entered dialogs
  // are in list order; an id listed twice, or touched without entering (a lagging one, the other
  // record of an id that left), needs a walk of the list to find its first dialog.
  std::vector<const Dialog*> candidates;
  std::unordered_set<std::string_view> entered;
  for (const auto& dialog : changes.entered) {
    if (entered.insert(dialog->id).second) candidates.push_back(dialog.get());
  }
  bool needsWalk = false;
  for (const auto& id : touched) {
    auto entry = listed_.find(id);
    if (entry == listed_.end()) {
      lagging_.erase(id);
      if (shown_.count(id)) gone.push_back(id);
    } else if (entry->second > 1 || !entered.count(id)) {
      needsWalk = true;
    }
  }
  if (needsWalk) {
    candidates.clear();
    std::unordered_set<std::string_view> found;
    for (const auto& dialog : dialogs) {
      if (touched.count(dialog.id) && found.insert(dialog.id).second) candidates.push_back(&dialog);
    }
  }

  std::sort(gone.begin(), gone.end());  // in order of id, as the page has always had them
  for (const auto& id : gone) {
    if (view) view->removeConversation(id);
    forget(id);
  }

  std::vector<Dialog> added;
  std::vector<const Dialog*> changed;
  for (const Dialog* dialog : candidates) {
    auto shown = shown_.find(dialog->id);
    if (shown == shown_.end()) {
      added.push_back(*dialog);
    } else if (shown->second != dialog->lastUpdate) {
      changed.push_back(dialog);
    } else {
      lagging_.erase(dialog->id);
    }
  }
  if (!added.empty()) addConversations(added);
  for (const auto& dialog : added) {
    if (shown_.count(dialog.id)) {
      lagging_.erase(dialog.id);
    } else {
      lagging_.insert(dialog.id);
    }
  }
  for (const auto* dialog : changed) {
    // Recorded only once sent: an update that could not be made text is tried again with the
    // next change of the list, instead of leaving the page's row stale for good.
    if (updateConversation(dialog->id, conversationUpdateJson(*dialog))) {
      record(dialog->id, dialog->lastUpdate);
      lagging_.erase(dialog->id);
    } else {
      lagging_.insert(dialog->id);
    }
  }
}

void DialogListWebViewPresenter::record(const std::string& id, std::int64_t lastUpdate) {
  shown_[id] = lastUpdate;
  visibleDialogs_.reset();
}

void DialogListWebViewPresenter::forget(const std::string& id) {
  shown_.erase(id);
  visibleDialogs_.reset();
}

const std::map<std::string, std::int64_t>& DialogListWebViewPresenter::visibleDialogs() const {
  if (!visibleDialogs_) visibleDialogs_.emplace(shown_.begin(), shown_.end());
  return *visibleDialogs_;
}

void DialogListWebViewPresenter::addConversations(const std::vector<Dialog>& dialogs) {
  const std::vector<Dialog> shown = encodable(dialogs);
  if (shown.empty()) return;
  auto view = object();
  if (view && !view->addConversations(shown)) return;
  for (const auto& dialog : shown) record(dialog.id, dialog.lastUpdate);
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
      JsonValue::objectWith("name",
                            JsonValue::string(admin && admin->name ? *admin->name : std::string("Unknown admin name"))),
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
