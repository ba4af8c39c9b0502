/*
 * Checks the uncached look-ups against a temporary bundle holding a single string. Language and
 * bundle directory are process-wide settings, so each test sets both first and puts both back to
 * nullopt at the end. The cached accessors are left out, because their first read would fix a text
 * for the rest of the process.
 */
#include "wombat/screens_core/localized_texts.h"

#include <gtest/gtest.h>

#include "wombat/platform/bundle/bundle.h"
#include "wombat/platform/bundle/temporary_bundle.h"

namespace wombat {
namespace {

TEST(LocalizedTextsTest, NoInternetTextComesFromTheLibraryBundle) {
  bundle::TemporaryBundle sdk;
  sdk.write("en.lproj/Localizable.strings", R"("wb_lib.no_internet" = "No internet connection";)");
  bundle::setPreferredLanguages(std::vector<std::string>{"en"});
  bundle::setLibraryBundleDirectory(sdk.directory());
  EXPECT_EQ(lookUpNoInternetText(), "No internet connection");
  // The same call now answers differently, which shows that nothing was kept from the read above.
  bundle::setLibraryBundleDirectory(sdk.directory() / "gone");
  EXPECT_EQ(lookUpNoInternetText(), "");
  bundle::setLibraryBundleDirectory(std::nullopt);
  bundle::setPreferredLanguages(std::nullopt);
}

TEST(LocalizedTextsTest, LookUpAnswersKnownKeysMissingKeysAndTheRussianKey) {
  bundle::TemporaryBundle sdk;
  sdk.write("en.lproj/Localizable.strings", R"("wb_lib.retry" = "Try again";)");
  bundle::setPreferredLanguages(std::vector<std::string>{"en"});
  bundle::setLibraryBundleDirectory(sdk.directory());
  struct Case {
    const char* key;
    const char* text;
  };
  for (const Case& c :
       {Case{"wb_lib.retry", "Try again"}, Case{"wb_sdk.powered_by", "wb_sdk.powered_by"},  // missing: the key itself
        Case{"Отправка заблокирована", "Отправка заблокирована"}}) {
    EXPECT_EQ(lookUpLocalizedText(c.key), c.text) << c.key;
  }
  // Without a bundle even a key that was found before gives an empty text, not the key.
  bundle::setLibraryBundleDirectory(sdk.directory() / "gone");
  EXPECT_EQ(lookUpLocalizedText("wb_lib.retry"), "");
  bundle::setLibraryBundleDirectory(std::nullopt);
  bundle::setPreferredLanguages(std::nullopt);
}

}  // namespace
}  // namespace wombat
