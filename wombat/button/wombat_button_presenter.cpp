#include "wombat/button/wombat_button_presenter.h"

#include <array>

#include "wombat/button/hoverix_item.h"
#include "wombat/button/newest_unread_dialog.h"
#include "wombat/button/wombat_button.h"
#include "wombat/navigation/colors.h"
#include "wombat/navigation/image_helpers.h"
#include "wombat/platform/http/url.h"
#include "wombat/platform/rx/combine.h"
#include "wombat/platform/rx/time.h"
#include "wombat/platform/ui/application.h"
#include "wombat/screens_core/localized_texts.h"
#include "wombat/state/unread_dialog_count.h"

namespace wombat {
namespace {

/// One messenger item: its flag and identifier in the settings, its title, icon and colour.
struct MessengerRow {
  MessengerApp app;
  bool Messenger::*visible;
  std::optional<std::string> Messenger::*identifier;
  const std::string& (*title)();
  const char* icon;
  const ui::Color& (*color)();
};

const std::array<MessengerRow, 4>& messengerRows() {
  static const std::array<MessengerRow, 4> rows = {{
      {MessengerApp::vk, &Messenger::isVkVisible, &Messenger::vkText, localizedWriteUsVkontakteText, "VK", colors::vk},
      {MessengerApp::viber, &Messenger::isViberVisible, &Messenger::viberText, localizedWriteUsViberText, "Viber",
       colors::viber},
      {MessengerApp::facebook, &Messenger::isFacebookVisible, &Messenger::facebookText, localizedWriteUsFacebookText,
       "Facebook", colors::facebook},
      {MessengerApp::telegram, &Messenger::isTelegramVisible, &Messenger::telegramText, localizedWriteUsTelegramText,
       "Telegram", colors::telegram},
  }};
  return rows;
}

std::string_view linkPrefix(MessengerApp app) {
  switch (app) {
    case MessengerApp::vk:
      return "https://vk.me/";
    case MessengerApp::viber:
      return "viber://pa?chatURI=";
    case MessengerApp::facebook:
      return "https://m.me/";
    case MessengerApp::telegram:
      return "https://t.me/";
  }
  return {};
}

}  // namespace

std::optional<std::string> messengerLink(MessengerApp app, const std::optional<std::string>& identifier) {
  if (!identifier || identifier->empty()) return std::nullopt;
  // Only the unreserved characters stay as they are: the identifier can never reach into the
  // link's path, query or fragment.
  static const http::CharacterSet unreserved("-._~", true);
  return std::string(linkPrefix(app)) + http::percentEncodeBytes(*identifier, unreserved);
}

WombatButtonPresenter::WombatButtonPresenter()
    : linkOpener_([](const std::string& url) { ui::Application::shared().open(url); }) {}

void WombatButtonPresenter::attach(std::shared_ptr<WombatButton> button) {
  setObject(button);
  if (!button) return;
  const SdkRepositories repositories = button->context().repositories;
  auto dialogsRepository = repositories.dialogs;
  auto currentState = repositories.currentState;
  auto newestUnread = [dialogsRepository, currentState] {
    return observeNewestUnreadDialog(*dialogsRepository, *currentState);
  };
  bubblePresenter_ = std::make_shared<MessageBubblePresenter>(newestUnread);
  if (auto bubble = button->bubble()) bubblePresenter_->attach(bubble);

  std::weak_ptr<WombatButtonPresenter> weak = weak_from_this();
  disposeBag_.insert(bubblePresenter_->isBubbleHidden.asObservable().subscribe([weak](bool hidden) {
    auto self = weak.lock();
    auto owner = self ? self->object() : nullptr;
    if (owner && owner->closeButton()) owner->closeButton()->setHidden(hidden);
  }));

  if (auto close = button->closeButton()) {
    disposeBag_.insert(close->controlEvent(ui::ControlEvents::touchUpInside)
                           .withLatestFrom(newestUnread())
                           .subscribe([weak](const std::optional<Dialog>& shown) {
                             auto self = weak.lock();
                             auto owner = self ? self->object() : nullptr;
                             if (!owner || !shown || !shown->partLast) return;
                             owner->closeBubble(shown->partLast->id);
                           }));
  }

  bindMessengerItems();

  disposeBag_.insert(dialogsRepository->dialogs().asObservable().subscribe([weak](const ListedDialogs& dialogs) {
    auto self = weak.lock();
    if (auto owner = self ? self->object() : nullptr) owner->setCount(unreadDialogCount(dialogs));
  }));

  auto prepare = button->context().prepareDialogOpening;
  auto openFlow = button->context().createFlowAndOpen;
  disposeBag_.insert(
      bubblePresenter_->openDialogAction.asObservable()
          .compactMap([](const std::optional<Dialog>& tapped) { return tapped; })
          .flatMap([prepare](const Dialog& tapped) { return prepare(std::optional<std::string>(tapped.id)); })
          .subscribe([openFlow](const rx::Unit&) { openFlow(); }, [](std::exception_ptr) {}));

  disposeBag_.insert(button->overlay()->tapAction().asObservable().subscribe([weak](const rx::Unit&) {
    auto self = weak.lock();
    if (auto owner = self ? self->object() : nullptr) owner->close();
  }));
}

void WombatButtonPresenter::bindMessengerItems() {
  auto button = object();
  if (!button || !button->context().repositories.messenger) return;
  auto repository = button->context().repositories.messenger;
  std::weak_ptr<WombatButtonPresenter> weak = weak_from_this();
  disposeBag_.insert(repository->messenger()
                         .asObservable()
                         .compactMap([](const std::optional<Messenger>& messenger) { return messenger; })
                         .observeOnMain()
                         .subscribe([weak, repository](const Messenger& messenger) {
                           auto self = weak.lock();
                           if (!self) return;
                           // The colour follows the settings, so a button shown before them is not
                           // left in the black of "no colour yet".
                           if (auto owner = self->object()) owner->setMainColor(colors::mainColor(*repository));
                           self->rebuildItems(messenger);
                         }));
}

void WombatButtonPresenter::rebuildItems(const Messenger& messenger) {
  auto button = object();
  if (!button) return;
  const auto items = button->items();
  for (const auto& item : items) button->removeItem(item);
  std::weak_ptr<WombatButtonPresenter> weak = weak_from_this();
  for (const auto& row : messengerRows()) {
    if (!(messenger.*row.visible)) continue;
    auto link = messengerLink(row.app, messenger.*row.identifier);
    auto item = button->addItem(row.title(), libraryImageNamed(row.icon), [weak, link](HoverixItem&) {
      if (auto self = weak.lock()) self->openMessengerLink(link);
    });
    item->setButtonColor(row.color());
    item->setTitleColor(colors::messengerItemTitle());
  }
}

void WombatButtonPresenter::openMessengerLink(const std::optional<std::string>& url) {
  if (url && linkOpener_) linkOpener_(*url);
}

}  // namespace wombat
