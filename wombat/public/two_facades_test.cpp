// Two facades, each over a runtime of its own and set up against a stand-in of its own, run side
// by side: each chat works with the runtime its facade was made over, never with the process's.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "tools/local_service/local_service.h"
#include "wombat/composer/input_bar.h"
#include "wombat/navigation/wb_navigation_controller.h"
#include "wombat/platform/bundle/temporary_bundle.h"
#include "wombat/platform/reachability/reachability_source.h"
#include "wombat/platform/ui/key_routing.h"
#include "wombat/platform/ui/ui_test_support.h"
#include "wombat/public/screen_wiring.h"
#include "wombat/sdk/sdk_test_support.h"
#include "wombat/sdk/wombat.h"
#include "wombat/webscreens/chat/message_list_presenter.h"
#include "wombat/webscreens/popup/popup_view_controller.h"
#include "wombat/webscreens/screens/message_list_screen.h"

namespace wombat {
namespace {

using namespace std::chrono_literals;

/// One facade with its own stand-in, stored state, runtime and the library's real screens.
struct Side {
  explicit Side(const std::string& name, ReachabilityService& reachability) {
    service.start();
    library.writeInfoPlist("<key>apiUrl</key><string>" + service.baseUrl() + "</string>");
    SdkApp::Environment runtime;
    runtime.repositories = SdkRepositories::make(storage::UserDefaults::suite("test." + name));
    runtime.ui = screenFactories().ui;
    runtime.reachability = &reachability;
    app = std::make_unique<SdkApp>(std::move(runtime));
    Wombat::Environment environment;
    environment.app = app.get();
    environment.reachability = &reachability;
    environment.buttons = screenFactories().buttons;
    environment.userStore = UserStore{storage::UserDefaults::suite("test." + name),
                                      storage::UserDefaults::suite("test." + name + ".secrets")};
    environment.apiBaseUrl = service.baseUrl();
    sdk = Wombat::make(std::move(environment));
  }
  ~Side() {
    sdk.reset();
    app.reset();
  }

  /// The chat screen of the open chat; none while the chat is closed or shows another screen.
  std::shared_ptr<MessageListScreen> chatScreen() const {
    if (!app->windowChat()) return nullptr;
    auto navigation = std::dynamic_pointer_cast<WBNavigationController>(app->windowChat()->rootViewController());
    if (!navigation || navigation->viewControllers().empty()) return nullptr;
    return std::dynamic_pointer_cast<MessageListScreen>(navigation->viewControllers().front());
  }
  /// The requests for pages of messages that reached this side's stand-in.
  std::size_t messagePageRequests() const { return service.requests("GET", "conversations/*/parts").size(); }

  local_service::LocalService service;
  bundle::TemporaryBundle library;
  std::unique_ptr<SdkApp> app;
  std::unique_ptr<Wombat> sdk;
};

class TwoFacadesTest : public ::testing::Test, public ui::uitest::UiFixture {
 protected:
  sdk_test::ScopedDefaultsFolder folder;
  ReachabilityService reachability{
      std::make_shared<reachability::ManualReachabilitySource>(reachability::NetworkState::reachableViaWiredOrWiFi)};
  std::unique_ptr<Side> first;
  std::unique_ptr<Side> second;

  void SetUp() override {
    first = std::make_unique<Side>("first", reachability);
    second = std::make_unique<Side>("second", reachability);
  }
  void TearDown() override {
    second.reset();
    first.reset();
    bundle::setLibraryBundleDirectory(std::nullopt);
  }

  bool run(const std::function<bool()>& done) { return scope.queue().runUntil(done, 10s); }

  /// Sets `side` up; the connect request goes where the library's bundle points at that moment.
  void setUpAgainstItsService(Side& side) {
    bundle::setLibraryBundleDirectory(side.library.directory());
    sdk_test::HandlerOutcome outcome;
    side.sdk->setup(side.service.config().apiKey, outcome.success(), outcome.failure());
    ASSERT_TRUE(run([&] { return outcome.done; }));
    ASSERT_EQ(outcome.error, "");
  }

