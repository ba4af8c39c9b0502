#pragma once

#include <memory>
#include <optional>
#include <string>

#include "wombat/api/conversation_service.h"
#include "wombat/api/network_settings.h"
#include "wombat/platform/http/http_client.h"
#include "wombat/state/conversations_source.h"

namespace wombat {

/// The dialog loading's view of the conversations API, answered by one `ConversationService`
/// made for one session. Every request stream holds that service until the request ends, so a
/// stream outlives this object safely: a request holds its provider only weakly, and a service
/// that is gone would send nothing.
class ConversationServiceSource : public ConversationsSource {
 public:
  /// A source over a new service on `settings` whose requests go through `client` (the runtime's);
  /// none when there are no settings.
  static std::shared_ptr<ConversationServiceSource> make(std::shared_ptr<NetworkSettings> settings,
                                                         http::HttpClient& client);

  explicit ConversationServiceSource(std::shared_ptr<ConversationService> service);

  /// The page after `after`: a success result gives its envelope's status, cursor and dialogs;
  /// an error result gives a page without success. A transport failure ends the stream with
  /// its error.
  rx::Observable<Page> getDialogs(const std::string& after) override;
  /// The dialog of a success result; none for an error result.
  rx::Observable<std::optional<Dialog>> get(const std::string& dialogId) override;

  const std::shared_ptr<ConversationService>& service() const { return service_; }

 private:
  std::shared_ptr<ConversationService> service_;
};

}  // namespace wombat
