#pragma once

#include <memory>
#include <string>

#include "wombat/api/network_settings.h"
#include "wombat/composer/input_bar.h"
#include "wombat/model/message.h"
#include "wombat/navigation/presenter.h"
#include "wombat/platform/rx/cell.h"
#include "wombat/platform/rx/disposable.h"
#include "wombat/platform/rx/observable.h"
#include "wombat/platform/rx/unit.h"
#include "wombat/sdk/sdk_repositories.h"
#include "wombat/state/user_repository.h"

namespace wombat {

class InfoPlist;
namespace http {
class HttpClient;
}

/// How a chat's sends reach the service: the runtime's HTTP client (none: nothing is sent) and the
/// property list that tells whether requests are logged (none: they are not).
struct DeliveryRequests {
  http::HttpClient* client = nullptr;
  const InfoPlist* infoPlist = nullptr;
};

/// Drives the chat screen's composer: the send button takes taps only while the text has more
/// than white space (following each edit at once), and each tap sends the text the composer holds
/// at that moment. A send stores a local copy of the message in its dialog's list at once, sends
/// it (a new conversation when no dialog is open yet, a reply otherwise), publishes its outcome as
/// a status of the message keyed by its random id ("warning" on failure) and fires `sendAction`
/// once the service has answered.
class InputBarPresenter : public WeakObjectPresenter<InputBar> {
 public:
  /// Sends go out with the settings `networkSettings` reads at each send, through `requests`, into
  /// the open dialog of `repositories`, as the user `storedUser` reads at each send (all the chat's
  /// runtime's). Without complete repositories or a stored user nothing is sent.
  InputBarPresenter(NetworkSettingsSource networkSettings, DeliveryRequests requests, SdkRepositories repositories,
                    StoredUserSource storedUser)
      : networkSettings_(std::move(networkSettings)),
        requests_(requests),
        repositories_(std::move(repositories)),
        storedUser_(std::move(storedUser)) {}

  /// Binds the send button's state to the text and the send taps to `sendMessage`. Binding twice
  /// binds twice.
  void attach(std::shared_ptr<InputBar> bar) override;
  /// Ends the bindings and the sends still waiting for a reply; forgets the composer.
  void dettach() override;

  /// Stores a local copy of `text` as typed in the open dialog's list ("0" when none is open) and
  /// sends it. False when no user is stored (or the presenter has no repositories): nothing is
  /// stored or sent then.
  bool sendMessage(const std::string& text);

  /// One value each time a send has its answer.
  rx::ReadOnlyEventStream<rx::Unit> sendAction() const { return sendAction_.readOnly(); }
  /// Announces on `sendAction` that a send has its answer.
  void sendAnswered() { sendAction_.accept(rx::Unit{}); }

  /// Whether `text` is worth sending: something other than white space and newlines.
  static bool isSendable(const std::string& text);

  /// Delivers each message of `messages` with a conversation service over `settings` and `requests`: a new
  /// conversation for the conversation "0" (or none), which stores the new dialog as the open one
  /// of `currentState`; a reply otherwise. Publishes the status of each message on `currentState`
  /// ("warning" on failure; the empty text once a new conversation started) and
  /// yields one value per answer. A message that arrives while another is still on its way is
  /// dropped. Without network settings or an HTTP client every message is marked "warning" and
  /// nothing is sent. A failed reply request ends the stream with its error.
  static rx::Observable<rx::Unit> deliverMessages(rx::Observable<std::shared_ptr<Message>> messages,
                                                  std::shared_ptr<NetworkSettings> settings, DeliveryRequests requests,
                                                  std::shared_ptr<CurrentStateRepository> currentState);

 private:
  NetworkSettingsSource networkSettings_;
  DeliveryRequests requests_;
  SdkRepositories repositories_;
  StoredUserSource storedUser_;
  rx::DisposeBag disposeBag_;
  rx::EventStream<rx::Unit> sendAction_;
};

}  // namespace wombat
