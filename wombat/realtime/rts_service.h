#pragma once

#include <functional>
#include <memory>
#include <string>

#include "wombat/model/dialog.h"
#include "wombat/model/message.h"
#include "wombat/platform/runloop/cancellation.h"
#include "wombat/platform/rx/cell.h"
#include "wombat/platform/rx/disposable.h"
#include "wombat/realtime/mark_dialog_as_read.h"
#include "wombat/realtime/realtime_state.h"
#include "wombat/realtime/rts_message.h"
#include "wombat/realtime/rts_service_protocol.h"

namespace wombat {

/// Everything the dispatcher reaches outside itself.
struct RtsServiceDependencies {
  std::shared_ptr<RealtimeState> state;
  std::shared_ptr<LocalNotificationSink> notifications;
  std::shared_ptr<MarkReadActions> markRead;
};

/// Turns the text frames of the real-time socket into changes of the conversation state: new and
/// changed messages, an operator's typing, pop-up campaigns and pop-up chats.
class RtsService : public RtsServiceProtocol {
 public:
  /// The process-wide dispatcher, built on first use from the dependencies installed with
  /// `installSharedDependencies` (the runtime installs them before it starts any socket).
  static RtsService& shared();
  /// The dependencies of the shared dispatcher; only effective before its first use.
  static void installSharedDependencies(RtsServiceDependencies dependencies);

  explicit RtsService(RtsServiceDependencies dependencies);
  RtsService(const RtsService&) = delete;
  RtsService& operator=(const RtsService&) = delete;

  /// Handles one frame completely before returning; a frame it cannot use changes nothing.
  void handleSocketText(const std::string& text) override;

  /// Every pop-up chat dialog, after it has been added.
  rx::ReadOnlyEventStream<Dialog> newDialog() const { return newDialog_.readOnly(); }

 private:
  void handleReply(const JsonValue& payload);
  void handleReplyChanged(const JsonValue& payload);
  void handleTyping(const JsonValue& payload);
  void handleConversation(const JsonValue& payload);
  /// Merges a message into its dialog's list and the dialog list.
  void mergeMessage(const std::shared_ptr<Message>& message);
  /// Whether the message's dialog already holds a message with its id (a change or a replay).
  bool isKnownById(const Message& message);

  RtsServiceDependencies dependencies_;
  rx::DisposeBag disposeBag_;
  rx::EventStream<Dialog> newDialog_;
  /// Input of the message pipeline.
  rx::EventStream<std::shared_ptr<Message>> newMessageSelf_;
  /// Input of the dialog pipeline.
  rx::EventStream<Dialog> newDialogSelf_;
  runloop::CancellationSource cancellation_;
};

}  // namespace wombat
