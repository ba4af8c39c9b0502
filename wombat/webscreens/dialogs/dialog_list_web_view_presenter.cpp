#include "wombat/webscreens/dialogs/dialog_list_web_view_presenter.h"

#include <algorithm>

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
  shown_.clear();
  visibleDialogs_.reset();
  auto messenger = MessengerRepository::shared().messenger().value();
  if (!messenger) return;
  const std::vector<Dialog> shown = encodable(dialogs);
  if (!view->initConversationList(messenger->connectData, shown)) return;
  for (const auto& dialog : shown) record(dialog.id, dialog.lastUpdate);
}

void DialogListWebViewPresenter::updateConversations(const std::vector<Dialog>& dialogs) {
  auto view = object();
  // One pass with a lookup per dialog: each listed id is marked with this pass's number, so the
  // shown ids left unmarked are the ones that left the list, and only they are looked for.
  ++pass_;
  std::size_t stillListed = 0;
  std::vector<const Dialog*> added;
  std::vector<const Dialog*> changed;
  for (const auto& dialog : dialogs) {
    auto [entry, isNew] = listed_.try_emplace(dialog.id, 0);
    if (entry->second == pass_) continue;  // a list that names one id twice counts it once
    entry->second = pass_;
    auto shown = shown_.find(dialog.id);
    if (shown == shown_.end()) {
      added.push_back(&dialog);
    } else {
      ++stillListed;
      if (shown->second != dialog.lastUpdate) changed.push_back(&dialog);
    }
  }
  if (stillListed < shown_.size()) {
    std::vector<std::string> gone;
    for (const auto& [id, lastUpdate] : shown_) {
      auto entry = listed_.find(id);
      if (entry == listed_.end() || entry->second != pass_) gone.push_back(id);
    }
    std::sort(gone.begin(), gone.end());  // in order of id, as the page has always had them
    for (const auto& id : gone) {
      if (view) view->removeConversation(id);
      forget(id);
    }
  }
  // Marks of ids no longer listed are dropped now and then, so they do not pile up.
  if (listed_.size() > 2 * dialogs.size() + 64) {
    std::erase_if(listed_, [this](const auto& entry) { return entry.second != pass_; });
  }

  if (!added.empty()) {
    std::vector<Dialog> list;
    list.reserve(added.size());
    for (const auto* dialog : added) list.push_back(*dialog);
    addConversations(list);
  }
  for (const auto* dialog : changed) {
    // Recorded only once sent: an update that could not be made text is tried again with the
    // next change of the list, instead of leaving the page's row stale for good.
    if (updateConversation(dialog->id, conversationUpdateJson(*dialog))) record(dialog->id, dialog->lastUpdate);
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
