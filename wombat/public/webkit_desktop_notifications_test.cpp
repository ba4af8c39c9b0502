// An operator's answer as a desktop notification, end to end under Xvfb: the library against the
// stand-in service, its chat shown in a GTK window, its notifications sent to a stand-in of the
// desktop's notification service on a private session bus, and a click on one opening the chat.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <string>

#include "tools/local_service/local_service.h"
#include "wombat/platform/bundle/bundle.h"
#include "wombat/platform/bundle/temporary_bundle.h"
#include "wombat/platform/desktop/glib_loop_test_support.h"
#include "wombat/platform/desktop/gtk_display.h"
#include "wombat/platform/desktop/notifications/freedesktop_notification_center.h"
#include "wombat/platform/desktop/notifications/notification_service_test_support.h"
#include "wombat/platform/desktop/window_presenter.h"
#include "wombat/platform/reachability/reachability_source.h"
#include "wombat/platform/runloop/main_queue.h"
#include "wombat/platform/ui/window.h"
#include "wombat/platform/web/webkit_web_engine.h"
#include "wombat/public/desktop_notifications.h"
#include "wombat/public/screen_wiring.h"
#include "wombat/realtime/rts_manager.h"
#include "wombat/realtime/rts_service.h"
#include "wombat/sdk/sdk_app.h"
#include "wombat/sdk/sdk_dialogs.h"
#include "wombat/sdk/sdk_realtime.h"
#include "wombat/sdk/sdk_test_support.h"
#include "wombat/sdk/wombat.h"
#include "wombat/sdk/wombat_notification_service.h"
#include "wombat/state/current_state_repository.h"
#include "wombat/webscreens/screens/message_list_screen.h"

namespace wombat {
namespace {

using namespace std::chrono_literals;
using desktop::test::FakeNotificationService;
using desktop::test::PrivateSessionBus;

class WebKitDesktopNotificationsTest : public ::testing::Test {
 protected:
  // `gtk_init_check` returns false without a display, where `gtk_init` would end the program, so
  // the suite can report the reason.
  static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no X display"; }

  // Declared first because members are built in order: the notification service needs the address
  // of the bus, and the centre made in SetUp has to find this bus as the session bus.
  PrivateSessionBus bus;
  FakeNotificationService desktopService{bus.address()};
  runloop::ScopedMainQueue queue{std::make_shared<runloop::SystemClock>()};
  sdk_test::ScopedDefaultsFolder folder;
  local_service::LocalService service;
  bundle::TemporaryBundle library;
  ReachabilityService reachability{
      std::make_shared<reachability::ManualReachabilitySource>(reachability::NetworkState::reachableViaWiredOrWiFi)};
  GtkWidget* toplevel = nullptr;
  std::shared_ptr<desktop::GtkDisplay> display;
  std::shared_ptr<notifications::NotificationCenter> center;
  std::unique_ptr<SdkApp> app;
  std::unique_ptr<Wombat> sdk;
  std::unique_ptr<WombatNotificationService> push;
  std::unique_ptr<RtsService> dispatcher;

  void SetUp() override {
    ASSERT_TRUE(web::WebKitWebEngine::isAvailable()) << "no display: run under scripts/run-with-xvfb.sh";
    service.start();
    library.writeInfoPlist("<key>apiUrl</key><string>" + service.baseUrl() + "</string><key>wssUrl</key><string>" +
                           service.socketUrl() + "</string><key>widgetUrl</key><string>" + service.widgetBaseUrl() +
                           "</string>");
    bundle::setLibraryBundleDirectory(library.directory());
    bundle::setPreferredLanguages(std::vector<std::string>{"en"});
    toplevel = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(toplevel), 480, 640);
    // Attaching ties the library's queue to GTK's loop, which is why this fixture waits by pumping
    // GLib and not by running the queue itself.
    display = desktop::GtkDisplay::attach(GTK_WINDOW(toplevel), queue.queue());
    ASSERT_TRUE(display);
    gtk_widget_show_all(toplevel);

