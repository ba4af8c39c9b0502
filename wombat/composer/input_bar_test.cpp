#include "wombat/composer/input_bar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

#include "wombat/composer/composer_test_support.h"
#include "wombat/composer/message_length.h"
#include "wombat/platform/bundle/bundle.h"
#include "wombat/platform/ui/fixed_text_metrics.h"
#include "wombat/platform/ui/pixel_test_support.h"
#include "wombat/platform/ui/render/render.h"
#include "wombat/platform/ui/touch_driver.h"
#include "wombat/platform/ui/ui_test_support.h"
#include "wombat/screens_core/localized_texts.h"

namespace wombat {
namespace {

using composertest::composerMetrics;

// The library's bundle from the source tree, in English, while a test runs.
class LibraryBundleScope {
 public:
  LibraryBundleScope() {
    bundle::setLibraryBundleDirectory(std::filesystem::path(WOMBAT_DATA_DIR).parent_path() / "resources" /
                                      "WombatSDK.bundle");
    bundle::setPreferredLanguages(std::vector<std::string>{"en"});
  }
  ~LibraryBundleScope() {
    bundle::setLibraryBundleDirectory(std::nullopt);
    bundle::setPreferredLanguages(std::nullopt);
  }
};

class InputBarTest : public ::testing::Test {
 protected:
  InputBarTest() {
    fixture.window->makeKeyAndVisible();
    fixture.window->addSubview(bar);
    bar->setFrame({0, 700, 375, 43.5});
    bar->layoutIfNeeded();
  }

  // The middle of the send button in the window's coordinates.
  ui::Point sendButtonCentre() const {
    const ui::Rect f = bar->sendButton()->frame();
    return bar->convert(ui::Point{f.x + f.width / 2, f.y + f.height / 2}, nullptr);
  }

