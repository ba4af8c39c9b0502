// A pop-up campaign that arrives over the real-time socket while the chat is closed is shown over
// the host's key window: the runtime over its own repositories and a socket to the stand-in, and
// a chat interface whose pop-up screens are the real pop-up controller.

#include <gtest/gtest.h>

#include "tools/local_service/local_service.h"
#include "tools/web_test_engine/recording_web_engine.h"
#include "wombat/platform/bundle/bundle.h"
#include "wombat/platform/bundle/temporary_bundle.h"
#include "wombat/platform/runloop/main_queue.h"
#include "wombat/platform/ui/window.h"
#include "wombat/platform/ui/window_root.h"
#include "wombat/realtime/repository_realtime_state.h"
#include "wombat/realtime/rts_manager.h"
#include "wombat/realtime/rts_service.h"
#include "wombat/realtime/rts_service_wiring.h"
#include "wombat/sdk/sdk_realtime.h"
#include "wombat/sdk/sdk_test_support.h"
#include "wombat/state/popup_repository.h"
#include "wombat/webscreens/popup/popup_view_controller.h"

namespace wombat {
namespace {

using namespace std::chrono_literals;

/// The chat interface of this test: no chat screens, pop-ups through the real presentation.
class PopupPresentingUi final : public ChatUiFactory {
 public:
  explicit PopupPresentingUi(WebViewEnvironment environment) : environment_(std::move(environment)) {}
  // Chat flow and chat window come from the headless factory, so only pop-ups take the real path.
  std::shared_ptr<flow::Flow> makeChatFlow(SdkApp& app) override { return headless_.makeChatFlow(app); }
  std::shared_ptr<ChatWindow> makeChatWindow() override { return headless_.makeChatWindow(); }
  // Passes on whether a key window with a root controller was there to present on.
  bool presentPopup(SdkApp& app, const std::string& popupId) override {
    return presentPopupOverKeyWindow(popupId, runtimeEnvironment(app, environment_));
  }

