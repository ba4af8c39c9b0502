/*
 * Exercises the URL helpers from outside, with tables for query parsing and link checking and real
 * files in a temporary directory for the type and name lookups. The link lists come as a pair, one
 * that must pass and one that must fail, and many refused entries differ from an accepted form in
 * a single respect. When a rule is loosened or tightened, both lists need a look.
 */
#include "wombat/model/url_helpers.h"

#include <gtest/gtest.h>

#include "wombat/platform/bundle/temporary_bundle.h"

namespace wombat {
namespace {

using Query = std::map<std::string, std::string>;

TEST(UrlHelpersTest, QueryDictionary) {
  struct Case {
    const char* url;
    std::optional<Query> expected;
  };
  // An absent result means there is no query or a pair lacks "=", which discards the good pairs
  // too. A value that cannot be decoded, such as "%zz" or "%FF", only empties its own entry and
  // leaves its neighbours alone.
  const Case cases[] = {
      {"zeverovezadu://open?a=x+y%21", Query{{"a", "x y!"}}},
      {"zeverovezadu://open?a=1&b", std::nullopt},
      {"https://x.com/path", std::nullopt},
      {"https://x.com/?a=1&a=2&b=", Query{{"a", "2"}, {"b", ""}}},
      {"https://x.com/?a=1=2=3", Query{{"a", "1=2=3"}}},
      {"zeverovezadu://open?token=YWJj%3D&next=a%3Db=c", Query{{"token", "YWJj="}, {"next", "a=b=c"}}},
      {"https://x.com/?a=%zz&b=%E2%9C%93", Query{{"a", ""}, {"b", "\xE2\x9C\x93"}}},
      {"https://x.com/?a=%FF", Query{{"a", ""}}},
      {"https://x.com/?a=1#frag?b=2", Query{{"a", "1"}}},
      {"https://x.com/#frag?b=2", std::nullopt},
      {"https://x.com/?", std::nullopt},
      {"https://x.com/?a%20b=c", Query{{"a%20b", "c"}}},  // keys stay as they are
  };
  for (const auto& c : cases) {
    EXPECT_EQ(queryDictionary(c.url), c.expected) << c.url;
  }
}

TEST(UrlHelpersTest, IsValidUrlNeedsOneLinkCoveringTheWholeText) {
  for (const char* link :
       {"https://example.com", "http://localhost:8080/a?b=c#d", "www.example.com", "example.com/path",
        "ftp://files.example.org/x.zip", "mailto:a@b.com", "a.b@c.org", "https://пример.рф/путь",
        "http://127.0.0.1:3000", "пример.рф", "shop.example.io/a", "https://cdn.example.com/avatars/x.png"}) {
    EXPECT_TRUE(isValidUrl(link)) << link;
  }
  for (const char* text : {"", "https://example.com is here", " https://example.com", "hello", "example", "http://",
                           "https://exa mple.com", "1.2", "example.c", "http://a.com:99999999", "\xFF\xFE",
                           "avatar.png", "photo_12.jpg", "uploads/avatar.png", "5f2a.webp", "file.unknowntld"}) {
    EXPECT_FALSE(isValidUrl(text)) << text;
  }
}

TEST(UrlHelpersTest, ResourceValuesOfFiles) {
  bundle::TemporaryBundle files;
  // The upper-case extension must still be recognised as a type, while the shown name keeps its
  // spelling.
  files.write("photo.PNG", "x");
  files.write("notes", "x");
  // The directory has to be absolute: its leading slash leaves the host of the URL empty.
  const std::string photo = "file://" + (files.directory() / "photo.PNG").string();
  EXPECT_EQ(typeIdentifier(photo), "public.png");
  EXPECT_EQ(localizedName(photo), "photo.PNG");
  EXPECT_EQ(typeIdentifier((files.directory() / "notes").string()), "public.data");
  EXPECT_EQ(typeIdentifier(files.directory().string()), "public.folder");
  EXPECT_EQ(typeIdentifier("file://" + (files.directory() / "missing.png").string()), std::nullopt);
  // A web URL names no local file, so the lookup ends before it reaches the file system.
  EXPECT_EQ(localizedName("https://example.com/a.png"), std::nullopt);
}

}  // namespace
}  // namespace wombat
