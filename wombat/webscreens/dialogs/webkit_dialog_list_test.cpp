// The dialog list screen over the stand-in's list page in the real engine, under Xvfb
// (scripts/run-with-xvfb.sh): the user's dialogs from the stand-in reach the page, and a pick
// made in the page opens that dialog.
#include <gtest/gtest.h>

#include "wombat/api/network_settings.h"
#include "wombat/platform/ui/navigation_controller.h"
#include "wombat/sdk/sdk_dialogs.h"
#include "wombat/sdk/sdk_test_support.h"
#include "wombat/webscreens/dialogs/dialog_list_presenter.h"
#include "wombat/webscreens/pages/webkit_page_test_support.h"

namespace wombat {
namespace {

struct WebKitDialogListTest : ::testing::Test, webkittest::WebKitScreenFixture {
  sdk_test::ScopedDefaultsFolder folder;
  sdk_test::RuntimeGraph graph;
  std::shared_ptr<sdk_test::RecordingCenter> notifications = std::make_shared<sdk_test::RecordingCenter>();
};

// The page's rows as it renders them, in id order.
constexpr const char* kShownRows =
    "Array.from(document.querySelectorAll('#conversations .item'))"
    ".map(function (row) { return row.id + ': ' + row.querySelector('.title').innerText + '\\n' +"
    " row.querySelector('.last').innerText; }).sort()";

TEST_F(WebKitDialogListTest, ShowsTheUsersDialogsAndOpensTheOnePickedInThePage) {
  ASSERT_TRUE(web::WebKitWebEngine::isAvailable()) << "no display: run under scripts/run-with-xvfb.sh";
  const auto user = service.world().addUser();
  const std::string asked = service.world().addDialog(user.id, "Where is my parcel?");
  const std::string offered = service.world().addDialog(user.id, "Spring sale: two for one", true);
  graph.app->setNetworkSetting(std::make_shared<NetworkSettings>(NetworkSettings::ConnectionType::sdk, user.token,
                                                                 service.config().appId, user.id));
  bool loaded = false;
  rx::DisposeBag bag;
  loadAllDialogs(*graph.app).subscribe([&](bool) { loaded = true; }).disposed(bag);
  ASSERT_TRUE(waitFor([&] { return loaded; }));
  ASSERT_EQ(graph.repositories.dialogs->dialogs().value().size(), 2u);

  Messenger messenger;
  messenger.connectData = JsonValue::object({{"locale", JsonValue::string("en")}});
  graph.repositories.messenger->update(messenger);

  // The list on top of the chat screen, following the runtime's dialogs and opening through it.
  auto chat = std::make_shared<ui::ViewController>();
  auto list = std::make_shared<DialogList>(std::make_shared<NavigationViewPresenter>(&reachability), environment);
  auto navigation = std::make_shared<ui::NavigationController>();
  navigation->setViewControllers({chat, list});
  show(navigation);
  const SdkApp& app = *graph.app;
  auto notificationCenter = notifications;
  auto presenter = std::make_shared<DialogListPresenter>(
      graph.repositories.dialogs->dialogs(), graph.repositories.messenger,
      [&app, notificationCenter](const rx::Observable<std::optional<std::string>>& ids) {
        return prepareDialogOpening(ids, app, notificationCenter);
      });
  presenter->attach(list);
  auto page = list->dialogListWebView();
  ASSERT_TRUE(page);

  // The page lists both dialogs with their last message; the empty-state panel stays away.
  const std::string rows = "[\"conversation-" + asked + ": Conversation " + asked + "\\nWhere is my parcel?\"," +
                           "\"conversation-" + offered + ": Conversation " + offered + "\\nSpring sale: two for one\"]";
  EXPECT_EQ(waitForPageValue(page->engine(), kShownRows, rows), rows);
  EXPECT_FALSE(list->errorView());

  // A tap on the operator's dialog in the page opens it in the runtime, and the list leaves.
  page->engine().evaluateScript("document.getElementById('conversation-" + offered + "').click(); 0");
  ASSERT_TRUE(waitFor([&] {
    return graph.repositories.currentState->dialogId().value() == std::optional<std::string>(offered) &&
           navigation->topViewController() == chat;
  }));
  EXPECT_EQ(navigation->viewControllers().size(), 1u);
  ASSERT_TRUE(graph.repositories.currentState->admin().value());
  EXPECT_EQ(graph.repositories.currentState->admin().value()->name, std::optional<std::string>("Olga Operator"));
  // The command was answered in the page.
  EXPECT_EQ(waitForPageValue(page->engine(), "standIn.completed", R"(["selectDialogue"])"), R"(["selectDialogue"])");
}

}  // namespace
}  // namespace wombat
