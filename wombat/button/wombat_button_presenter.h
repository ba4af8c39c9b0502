#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "wombat/button/message_bubble_presenter.h"
#include "wombat/model/messenger.h"
#include "wombat/navigation/presenter.h"
#include "wombat/platform/rx/disposable.h"

namespace wombat {

class WombatButton;

/// The messengers the chat button offers items for, in the order the items are added.
enum class MessengerApp { vk, viber, facebook, telegram };

/// The link that opens the chat with `identifier` in `app`: the messenger's public chat-link
/// prefix followed by the identifier percent-encoded whole (so "/", "?", "#" and spaces stay part
/// of it; for Viber it is the "chatURI" value). None for an absent or empty identifier.
std::optional<std::string> messengerLink(MessengerApp app, const std::optional<std::string>& identifier);

/// Binds the chat button to the conversation state: the unread badge, the bubble with its close
/// button (through a `MessageBubblePresenter`), one item per enabled messenger rebuilt on every
/// change of the settings, the chat opened on a tapped bubble's dialog, the menu closed by a tap
/// on the overlay, and the button painted in the messenger colour once it is known. Holds the
/// button weakly; the button owns it. Make it with `std::make_shared`.
class WombatButtonPresenter : public WeakObjectPresenter<WombatButton>,
                              public std::enable_shared_from_this<WombatButtonPresenter> {
 public:
  /// Opens a link outside the application.
  using LinkOpener = std::function<void(const std::string& url)>;

  WombatButtonPresenter();

  void attach(std::shared_ptr<WombatButton> button) override;
  /// Rebuilds the items (and the colour) for every messenger settings value.
  virtual void bindMessengerItems();
  /// Replaces the button's items by those `messenger` enables.
  void rebuildItems(const Messenger& messenger);
  /// Opens `url` with the link opener; nothing for none (a messenger without an identifier).
  void openMessengerLink(const std::optional<std::string>& url);
  /// Replaces the opener (by default the application's, which hands the link to the host).
  void setLinkOpener(LinkOpener opener) { linkOpener_ = std::move(opener); }

  const std::shared_ptr<MessageBubblePresenter>& bubblePresenter() const { return bubblePresenter_; }

 private:
  rx::DisposeBag disposeBag_;
  std::shared_ptr<MessageBubblePresenter> bubblePresenter_;
  LinkOpener linkOpener_;
};

}  // namespace wombat