    // The centre as the desktop wiring makes it, opening chats through this test's push service.
    center =
        makeDesktopNotificationCenter([this](const notifications::UserInfo& info) { push->clickNotification(info); },
                                      desktop::windowPresenter(GTK_WINDOW(toplevel)));
    ASSERT_TRUE(center) << "the private bus is the session bus";
    SdkApp::Environment runtime;
    runtime.repositories = SdkRepositories::make(storage::UserDefaults::standard());
    runtime.ui = screenFactories().ui;
    app = std::make_unique<SdkApp>(std::move(runtime));
    Wombat::Environment environment;
    // A plain pointer: `app` keeps ownership and has to outlive `sdk`.
    environment.app = app.get();
    environment.reachability = &reachability;
    environment.buttons = screenFactories().buttons;
    environment.apiBaseUrl = service.baseUrl();
    environment.notificationCenter = center;
    sdk = Wombat::make(std::move(environment));
    push = WombatNotificationService::make({*app, *sdk, device::SystemDeviceInfo::shared(), center});
    // The push service is passed as a function, so the dispatcher fetches it through the member
    // instead of holding a reference of its own.
    dispatcher = std::make_unique<RtsService>(
        sdkRealtimeDependencies(*app, [this]() -> WombatNotificationService& { return *push; }));
    // Comes last, as the channel takes a plain pointer to the dispatcher, which must exist by now
    // and stay until the channel is dropped.
    app->setRealtime(std::make_shared<RtsRealtimeChannel>(std::make_shared<RtsManager>(), dispatcher.get()));
  }

  void TearDown() override {
    // TearDown also runs after an ASSERT has stopped SetUp halfway, so `app` and `toplevel` can
    // still be null here.
    if (app && app->windowChat()) {
      sdk->closeChat();
      // Closing finishes only while the loop runs, so the window has to be gone before the objects
      // behind it are destroyed.
      waitFor([&] { return app->windowChat() == nullptr; });
    }
    // Drops the channel while the dispatcher it points to is still alive. After that, users go
    // before what they use: `push` refers to `sdk` and `app`, and `sdk` refers to `app`.
    if (app) app->setRealtime(nullptr);
    push.reset();
    sdk.reset();
    dispatcher.reset();
    app.reset();
    center.reset();
    display.reset();
    if (toplevel) gtk_widget_destroy(toplevel);
    ui::WindowList::shared().reset();
    bundle::setPreferredLanguages(std::nullopt);
    bundle::setLibraryBundleDirectory(std::nullopt);
  }

  // Runs GLib's loop, and with it the library's queue, until `done`, for at most 20 s.
  bool waitFor(const std::function<bool()>& done) { return desktop::test::pumpGLibUntil(done, 20s); }