  LibraryBundleScope libraryBundle;
  ui::uitest::UiFixture fixture;
  ui::ScopedTextMetrics metrics{composerMetrics()};
  /// A messenger colour that no default has.
  ui::Color messengerTint = ui::Color::rgb255(0x1E, 0x90, 0xFF);
  std::shared_ptr<InputBar> bar = InputBar::make(messengerTint);
};

TEST_F(InputBarTest, AFreshBarIsATransparentStripOverAWhiteBackdrop) {
  const auto& textView = bar->textView();
  EXPECT_EQ(textView->placeholder(), localizedWriteMessageText());
  EXPECT_EQ(textView->placeholderLabel()->text(), localizedWriteMessageText());
  EXPECT_EQ(textView->placeholderColor(), ui::Color::rgb255(0, 0, 0, 0.3));
  // The texts are read once per process: with the bundle at hand the placeholder has words.
  EXPECT_EQ(textView->placeholderLabel()->isHidden(), localizedWriteMessageText().empty());
  EXPECT_EQ(bar->backgroundColor(), ui::Color::clear());
  EXPECT_EQ(textView->backgroundColor(), ui::Color::clear());
  EXPECT_EQ(bar->tintColor(), messengerTint);
  EXPECT_EQ(bar->sendButton()->icon()->tintColor(), messengerTint);

  const auto& backdrop = bar->backdrop();
  EXPECT_EQ(bar->subviews().front(), backdrop);
  EXPECT_EQ(backdrop->colorTint(), ui::Color::white());
  EXPECT_EQ(backdrop->colorTintAlpha(), 0.9);
  EXPECT_EQ(backdrop->blurRadius(), 20);
  EXPECT_EQ(backdrop->frame(), bar->bounds()) << "no safe area at the bottom here";

  // Send button at the right edge, centred in the strip; the text runs up to it.
  const ui::Rect send = bar->sendButton()->frame();
  EXPECT_EQ(send.width, 20 + 2 * 15);
  EXPECT_EQ(send.x, 375 - send.width);
  EXPECT_EQ(textView->frame(), (ui::Rect{0, 6.75, send.x, textView->expectedHeight()}));
  EXPECT_EQ(bar->subviews().back(), bar->sendButton());
}

TEST_F(InputBarTest, TheBackdropReachesOverTheBottomSafeArea) {
  fixture.window->setSafeAreaInsets({44, 0, 34, 0});
  auto safeBar = InputBar::make(messengerTint);
  safeBar->setFrame({0, 734, 375, 43.5});
  safeBar->layoutIfNeeded();
  EXPECT_EQ(safeBar->backdrop()->frame(), (ui::Rect{0, 0, 375, safeBar->frame().height + 34}));
  safeBar->setText("one\ntwo");
  EXPECT_EQ(safeBar->frame().height, 61.5);
  EXPECT_EQ(safeBar->backdrop()->frame().height, 61.5 + 34) << "it grows with the bar";
}

TEST_F(InputBarTest, TheTextStreamStartsWithTheCurrentTextAndFollowsEveryEdit) {
  std::vector<std::optional<std::string>> texts;
  auto subscription =
      bar->textChangedAction().subscribe([&](const std::optional<std::string>& t) { texts.push_back(t); });
  EXPECT_EQ(texts, (std::vector<std::optional<std::string>>{""}));

  bar->textView()->insertText("h");
  bar->textView()->insertText("i");
  EXPECT_EQ(texts.size(), 1u) << "edits are delivered after they are over";
  fixture.advance(0);
  EXPECT_EQ(texts, (std::vector<std::optional<std::string>>{"", "h", "hi"}));

  bar->clearText();
  fixture.advance(0);
  EXPECT_EQ(texts.back(), "");
  // Back to one line; the empty text counts with the unrounded line height (17.9 + 12).
  EXPECT_NEAR(bar->frame().height, 43.5 - 30 + 29.9, 1e-9);
  EXPECT_EQ(bar->textView()->placeholderLabel()->isHidden(), bar->textView()->placeholder().empty());
  subscription.dispose();
}

TEST_F(InputBarTest, TheTextStreamGoesQuietWithTheTextView) {
  std::vector<std::optional<std::string>> texts;
  auto stream = bar->textChangedAction();
  auto subscription = stream.subscribe([&](const std::optional<std::string>& t) { texts.push_back(t); });
  auto textView = bar->textView();
  textView->insertText("x");
  bar->removeFromSuperview();
  bar.reset();
  textView.reset();  // the text view goes before the edit is delivered
  fixture.advance(0);
  EXPECT_EQ(texts, (std::vector<std::optional<std::string>>{""}));
  subscription.dispose();
}

TEST_F(InputBarTest, ADisabledSendButtonTakesNoTap) {
  int sends = 0;
  auto subscription = bar->sendAction().subscribe([&](const rx::Unit&) { ++sends; });
  ui::tap(fixture.window, sendButtonCentre());
  EXPECT_EQ(sends, 1);

  bar->setSendEnabled(false);
  EXPECT_EQ(bar->sendButton()->icon()->tintColor(), ui::Color::rgb255(173, 173, 173));
  ui::tap(fixture.window, sendButtonCentre());
  EXPECT_EQ(sends, 1);

  bar->setSendEnabled(true);
  EXPECT_EQ(bar->sendButton()->icon()->tintColor(), messengerTint);
  ui::tap(fixture.window, sendButtonCentre());
  EXPECT_EQ(sends, 2);
  subscription.dispose();
}

TEST_F(InputBarTest, ComposerHeightsFollowTheText) {
  struct Case {
    const char* text;
    double textHeight;
    double barHeight;
  };
  for (const Case& c : {Case{"one line", 30, 43.5}, Case{"one\ntwo", 48, 61.5}, Case{"a\nb\nc", 66, 79.5}}) {
    bar->setText(c.text);
    EXPECT_EQ(bar->textView()->expectedHeight(), c.textHeight) << c.text;
    EXPECT_EQ(bar->frame().height, c.barHeight) << c.text;
  }
}

using ui::uitest::pixelAt;
using ui::uitest::Rgba;

TEST_F(InputBarTest, TheRenderedComposerShowsBackdropPlaceholderAndSendIcon) {
  auto drawn = InputBar::make(messengerTint);
  // The texts are read once per process; an earlier suite may have read them without the bundle.
  if (drawn->textView()->placeholder().empty()) drawn->textView()->setPlaceholder("Write a message…");
  drawn->setFrame({0, 0, 375, 43.5});
  drawn->layoutIfNeeded();
  const ui::Image image = ui::render(*drawn, ui::RenderOptions{1, ui::Color::black()});
  ASSERT_TRUE(image.bitmap);

  // Where nothing else is drawn, 90 % white over the black page.
  const Rgba backdrop = pixelAt(image, 200, 2);
  EXPECT_NEAR(backdrop.r, 230, 3);
  EXPECT_EQ(backdrop.r, backdrop.b);

  // The placeholder: darker ink at the start of the text line.
  int placeholderInk = 0;
  for (int y = 10; y < 34; ++y) {
    for (int x = 8; x < 120; ++x) placeholderInk += pixelAt(image, x, y).r < 200;
  }
  EXPECT_GT(placeholderInk, 30);

  // The send icon, in the messenger's tint, inside the button at the right.
  const ui::Rect icon = drawn->sendButton()->convert(drawn->sendButton()->icon()->frame(), drawn.get());
  int tinted = 0;
  for (int y = static_cast<int>(icon.y); y < static_cast<int>(icon.maxY()); ++y) {
    for (int x = static_cast<int>(icon.x); x < static_cast<int>(icon.maxX()); ++x) {
      const Rgba p = pixelAt(image, x, y);
      tinted += std::abs(p.r - messengerTint.red8()) < 24 && std::abs(p.g - messengerTint.green8()) < 24 &&
                std::abs(p.b - messengerTint.blue8()) < 24;
    }
  }
  EXPECT_GT(tinted, 20) << "the paper plane is drawn in the messenger's colour";
}

TEST_F(InputBarTest, AnEditPastTheMessageLengthTakesWhatFitsAndSaysSo) {
  std::vector<std::string> texts;
  auto subscription = bar->textChangedAction().subscribe([&](const std::optional<std::string>& text) {
    if (text) texts.push_back(*text);
  });
  auto textView = bar->textView();
  textView->becomeFirstResponder();
  textView->insertText("Hi ");
  EXPECT_TRUE(bar->lengthNote()->isHidden());

  // A paste of a megabyte: the first characters up to the limit go in, the rest is refused.
  std::string paste;
  while (paste.size() < 1024 * 1024) paste += "Größe ";
  EXPECT_FALSE(textView->insertText(paste));
  const std::string expected = "Hi " + paste.substr(0, fitMessageLength("Hi ", {3, 0}, paste).acceptedBytes);
  EXPECT_EQ(bar->text(), expected);
  EXPECT_EQ(std::count_if(expected.begin(), expected.end(), [](char c) { return (c & 0xC0) != 0x80; }),
            static_cast<long>(kMaxMessageCharacters));
  EXPECT_EQ(textView->selectedRange(), (ui::TextRange{expected.size(), 0})) << "the caret follows what went in";
  fixture.advance(0);
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.back(), expected) << "the presenter gets the text that is shown";

