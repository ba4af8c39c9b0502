#include "wombat/button/message_bubble_presenter.h"

#include <gtest/gtest.h>

#include "wombat/button/hoverix_test_support.h"
#include "wombat/navigation/avatar.h"
#include "wombat/platform/ui/fixed_text_metrics.h"

namespace wombat {
namespace {

Dialog dialog(const std::string& id, const std::string& body) {
  Dialog d;
  d.id = id;
  d.userUnreadCount = 1;
  d.partLast = std::make_shared<Message>();
  d.partLast->id = "m-" + id;
  d.partLast->body = body;
  d.lastAdmin = std::make_shared<Admin>();
  return d;
}

struct PresenterFixture : hoverixtest::ButtonFixture {
  PresenterFixture() {
    presenter = std::make_shared<MessageBubblePresenter>([this] { return chosen.asObservable(); });
    bubble = MessageBubble::make(56, ui::Color::black());
    host->addSubview(bubble);
    presenter->attach(bubble);
    hiddenSub = presenter->isBubbleHidden.subscribe([this](bool h) { hidden.push_back(h); });
    openSub = presenter->openDialogAction.subscribe(
        [this](const std::optional<Dialog>& d) { opened.push_back(d ? d->id : "none"); });
  }
  ~PresenterFixture() {
    hiddenSub.dispose();
    openSub.dispose();
  }
  ui::ScopedTextMetrics metrics{std::make_shared<ui::FixedTextMetrics>()};
  rx::PublishSubject<std::optional<Dialog>> chosen;
  std::shared_ptr<MessageBubblePresenter> presenter;
  std::shared_ptr<MessageBubble> bubble;
  std::vector<bool> hidden;
  std::vector<std::string> opened;
  rx::Disposable hiddenSub;
  rx::Disposable openSub;
};

TEST(MessageBubblePresenterTest, ShowsTheChosenDialogAndHidesWithoutOne) {
  PresenterFixture f;
  EXPECT_EQ(f.hidden, (std::vector<bool>{true}));
  // A tap before any dialog was chosen opens none.
  f.bubble->avatarTap();
  f.chosen.onNext(dialog("a", "<b>Hello</b> :smile:"));
  EXPECT_FALSE(f.bubble->isHidden());
  EXPECT_EQ(f.bubble->label()->text(), "Hello \xF0\x9F\x98\x84");
  // Laid out at once: sized to the text.
  EXPECT_GT(f.bubble->frame().width, 28);
  f.chosen.onNext(dialog("a", "again"));
  f.bubble->avatarTap();
  f.chosen.onNext(std::nullopt);
  EXPECT_TRUE(f.bubble->isHidden());
  EXPECT_FALSE(f.presenter->dialog.value().has_value());
  EXPECT_EQ(f.hidden, (std::vector<bool>{true, false, false, true}));
  EXPECT_EQ(f.opened, (std::vector<std::string>{"none", "a"}));
}

TEST(MessageBubblePresenterTest, ADialogWithoutLastMessageShowsThePlaceholder) {
  PresenterFixture f;
  Dialog bare = dialog("b", "x");
  bare.partLast.reset();
  bare.lastAdmin.reset();
  f.chosen.onNext(bare);
  EXPECT_EQ(f.bubble->label()->text(), "...");
}

}  // namespace
}  // namespace wombat
