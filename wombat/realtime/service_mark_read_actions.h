#pragma once

#include <functional>
#include <memory>
#include <string>

#include "wombat/api/network_settings.h"
#include "wombat/platform/http/http_client.h"
#include "wombat/realtime/mark_dialog_as_read.h"
#include "wombat/state/dialog_repository.h"
#include "wombat/state/messages_manager.h"

namespace wombat {

/// Marking a dialog read for real: the mark-read request through a conversations service on the
/// session's settings of the moment, then the dialog list and the dialog's messages.
class ServiceMarkReadActions : public MarkReadActions {
 public:
  /// The session's network settings at the moment of asking; none while there is no session.
  using SettingsSupplier = std::function<std::shared_ptr<NetworkSettings>()>;

  ServiceMarkReadActions(SettingsSupplier settings, std::shared_ptr<DialogRepository> dialogs,
                         std::shared_ptr<MessagesManager> messages,
                         http::HttpClient& client = http::HttpClient::shared());

  /// Built on subscription with the settings of that moment. The stream holds the service it
  /// makes until the request ends. Without settings it completes without a value, so nothing is
  /// marked.
  rx::Observable<rx::Unit> markReadRequest(const std::string& dialogId) override;
  void markDialogRead(const std::string& dialogId) override;
  void markAllMessagesRead(const std::string& dialogId) override;

 private:
  SettingsSupplier settings_;
  std::shared_ptr<DialogRepository> dialogs_;
  std::shared_ptr<MessagesManager> messages_;
  http::HttpClient* client_;
};

}  // namespace wombat
