#pragma once

#include <memory>
#include <optional>

#include "wombat/state/message_list.h"
#include "wombat/webscreens/chat/message_list_web_view_presenter.h"

namespace wombat {

/// Keeps a chat page presenter in step with one dialog's published lists. Each list is compared
/// with the one given last by its changes (stamps say which messages are the same), so only the
/// removed, replaced and appended messages are converted and compared, and a new message costs the
/// same in a chat of 100,000 messages as in one of ten. A list that is not a later version of the
/// one given last is given whole. One follower per dialog shown.
class ChatPageListFollower {
 public:
  /// Follows for `presenter`, which it holds weakly: the page's owner keeps it.
  explicit ChatPageListFollower(std::weak_ptr<MessageListWebViewPresenter> presenter)
      : presenter_(std::move(presenter)) {}

  /// Brings the page from the list given last to `list`. An empty list changes nothing on the
  /// page (as for `MessageListWebViewPresenter::update`), so the list given last stays the
  /// reference.
  void show(const MessageList& list);

 private:
  std::weak_ptr<MessageListWebViewPresenter> presenter_;
  std::optional<MessageList> given_;
};

}  // namespace wombat
