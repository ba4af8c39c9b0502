#pragma once

// A dialog fed by the real-time socket for the benchmarks: a fresh state graph (its current-state
// store in a folder of its own) whose dialog "12" holds a given history, and the real-time
// manager connected to the stand-in service, handing every frame to the state's dispatcher.
// The library bundle naming the stand-in's socket ("wssUrl") is the caller's.

#include <chrono>
#include <memory>
#include <string>

#include "wombat/platform/bundle/temporary_bundle.h"
#include "wombat/platform/runloop/main_queue.h"
#include "wombat/platform/storage/user_defaults.h"
#include "wombat/realtime/repository_realtime_state.h"
#include "wombat/realtime/rts_manager.h"
#include "wombat/realtime/rts_service.h"

namespace wombat::benchsupport {

/// The state graph with dialog "12" holding `history` (its last message `lastMessage`).
struct RealtimeDialog {
  RealtimeDialog(const MessagePage& history, std::shared_ptr<Message> lastMessage) {
    storage::UserDefaults::setDirectory(store.directory() / "store");
    currentState = std::make_shared<CurrentStateRepository>(storage::UserDefaults::standard());
    dialogs = std::make_shared<DialogRepository>(currentState, popups);
    state = std::make_shared<RepositoryRealtimeState>(dialogs, messages, currentState, popups);
    Dialog dialog;
    dialog.id = "12";
    dialog.type = "chat";
    dialog.lastAdmin = std::make_shared<Admin>();
    dialog.partLast = std::move(lastMessage);
    dialogs->appendNew({dialog});
    repository = messages->repository("12");
    repository->addPage(history);
    dispatcher = std::make_unique<RtsService>(RtsServiceDependencies{state, nullptr, nullptr});
  }
  ~RealtimeDialog() {
    if (manager) manager->stopRtsAll();
    storage::UserDefaults::setDirectory({});
  }
  RealtimeDialog(const RealtimeDialog&) = delete;
  RealtimeDialog& operator=(const RealtimeDialog&) = delete;

  /// Connects the real-time manager for dialog "12"'s channel, handing frames to `handler` (the
  /// state's dispatcher unless given); false when no connection stood within 10 s.
  bool connect(runloop::MainQueue& queue, RtsServiceProtocol* handler = nullptr) {
    manager = std::make_unique<RtsManager>(never.asObservable(), never.asObservable(), rx::Observable<bool>::empty());
    auto socket = manager->startRts(NetworkSettings(NetworkSettings::ConnectionType::sdk, "t", "5", "9"),
                                    {Channel::conversationReply}, handler ? handler : dispatcher.get());
    return socket && queue.runUntil([&] { return socket->isConnected(); }, std::chrono::seconds(10));
  }

  bundle::TemporaryBundle store;
  std::shared_ptr<CurrentStateRepository> currentState;
  std::shared_ptr<PopupRepository> popups = std::make_shared<PopupRepository>();
  std::shared_ptr<DialogRepository> dialogs;
  std::shared_ptr<MessagesManager> messages = std::make_shared<MessagesManager>();
  std::shared_ptr<RepositoryRealtimeState> state;
  std::shared_ptr<MessagesRepository> repository;
  std::unique_ptr<RtsService> dispatcher;
  rx::EventStream<rx::Unit> never;
  std::unique_ptr<RtsManager> manager;
};

}  // namespace wombat::benchsupport
