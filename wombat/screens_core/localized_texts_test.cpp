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
  bundle::setLibraryBundleDirectory(sdk.directory() / "gone");
  EXPECT_EQ(lookUpNoInternetText(), "");
  bundle::setLibraryBundleDirectory(std::nullopt);
  bundle::setPreferredLanguages(std::nullopt);
}

}  // namespace
}  // namespace wombat
