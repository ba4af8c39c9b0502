// A pop-up campaign over the stand-in's pop-up page in the real engine, under Xvfb
// (scripts/run-with-xvfb.sh): the page measures itself, the card takes that height, and the
// page's close button closes the pop-up.
#include <gtest/gtest.h>

#include <charconv>

#include "wombat/state/popup_repository.h"
#include "wombat/webscreens/pages/webkit_page_test_support.h"
#include "wombat/webscreens/popup/popup_view_controller.h"

namespace wombat {
namespace {

struct WebKitPopupTest : ::testing::Test, webkittest::WebKitScreenFixture {};

TEST_F(WebKitPopupTest, TheCardTakesTheHeightThePageMeasuredAndThePageClosesIt) {
  ASSERT_TRUE(web::WebKitWebEngine::isAvailable()) << "no display: run under scripts/run-with-xvfb.sh";
  Messenger messenger;
  messenger.connectData = JsonValue::object({{"locale", JsonValue::string("en")}});
  messenger.isPoweredByVisible = true;
  repositories.messenger->update(messenger);
  const std::string popupId = "webkit-popup";
  repositories.popups->add(
      std::make_shared<Popup>(Popup{popupId, R"({"title":"Spring sale","text":"Two for one until Sunday"})", {}}));

  auto host = std::make_shared<ui::ViewController>();
  show(host);
  ASSERT_TRUE(presentPopupOverKeyWindow(popupId, environment));
  auto popup = std::dynamic_pointer_cast<PopupViewController>(host->presentedViewController());
  ASSERT_TRUE(popup);
  auto card = popup->popupView();
  auto& page = card->webView()->engine();

  // The page got the pop-up's body and reported the height of what it shows.
  EXPECT_EQ(waitForPageValue(page, "document.querySelector('#body h3').textContent", "\"Spring sale\""),
            "\"Spring sale\"");
  const std::string sent = waitForPageValue(
      page, "standIn.sent.filter(function (url) { return url.indexOf('popUpIsReady') >= 0; }).length", "1");
  ASSERT_EQ(sent, "1");
  const std::string reported = evaluate(page, "Number(standIn.sent[0].split('height=')[1])");
  double height = 0;
  ASSERT_EQ(std::from_chars(reported.data(), reported.data() + reported.size(), height).ec, std::errc()) << reported;
  EXPECT_GT(height, PopupContentView::kDefaultPageHeight) << "a title, a line of text and a button";
  EXPECT_EQ(evaluate(page, "Math.ceil(document.body.getBoundingClientRect().height)"), reported)
      << "the height of the page's content, not of the view it is in";

  // The card takes it: the close button above the page, the page as high as reported, the pill
  // 10 points below it.
  ASSERT_TRUE(card->poweredByView());
  const double button = card->closeButton()->frame().height;
  const double pill = card->poweredByView()->frame().height;
  ASSERT_TRUE(waitFor([&] { return card->frame().height == button + height + 10 + pill; })) << card->frame().height;
  EXPECT_EQ(card->webView()->frame(), (ui::Rect{0, button, card->getWidth(), height}));
  EXPECT_EQ(card->poweredByView()->frame().y, button + height + 10);

  // The page's own close button closes the pop-up.
  page.evaluateScript("document.getElementById('close').click(); 0");
  ASSERT_TRUE(waitFor([&] { return host->presentedViewController() == nullptr; }));
  EXPECT_EQ(ui::rootViewController(*window), host);
}

}  // namespace
}  // namespace wombat
