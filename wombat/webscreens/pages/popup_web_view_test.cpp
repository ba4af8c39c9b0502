/*
 * Plays the pop-up page's side of the bridge against a recording engine, so no real page is
 * needed. A test navigates to a command URL, the view decides the policy and handles the command,
 * and the test then reads what came out: the stored height, the recorded facade calls, the opened
 * URLs, the replies, or whether the card is still up. Content tests go the other way, completing
 * loads and reading the scripts sent to the engine. The fixture registers the pop-up before it
 * makes the presenter, because the presenter looks it up at construction.
 */
#include "wombat/webscreens/pages/popup_web_view.h"

#include <gtest/gtest.h>

#include <clocale>

#include "wombat/state/popup_repository.h"
#include "wombat/webscreens/pages/page_test_support.h"

namespace wombat {
namespace {

using pagetest::argument;

using web::NavigationPolicy;

struct PopupPageBridgeTest : ::testing::Test, pagetest::PageFixture {
  // The card is presented and the UI stepped before the view goes in. Placing the view under the
  // card's view puts the card in its responder chain; without that a closing command would find no
  // controller to dismiss.
  PopupPageBridgeTest() {
    ui.show(root);
    ui.advance(0);
    root->present(card, false);
    ui.advance(0);
    card->view()->addSubview(view);
    presenter->attach(view);
  }

  // Reads the repository, not the view, so it shows what a command really stored. The pop-up must
  // be known: the lookup is dereferenced unchecked.
  double height() const { return repositories.popups->activePopup(popupId)->value()->height; }
  // Closing is animated and the tests do not step the UI afterwards, so a card that is still being
  // dismissed already counts as gone.
  bool cardShown() const { return root->presentedViewController() == card && !card->isBeingDismissed(); }

