// The library's own bundle as the build ships it beside the test program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wombat/model/info_plist.h"
#include "wombat/platform/bundle/bundle.h"
#include "wombat/screens_core/localized_texts.h"

namespace wombat {
namespace {

// Every key the screens, the chat button and the facade look up.
const std::vector<std::string> kKeys = {
    "wb_sdk.messages.write_message",
    "wb_sdk.bot_answer_hint",
    "wb_sdk.button.write_us_vkontakte",
    "wb_sdk.button.write_us_viber",
    "wb_sdk.button.write_us_telegram",
    "wb_sdk.button.write_us_facebook",
    "wb_sdk.dialogs.title",
    "wb_sdk.dialogs.empty",
    "wb_sdk.dialogs.empty_details",
    "wb_sdk.messages.operator_feedback",
    "wb_sdk.powered_by",
    "wb_lib.no_internet",
    "wb_lib.no_internet_details",
    "wb_lib.server_error",
    "wb_lib.server_error_details",
    "wb_lib.retry",
    "wb_sdk.accessibility.chat_button",
    "wb_sdk.accessibility.conversations",
    "wb_sdk.accessibility.close_chat",
    "wb_sdk.accessibility.close",
    "wb_sdk.accessibility.message",
    "wb_sdk.accessibility.send",
    "wb_sdk.accessibility.help",
    "wb_sdk.accessibility.back",
    "wb_sdk.accessibility.new_conversation",
};
// Keys that are Russian sentences; their text is the sentence itself in every language.
const std::vector<std::string> kRussianKeys = {"Отправка заблокирована", "Повторить попытку"};

class LibraryBundleTest : public ::testing::Test {
 protected:
  void SetUp() override { bundle::setLibraryBundleDirectory(std::nullopt); }
  void TearDown() override { bundle::setPreferredLanguages(std::nullopt); }

  // The texts of every key in the table of `language`, read without the key fallback.
  static std::vector<std::string> textsIn(const std::string& language) {
    bundle::setPreferredLanguages(std::vector<std::string>{language});
    std::vector<std::string> texts;
    auto library = bundle::libraryBundle();
    for (const auto& key : kKeys) texts.push_back(library->findLocalizedString(key).value_or(""));
    return texts;
  }
};

TEST_F(LibraryBundleTest, IsFoundBesideTheProgramUnderTheLibraryIdentifier) {
  auto library = bundle::libraryBundle();
  ASSERT_TRUE(library.has_value());
  EXPECT_EQ(library->identifier(), std::string(InfoPlist::libraryBundleIdentifier));
  EXPECT_EQ(library->localizations(), (std::vector<std::string>{"en", "ru"}));
  // Settings the host must choose stay unset, so the built-in defaults apply.
  EXPECT_EQ(InfoPlist::shared().getValue(InfoPlist::Keys::apiUrl, AppType::sdk), std::nullopt);
  EXPECT_EQ(InfoPlist::shared().getValue(InfoPlist::Keys::providerName, AppType::sdk), std::nullopt);
}

TEST_F(LibraryBundleTest, EveryKeyHasItsOwnTextInEnglishAndRussian) {
  auto english = textsIn("en");
  auto russian = textsIn("ru");
  for (size_t i = 0; i < kKeys.size(); ++i) {
    SCOPED_TRACE(kKeys[i]);
    EXPECT_FALSE(english[i].empty());
    EXPECT_FALSE(russian[i].empty());
    EXPECT_NE(english[i], kKeys[i]);
    EXPECT_NE(english[i], russian[i]);
  }
  for (const auto& language : {"en", "ru"}) {
    bundle::setPreferredLanguages(std::vector<std::string>{language});
    for (const auto& key : kRussianKeys) EXPECT_EQ(localize(key, AppType::sdk), key) << language;
  }
}

TEST_F(LibraryBundleTest, LanguageFollowsTheUsersPreferenceWithEnglishAsFallback) {
  struct Case {
    std::vector<std::string> languages;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {{"ru"}, "Нет подключения к интернету"},
      {{"ru-RU"}, "Нет подключения к интернету"},
      {{"en-GB"}, "No internet connection"},
      {{"de-DE", "ru"}, "Нет подключения к интернету"},  // the first language the bundle has
      {{"de-DE"}, "No internet connection"},             // none: the development region
      {{}, "No internet connection"},
  };
  for (const auto& c : cases) {
    bundle::setPreferredLanguages(c.languages);
    EXPECT_EQ(lookUpNoInternetText(), c.expected) << (c.languages.empty() ? "" : c.languages.front());
  }
}

TEST_F(LibraryBundleTest, NoInternetTextIsFixedAtItsFirstRead) {
  bundle::setPreferredLanguages(std::vector<std::string>{"ru"});
  const std::string& first = localizedNoInternetText();
  bundle::setPreferredLanguages(std::vector<std::string>{"en"});
  EXPECT_FALSE(first.empty());
  EXPECT_EQ(localizedNoInternetText(), first);
}

}  // namespace
}  // namespace wombat