  // The note shows above the bar, in front, with the localized text.
  EXPECT_FALSE(bar->lengthNote()->isHidden());
  EXPECT_EQ(bar->lengthNote()->text(), localizedMessageTooLongText());
  bar->layoutIfNeeded();
  EXPECT_LT(bar->lengthNote()->frame().maxY(), 0);
  EXPECT_GT(bar->lengthNote()->frame().height, 0);

  // At the limit a keystroke is refused and the note stays; a deletion hides it.
  EXPECT_FALSE(textView->insertText("x"));
  EXPECT_EQ(bar->text(), expected);
  EXPECT_FALSE(bar->lengthNote()->isHidden());
  EXPECT_TRUE(textView->deleteBackward());
  EXPECT_TRUE(bar->lengthNote()->isHidden());
  EXPECT_TRUE(textView->insertText("x"));

  // Sending clears the text and the note.
  EXPECT_FALSE(textView->insertText("yz"));
  EXPECT_FALSE(bar->lengthNote()->isHidden());
  bar->clearText();
  EXPECT_TRUE(bar->lengthNote()->isHidden());
}

TEST_F(InputBarTest, ACharacterLongerThanAMessageIsRefusedWholeAndTheNoteSaysSo) {
  auto textView = bar->textView();
  textView->becomeFirstResponder();
  textView->insertText("Hi ");
  // One letter under more marks than a message holds characters: none of it can go in.
  std::string marked = "e";
  for (std::size_t i = 0; i < kMaxMessageCharacters + 10; ++i) marked += "\xCC\x81";
  EXPECT_FALSE(textView->insertText(marked + "after"));
  EXPECT_EQ(bar->text(), "Hi ");
  EXPECT_FALSE(bar->lengthNote()->isHidden());
  EXPECT_EQ(bar->lengthNote()->text(), localizedCharacterTooLongText());

  // A paste that is only too long says that the rest was not added.
  EXPECT_FALSE(textView->insertText(std::string(kMaxMessageCharacters, 'a')));
  EXPECT_EQ(bar->text().size(), kMaxMessageCharacters);
  EXPECT_EQ(bar->lengthNote()->text(), localizedMessageTooLongText());
}

TEST(InputBarLengthNoteTest, TheNoteHasItsTextInEveryLanguage) {
  LibraryBundleScope libraryBundle;
  for (const char* language : {"en", "ru"}) {
    bundle::setPreferredLanguages(std::vector<std::string>{language});
    for (const char* key : {"wb_sdk.messages.too_long", "wb_sdk.messages.character_too_long"}) {
      const std::string text = lookUpLocalizedText(key);
      EXPECT_NE(text, key) << language;
      EXPECT_NE(text.find(language == std::string("en") ? "10,000" : "10 000"), std::string::npos) << text;
    }
  }
}

}  // namespace
}  // namespace wombat