  // Members are initialised in declaration order, after the base classes: the repositories exist
  // here, and the pop-up is added before `presenter` below looks it up. Moving this member below
  // `presenter` would leave the page without content. The running test's name serves as the id.
  const std::string popupId = [this] {
    std::string id = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    repositories.popups->add(std::make_shared<Popup>(Popup{id, R"({"title":"Sale","text":"«50%»"})", {}}));
    return id;
  }();
  std::shared_ptr<ui::ViewController> root = std::make_shared<ui::ViewController>();
  std::shared_ptr<ui::ViewController> card = std::make_shared<ui::ViewController>();
  std::shared_ptr<PopupWebViewPresenter> presenter =
      std::make_shared<PopupWebViewPresenter>(popupId, repositories.popups);
  std::shared_ptr<PopupWebView> view = PopupWebView::make(presenter, environment);
};

TEST_F(PopupPageBridgeTest, IsARoundedCardThatNeverScrolls) {
  EXPECT_EQ(view->mode(), WebView::Mode::popup());
  EXPECT_EQ(view->layer()->cornerRadius(), 20);
  EXPECT_TRUE(view->clipsToBounds());
  EXPECT_FALSE(view->scrollView()->isScrollEnabled());
  EXPECT_FALSE(view->scrollView()->bounces());
}

TEST_F(PopupPageBridgeTest, CommandsInTurn) {
  EXPECT_EQ(command("zeverovezadu://popUpIsReady?height=250.5"), NavigationPolicy::cancel);
  EXPECT_EQ(height(), 250.5);
  EXPECT_TRUE(cardShown());

  EXPECT_EQ(command("zeverovezadu://identify?a=1&b=2"), NavigationPolicy::cancel);
  EXPECT_EQ(facadeCalls, std::vector<std::string>{"setUserProperty a=1 b=2"}) << "one call with both operations";
  EXPECT_FALSE(cardShown()) << "identifying closes the pop-up";

  // Five commands follow and one reaches the facade: the first "trackEvent" has no "eventName" and
  // this "identify" has no parameters. With the two above, that makes seven replies, sent although
  // the pop-up is already closing.
  facadeCalls.clear();
  command("zeverovezadu://trackEvent?other=1");
  command("zeverovezadu://trackEvent?eventName=clicked");
  command("zeverovezadu://closePopUp");
  command("zeverovezadu://identify");
  command("zeverovezadu://unknownThing?x=1");
  EXPECT_EQ(facadeCalls, std::vector<std::string>{"trackEvent clicked []"});
  EXPECT_EQ(replies(), (std::vector<std::string>{"popUpIsReady", "identify", "trackEvent", "trackEvent", "closePopUp",
                                                 "identify", "unknownThing"}));
}

TEST_F(PopupPageBridgeTest, OnlyAReadableHeightIsTakenAndAnswered) {
  // A known height first, so a wrongly accepted value would show as a change from 120.
  command("zeverovezadu://popUpIsReady?height=120");
  // "250%2C5" decodes to "250,5", and the last entry, a 1 with 400 zeros, is too large for a
  // double. "height=120&x" would leave 120 in place even if it were read, so the reply count after
  // the loop is what shows that it was refused.
  const std::string unreadable[] = {"popUpIsReady",
                                    "popUpIsReady?height=",
                                    "popUpIsReady?height=tall",
                                    "popUpIsReady?height=12px",
                                    "popUpIsReady?height=-5",
                                    "popUpIsReady?height=inf",
                                    "popUpIsReady?height=nan",
                                    "popUpIsReady?height=1e400",
                                    "popUpIsReady?height=250%2C5",
                                    "popUpIsReady?height=0x10",
                                    "popUpIsReady?height=120&x",
                                    "popUpIsReady?height=1e10",
                                    "popUpIsReady?height=-0.5",
                                    "popUpIsReady?height=Infinity",
                                    "popUpIsReady?height=NaN",
                                    "popUpIsReady?height=1" + std::string(400, '0')};
  for (const std::string& url : unreadable) {
    SCOPED_TRACE(url);
    command(std::string("zeverovezadu://") + url);
    EXPECT_EQ(height(), 120);
  }
  // The single reply belongs to the readable 120 at the start.
  EXPECT_EQ(replies().size(), 1u) << "unreadable heights get no reply";
  EXPECT_TRUE(cardShown());
}

TEST_F(PopupPageBridgeTest, HeightsReadTheSameInEveryLocale) {
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  // Copied because a later `setlocale` call may overwrite the text the returned pointer refers to.
  const std::string saved = previous ? previous : "C";
  // A locale with a decimal comma, where one is installed; the reading must not follow it.
  const bool switched = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "ru_RU.UTF-8");
  EXPECT_EQ(PopupWebView::heightFromText("250.5"), 250.5);
  EXPECT_EQ(PopupWebView::heightFromText("250,5"), std::nullopt);
  EXPECT_EQ(PopupWebView::heightFromText("0"), 0.0);
  // The locale belongs to the whole process, so it is put back before the skip below can leave the
  // test.
  std::setlocale(LC_NUMERIC, saved.c_str());
  // The readings above are checked in either case; the skip just reports that they ran without a
  // decimal comma in force.
  if (!switched) GTEST_SKIP() << "no locale with a decimal comma installed";
}

TEST_F(PopupPageBridgeTest, OpenLinkOpensOnlyWebLinksAndClosesThePopupEitherWay) {
  // `opened` is the decoded link exactly as handed to the system, and an empty list means refused.
  // "%5C%40" decodes to a backslash and an at sign, which could make two readers disagree on the
  // host.
  const struct {
    const char* command;
    std::vector<std::string> opened;
  } cases[] = {
      {"openLink?url=https%3A%2F%2Fshop.example%2Fsale%3Fa%3D1", {"https://shop.example/sale?a=1"}},
      {"openLink?url=HTTP%3A%2F%2Fshop.example%2F", {"HTTP://shop.example/"}},
      {"openLink?url=javascript%3Aalert(1)", {}},
      {"openLink?url=viber%3A%2F%2Fchat", {}},
      {"openLink?url=file%3A%2F%2F%2Fetc%2Fpasswd", {}},
      {"openLink?url=not%20a%20link", {}},
      // A NUL or line break in the link is refused, as on the chat page.
      {"openLink?url=https%3A%2F%2Fshop.example%2F%00.evil.example%2F", {}},
      {"openLink?url=https%3A%2F%2Fshop.example%00evil.example%2F", {}},
      {"openLink?url=https%3A%2F%2Fshop.example%2Fa%0D%0ASet-Cookie%3Ax", {}},
      {"openLink?url=https%3A%2F%2Fevil.example%5C%40shop.example%2F", {}},
      {"openLink", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    // Cleared per case, so a link opened by an earlier case cannot be taken for this one's.
    ui.services->clear();
    command(std::string("zeverovezadu://") + c.command);
    EXPECT_EQ(ui.services->openedURLs(), c.opened);
  }
  EXPECT_FALSE(cardShown());
  // A refused link is answered like an opened one.
  EXPECT_EQ(replies().size(), std::size(cases));
}

TEST_F(PopupPageBridgeTest, EveryFinishedLoadSendsTheSettingsAndTheBody) {
  view->loadPage();
  engine().completeLoad();
  EXPECT_TRUE(engine().scripts().empty()) << "no messenger settings yet";

  setMessengerConnectData(JsonValue::object({{"locale", JsonValue::string("de")}}));
  engine().completeLoad();
  engine().completeLoad();  // a reload sends it again
  const auto calls = engine().calls("initPopup");
  // Three loads but two calls: the first load came before the messenger had settings.
  ASSERT_EQ(calls.size(), 2u);
  // The messenger's "de" is expected to arrive as "en", the language the fixture sets as
  // preferred. The comparison is between parsed values, not between texts.
  auto expected = JsonValue::parse(R"({"appSettings":{"locale":"en"},"bodyJson":{"title":"Sale","text":"«50%»"}})");
  EXPECT_EQ(argument(calls[1], 0), expected.value());
}

TEST_F(PopupPageBridgeTest, ABodyThatIsNotJsonIsNotSent) {
  // Empty connect data is enough to produce settings, so the silence below is due to the bodies
  // alone.
  setMessengerConnectData(JsonValue::object({}));
  // Pasted in unchecked, this text would end the call's argument early and run `alert(1)` as a
  // statement of its own.
  presenter->initPopup(R"({"title":"x"}); alert(1); ({)");
  presenter->initPopup("");
  EXPECT_TRUE(engine().scripts().empty());
  // Valid JSON is the whole condition: the body need not be an object.
  presenter->initPopup("[1,2]");
  EXPECT_EQ(engine().calls("initPopup").size(), 1u);
}

TEST_F(PopupPageBridgeTest, APopupTheRepositoryDoesNotKnowGetsNoContent) {
  setMessengerConnectData(JsonValue::object({}));
  auto stranger = std::make_shared<PopupWebViewPresenter>("no such pop-up", repositories.popups);
  // From here on `engine()` is this second view's engine, since it returns the last one made.
  auto strangerView = PopupWebView::make(stranger, environment);
  stranger->attach(strangerView);
  strangerView->loadPage();
  engine().completeLoad();
  EXPECT_TRUE(engine().calls("initPopup").empty());
  // The height has no pop-up to go to, but the page still gets its reply.
  command("zeverovezadu://popUpIsReady?height=80");
  EXPECT_EQ(replies().size(), 1u);
}

}  // namespace
}  // namespace wombat
