// One incoming message with many dialogs in the list: the dialog repository moves the dialog to
// the end and publishes the list, and the conversation list page's presenter brings the page
// (headless engine) up to date. Also the repository alone.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "tools/web_test_engine/recording_web_engine.h"
#include "wombat/model/person.h"
#include "wombat/platform/bundle/bundle.h"
#include "wombat/platform/bundle/temporary_bundle.h"
#include "wombat/platform/runloop/main_queue.h"
#include "wombat/platform/storage/user_defaults.h"
#include "wombat/state/current_state_repository.h"
#include "wombat/state/dialog_repository.h"
#include "wombat/state/messenger_repository.h"
#include "wombat/state/popup_repository.h"
#include "wombat/webscreens/dialogs/dialog_list_web_view_presenter.h"
#include "wombat/webscreens/pages/dialog_list_web_view.h"

namespace {

using namespace wombat;

const std::string kWidgetBase = "https://widgets.bench.example/";

std::shared_ptr<Message> incoming(std::size_t dialog, std::size_t n) {
  auto message = std::make_shared<Message>();
  message->id = "m" + std::to_string(n);
  message->body = "Hello, this is message number " + std::to_string(n);
  message->type = "reply_admin";
  message->created = 1'700'000'000 + static_cast<std::int64_t>(n);
  message->direction = "a2u";
  message->conversation = "d" + std::to_string(dialog);
  message->bodyJson = JsonValue::object(JsonObject{{"name", JsonValue::string("n")}});
  return message;
}

/// The incoming messages, built before the timed loop so it times the update alone: two for each
/// dialog, taken in turn, so each update carries a message other than the dialog's last one (the
/// repository skips a message it already shows).
struct IncomingMessages {
  explicit IncomingMessages(std::size_t count) : count(count) {
    for (std::size_t n = 0; n < 2 * count; ++n) ring.push_back(incoming(n % count, count + n));
  }
  const std::shared_ptr<Message>& next() {
    const auto& message = ring[taken];
    taken = (taken + 1) % ring.size();
    return message;
  }

  std::size_t count;
  std::vector<std::shared_ptr<Message>> ring;
  std::size_t taken = 0;
};

/// A repository of `count` dialogs, each with a last message and an operator, as the service
/// lists them.
struct Dialogs {
  explicit Dialogs(std::size_t count) {
    storage::UserDefaults::setDirectory(store.directory() / "store");
    std::vector<Dialog> list;
    for (std::size_t i = 0; i < count; ++i) {
      Dialog dialog;
      dialog.id = "d" + std::to_string(i);
      dialog.type = "chat";
      dialog.replyType = "text";
      dialog.message = "The dialog's first question, as the user asked it";
      dialog.partLast = incoming(i, i);
      dialog.partsCount = 12;
      dialog.lastAdmin = std::make_shared<Admin>();
      dialog.lastUpdate = 1'700'000'000 + static_cast<std::int64_t>(i);
      dialog.bodyJson = dialog.partLast->bodyJson;
      list.push_back(std::move(dialog));
    }
    repository->appendNew(list);
  }
  ~Dialogs() { storage::UserDefaults::setDirectory({}); }

  bundle::TemporaryBundle store;
  std::shared_ptr<CurrentStateRepository> currentState =
      std::make_shared<CurrentStateRepository>(storage::UserDefaults::standard());
  std::shared_ptr<PopupRepository> popups = std::make_shared<PopupRepository>();
  std::shared_ptr<DialogRepository> repository = std::make_shared<DialogRepository>(currentState, popups);
};

// The repository alone: each new message goes to a dialog in turn, so each moves to the end.
void BM_IncomingMessageIntoDialogRepository(benchmark::State& state) {
  runloop::ScopedMainQueue scope;
  const auto count = static_cast<std::size_t>(state.range(0));
  Dialogs dialogs(count);
  IncomingMessages messages(count);
  for (auto _ : state) dialogs.repository->update(messages.next());
}
BENCHMARK(BM_IncomingMessageIntoDialogRepository)->Arg(10)->Arg(1'000)->Unit(benchmark::kMicrosecond);

// The repository and the open conversation list page. The engine runs every script but keeps no
// log of them: that log is the test engine's work, not a page's.
void BM_IncomingMessageIntoDialogListPage(benchmark::State& state) {
  runloop::ScopedMainQueue scope;
  const auto count = static_cast<std::size_t>(state.range(0));
  Dialogs dialogs(count);

  bundle::TemporaryBundle library;
  library.writeInfoPlist("<key>widgetUrl</key><string>" + kWidgetBase + "</string>");
  bundle::setLibraryBundleDirectory(library.directory());
  Messenger messenger;
  messenger.connectData = JsonValue::object({{"app", JsonValue::string("bench")}});
  auto messengerRepository = std::make_shared<MessengerRepository>();
  messengerRepository->update(messenger);
  WebViewEnvironment environment;
  web::RecordingWebEngine* engine = nullptr;
  environment.makeEngine = [&](const web::WebConfiguration& configuration) {
    auto made = std::make_unique<web::RecordingWebEngine>(configuration);
    engine = made.get();
    return made;
  };
  auto view = DialogListWebView::make(nullptr, environment);
  engine->setKeepsRecords(false);
  auto presenter =
      std::make_shared<DialogListWebViewPresenter>(dialogs.repository->dialogs(), messengerRepository, DialogOpening{});
  presenter->attach(view);
  view->loadPage();
  engine->completeLoad();
  if (presenter->visibleDialogs().size() != count) state.SkipWithError("the page did not get the list");

  IncomingMessages messages(count);
  for (auto _ : state) dialogs.repository->update(messages.next());
  bundle::setLibraryBundleDirectory(std::nullopt);
}
BENCHMARK(BM_IncomingMessageIntoDialogListPage)->Arg(10)->Arg(1'000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