 private:
  HeadlessChatUiFactory headless_;
  WebViewEnvironment environment_;
};

// Drops whatever it is given; the dispatcher's dependencies include a notification sink, but this
// test checks none.
class NoNotifications final : public LocalNotificationSink {
 public:
  void addNotification(const std::shared_ptr<Message>&) override {}
};

// Follows one campaign from the socket to the screen: the event goes through the dispatcher into
// the shared repositories, the runtime asks the chat interface to present it, and the repository's
// dismissal takes it away again.
TEST(PopupOverSocketTest, APopupArrivingWhileTheChatIsClosedIsPresentedOverTheKeyWindow) {
  // The folder and the main queue are declared first and therefore destroyed last, after the
  // objects below that use them.
  sdk_test::ScopedDefaultsFolder folder;
  // The queue runs on the system clock because the service is reached over real sockets; the 10s
  // limits below are real waiting time.
  runloop::ScopedMainQueue scope{std::make_shared<runloop::SystemClock>()};
  local_service::LocalService service;
  service.start();
  bundle::TemporaryBundle libraryBundle;
  // The property list points the API, socket and widget addresses at the local service. It is
  // written and installed before the app is built and connects.
  libraryBundle.writeInfoPlist("<key>apiUrl</key><string>" + service.baseUrl() + "</string><key>wssUrl</key><string>" +
                               service.socketUrl() + "</string><key>widgetUrl</key><string>" + service.widgetBaseUrl() +
                               "</string>");
  bundle::setLibraryBundleDirectory(libraryBundle.directory());

  // The pop-up card reads the runtime's own pop-up repository.
  SdkRepositories repositories = SdkRepositories::make(storage::UserDefaults::standard());

  WebViewEnvironment pages;
  // A recording engine takes the place of a browser engine, so the card can be built without one.
  pages.makeEngine = [](const web::WebConfiguration& configuration) {
    return std::make_unique<web::RecordingWebEngine>(configuration);
  };
  // This writes to the same repositories the app gets below. With separate ones, an arriving
  // pop-up would never reach the app.
  auto dispatcher = std::make_unique<RtsService>(makeRtsServiceDependencies(
      std::make_shared<RepositoryRealtimeState>(repositories.dialogs, repositories.messages, repositories.currentState,
                                                repositories.popups),
      std::make_shared<NoNotifications>(), [] { return std::shared_ptr<NetworkSettings>(); }));
  // None of these three signals ever emits, so they do not steer the connection during the test.
  auto sockets = std::make_shared<RtsManager>(rx::Observable<rx::Unit>::never(), rx::Observable<rx::Unit>::never(),
                                              rx::Observable<bool>::never());
  SdkApp::Environment environment;
  environment.repositories = repositories;
  environment.ui = std::make_shared<PopupPresentingUi>(pages);
  // The channel gets a plain pointer and does not own the dispatcher, which therefore has to
  // outlive it.
  environment.realtime = std::make_shared<RtsRealtimeChannel>(sockets, dispatcher.get());
  auto app = std::make_unique<SdkApp>(std::move(environment));

  // The host's screen.
  auto hostRoot = std::make_shared<ui::ViewController>();
  auto window = std::make_shared<ui::Window>(ui::Rect{0, 0, 375, 812});
  ui::setRootViewController(*window, hostRoot);
  // Presentation needs a key window with a root controller, so the window is ready before any
  // event is sent.
  window->makeKeyAndVisible();

  const auto user = service.world().addUser();
  // The token and id belong to a user the service has just created, so the service can recognise
  // the connection.
  app->setNetworkSetting(std::make_shared<NetworkSettings>(NetworkSettings::ConnectionType::sdk, user.token,
                                                           service.config().appId, user.id));
  // Waits for a handshake that was neither refused nor ended and has at least one channel. An
  // event sent earlier would find no listener, and the count checked below would not be 1.
  ASSERT_TRUE(scope.queue().runUntil(
      [&] {
        for (const auto& handshake : service.handshakes()) {
          if (!handshake.refused && !handshake.ended && !handshake.channels.empty()) return true;
        }
        return false;
      },
      10s));

  // This dialog's id is used as the pop-up's id throughout: in the payload's "id" and
  // "conversation", and in the controller that is shown.
  const std::string popupDialog = service.world().addDialog(user.id, "campaign", true);
  // The value of "body_json" is itself JSON held in a string, hence the escaped quotes inside the
  // raw literal.
  const std::string payload =
      R"({"id":")" + popupDialog +
      R"(","type":"block_popup_small","recipient_type":"sdk_i","body_json":"{\"title\":\"Sale\"}",)"
      R"("created":1,"reply_type":"text","part_last":{"id":"p1","random_id":0,"body":"Sale","type":"reply_admin",)"
      R"("created":1,"direction":"a2u","sent_via":"web","reply_type":"text","from":{"id":"42","type":"admin"},)"
      R"("conversation":")" +
      popupDialog +
      R"("},"parts_count":1,"last_admin":{"id":"42","type":"admin"},)"
      R"("last_update":5,"unread_parts_count":1,"user_unread_count":3})";
  ASSERT_EQ(service.sendSocketEvent("conversation", payload), 1u);

  // The event is handled while the queue runs, so the presentation is waited for and not checked
  // at once.
  ASSERT_TRUE(scope.queue().runUntil([&] { return hostRoot->presentedViewController() != nullptr; }, 10s));
  auto shown = std::dynamic_pointer_cast<PopupViewController>(hostRoot->presentedViewController());
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->popupId(), popupDialog);
  ASSERT_TRUE(shown->popupView()->webView());
  // No height has been reported for this pop-up, so the page still has its default of 50.
  EXPECT_EQ(shown->popupView()->webView()->frame().height, PopupContentView::kDefaultPageHeight);

  // The repository's dismissal closes it again.
  repositories.popups->dismissAll();
  // A failed EXPECT does not leave the test, so the teardown below still runs.
  EXPECT_TRUE(scope.queue().runUntil([&] { return hostRoot->presentedViewController() == nullptr; }, 10s));

  // The channel is detached and the app and sockets are destroyed before the dispatcher, which the
  // channel reaches through a plain pointer.
  app->setRealtime(nullptr);
  app.reset();
  sockets.reset();
  dispatcher.reset();
  ui::setRootViewController(*window, nullptr);
  // The window list and the bundle directory are shared by the whole process; later tests would
  // otherwise see this test's values.
  ui::WindowList::shared().reset();
  bundle::setLibraryBundleDirectory(std::nullopt);
}

}  // namespace
}  // namespace wombat