  std::optional<std::string> openDialog() const { return app->repositories().currentState->dialogId().value(); }
  bool chatShows(const std::string& dialogId) const {
    // Both parts are needed: the chat screen may be up with another dialog, and an empty dialog id
    // equals no string.
    return std::dynamic_pointer_cast<MessageListScreen>(app->getTopViewController()) && openDialog() == dialogId;
  }
  bool dialogHas(const std::string& dialogId, const std::string& body) const {
    // Searches the library's own copy of the dialog, so a match proves that the message has
    // arrived and not just that the service holds it.
    for (const auto& m : app->repositories().messages->repository(dialogId)->messages().value())
      if (m->body == body) return true;
    return false;
  }
};

TEST_F(WebKitDesktopNotificationsTest, AnAnswerWhileTheChatIsClosedIsOnTheDesktopAndItsClickOpensTheChat) {
  sdk_test::HandlerOutcome setup;
  sdk->setup(service.config().apiKey, setup.success(), setup.failure());
  ASSERT_TRUE(waitFor([&] { return setup.done; }));
  ASSERT_EQ(setup.error, "");
  const auto settings = app->networkSetting().value();
  // Both dialogs exist before the library loads its list, so the later answers belong to
  // conversations it already knows.
  const std::string first = service.world().startDialog(settings->userId, "Hello");
  const std::string second = service.world().startDialog(settings->userId, "Another question");
  bool loaded = false;
  rx::DisposeBag bag;
  bag.insert(loadAllDialogs(*app).subscribe([&](bool) { loaded = true; }));
  // Waits for the socket as well as the list, because the answers below are expected over the
  // socket.
  ASSERT_TRUE(waitFor([&] { return loaded && service.openSocketCount() > 0; }));

  // The chat is closed: the operator's answer goes to the desktop.
  service.world().addOperatorMessage(first, "How can I help?");
  ASSERT_TRUE(waitFor([&] { return desktopService.notifications().size() == 1; }));
  const auto shown = desktopService.notifications()[0];
  EXPECT_EQ(shown.appName, desktop::FreedesktopNotificationCenter::hostApplicationName());
  // In the desktop notification protocol, 0 means a new notification that replaces none, and the
  // timeout of -1 checked below leaves the expiry to the desktop.
  EXPECT_EQ(shown.replacesId, 0u);
  EXPECT_EQ(shown.summary, "Olga Operator");
  EXPECT_EQ(shown.body, "How can I help?");
  // Actions come as pairs of key and label; "default" is the key sent when the notification itself
  // is clicked.
  EXPECT_EQ(shown.actions, (std::vector<std::string>{"default", "Open"}));
  EXPECT_EQ(shown.hints, (std::map<std::string, std::string>{{"sound-name", "message-new-instant"},
                                                             {"x-wombat-thread-identifier", first}}));
  EXPECT_EQ(shown.expireTimeout, -1);

  // A click on it opens the chat on its dialog and brings the host's window back.
  gtk_widget_hide(toplevel);
  desktopService.emitActionInvoked(shown.id, "default");
  ASSERT_TRUE(waitFor([&] { return chatShows(first); }));
  // The window was hidden just before the click, so being visible again can only follow from it.
  EXPECT_TRUE(waitFor([&] { return gtk_widget_get_visible(toplevel); })) << "the host's window is presented";

  // The dialog is on screen: its next answer stays off the desktop; another dialog's does not.
  service.world().addOperatorMessage(first, "Still there?");
  // Once this answer has arrived, the other dialog's is sent. Had this one been posted too, it
  // would be expected at index 1 and the body check below would fail.
  ASSERT_TRUE(waitFor([&] { return dialogHas(first, "Still there?"); }));
  service.world().addOperatorMessage(second, "About your other question");
  // At least two, not exactly two, so that a surplus notification fails the checks below instead
  // of running into the time limit.
  ASSERT_TRUE(waitFor([&] { return desktopService.notifications().size() >= 2; }));
  const auto other = desktopService.notifications()[1];
  EXPECT_EQ(other.body, "About your other question");
  EXPECT_EQ(other.hints.at("x-wombat-thread-identifier"), second);
  // Nothing has been withdrawn so far, so the closing seen below comes from the change of dialog.
  EXPECT_TRUE(desktopService.closed().empty());

  // Moving to the other dialog (by its notification) takes the first dialog's off the desktop.
  desktopService.emitActionInvoked(other.id, "default");
  ASSERT_TRUE(waitFor([&] { return chatShows(second); }));
  ASSERT_TRUE(waitFor([&] { return !desktopService.closed().empty(); }));
  // Just the first dialog's notification is withdrawn, by the id it was shown with.
  EXPECT_EQ(desktopService.closed(), std::vector<std::uint32_t>{shown.id});
  EXPECT_EQ(desktopService.notifications().size(), 2u) << "nothing for the message shown on screen";
}

}  // namespace
}  // namespace wombat