  /// Opens `side`'s chat on a dialog of its own user, as a tap on the button's newest dialog does.
  void openChatOnADialogOfItsOwn(Side& side) {
    const auto settings = side.app->networkSetting().value();
    ASSERT_NE(settings, nullptr);
    const std::string dialogId = side.service.world().addDialog(settings->userId, "hello " + settings->userId);
    bool prepared = false;
    auto subscription = side.sdk->prepareDialogOpening(dialogId).subscribe([&](const rx::Unit&) { prepared = true; });
    ASSERT_TRUE(run([&] { return prepared; }));
    subscription.dispose();
    side.app->createFlowAndOpen();
    ASSERT_TRUE(run([&] { return side.chatScreen() != nullptr; }));
  }
};

TEST_F(TwoFacadesTest, EachChatTalksToTheServiceOfItsOwnFacade) {
  first->service.world().addUser();  // the two services then hand out different users and tokens
  setUpAgainstItsService(*first);
  setUpAgainstItsService(*second);
  ASSERT_NE(first->app->networkSetting().value()->token, second->app->networkSetting().value()->token);
  // The library's bundle now names the second service only: the first facade's session keeps its own.
  openChatOnADialogOfItsOwn(*first);
  openChatOnADialogOfItsOwn(*second);
  ASSERT_NE(first->chatScreen(), second->chatScreen());

  first->service.clearRequests();
  second->service.clearRequests();
  // Each chat page reports it loaded: each presenter asks for its dialog's first page of messages.
  for (Side* side : {first.get(), second.get()}) {
    const auto& page = side->chatScreen()->webView();
    page->didFinish(*page);
  }
  ASSERT_TRUE(run([&] { return first->messagePageRequests() > 0 && second->messagePageRequests() > 0; }));
  for (Side* side : {first.get(), second.get()}) {
    const std::string token = side->app->networkSetting().value()->token;
    for (const auto& request : side->service.requests()) {
      EXPECT_EQ(local_service::findValue(request.query, "auth_token").value_or(token), token) << request.target;
    }
    // The dialog opened went into the chat's own runtime's state.
    EXPECT_TRUE(side->app->repositories().currentState->dialogId().value().has_value());
  }
}

// Each facade keeps its user in a store of its own; each chat's composer sends as that user.
TEST_F(TwoFacadesTest, EachComposerSendsAsTheUserOfItsOwnFacade) {
  first->service.world().addUser();  // the two services then hand out different users
  setUpAgainstItsService(*first);
  setUpAgainstItsService(*second);
  openChatOnADialogOfItsOwn(*first);
  openChatOnADialogOfItsOwn(*second);
  for (Side* side : {first.get(), second.get()}) {
    side->service.clearRequests();
    ASSERT_TRUE(side->chatScreen()->inputBarPresenter()->sendMessage("hello"));
  }
  ASSERT_TRUE(run([&] {
    return !first->service.requests("POST", "conversations/*/reply").empty() &&
           !second->service.requests("POST", "conversations/*/reply").empty();
  }));
  for (Side* side : {first.get(), second.get()}) {
    const auto settings = side->app->networkSetting().value();
    const auto reply = side->service.requests("POST", "conversations/*/reply").front();
    EXPECT_EQ(reply.formValue("auth_token"), settings->token) << reply.target;
  }
}

TEST_F(TwoFacadesTest, EachPopUpShowsAndClosesWithTheStateOfItsOwnRuntime) {
  auto host = std::make_shared<ui::ViewController>();
  show(host);
  // The same campaign id on both sides: only the runtime that got it shows it, and only that
  // runtime's repository closes it.
  for (auto [own, other] : {std::pair{first.get(), second.get()}, std::pair{second.get(), first.get()}}) {
    auto popup = std::make_shared<Popup>();
    popup->id = "campaign";
    popup->json = "{}";
    own->app->repositories().popups->add(popup);
    advance(1);
    auto card = std::dynamic_pointer_cast<PopupViewController>(host->presentedViewController());
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->popupView()->webView()->repositories().popups, own->app->repositories().popups);
    EXPECT_EQ(card->popupView()->webView()->repositories().messenger, own->app->repositories().messenger);

    other->app->repositories().popups->dismissAll();
    advance(1);
    EXPECT_EQ(host->presentedViewController(), card) << "another runtime's dismissal";
    own->app->repositories().popups->dismissAll();
    advance(1);
    EXPECT_EQ(host->presentedViewController(), nullptr);
  }
}

// Keys go to the key window's chat: Return in its composer sends as that chat's user, and Escape
// closes that chat through its own runtime while the other chat stays, until it is key in turn.
TEST_F(TwoFacadesTest, KeysReachTheChatOfTheKeyWindowAndItsOwnRuntime) {
  first->service.world().addUser();  // the two services then hand out different users
  setUpAgainstItsService(*first);
  setUpAgainstItsService(*second);
  openChatOnADialogOfItsOwn(*first);
  openChatOnADialogOfItsOwn(*second);
  ASSERT_EQ(ui::WindowList::shared().keyWindow(), std::dynamic_pointer_cast<ui::Window>(second->app->windowChat()));

  auto text = second->chatScreen()->inputBar()->textView();
  ASSERT_TRUE(text->becomeFirstResponder());
  text->insertText("sent with Return");
  advance(1);
  first->service.clearRequests();
  second->service.clearRequests();
  EXPECT_TRUE(ui::sendKeyToKeyWindow(ui::KeyPress{ui::KeyPress::Key::enter, false}));
  ASSERT_TRUE(run([&] { return !second->service.requests("POST", "conversations/*/reply").empty(); }));
  EXPECT_EQ(second->service.requests("POST", "conversations/*/reply").front().formValue("body"), "sent with Return");
  EXPECT_TRUE(first->service.requests("POST", "conversations/*/reply").empty());

  EXPECT_TRUE(ui::sendKeyToKeyWindow(ui::KeyPress{ui::KeyPress::Key::escape, false}));
  ASSERT_TRUE(run([&] { return second->app->windowChat() == nullptr; }));
  EXPECT_NE(first->app->windowChat(), nullptr) << "the other runtime's chat";
  ASSERT_EQ(ui::WindowList::shared().keyWindow(), std::dynamic_pointer_cast<ui::Window>(first->app->windowChat()));
  EXPECT_TRUE(ui::sendKeyToKeyWindow(ui::KeyPress{ui::KeyPress::Key::escape, false}));
  ASSERT_TRUE(run([&] { return first->app->windowChat() == nullptr; }));
}

}  // namespace
}  // namespace wombat
