/*
 * Table tests for splitting, encoding and rejoining file URLs, and for the syntax check that
 * decides whether the rejoined text is returned.
 */
#include "wombat/model/encoding_url.h"

#include <gtest/gtest.h>

namespace wombat {
namespace {

// A "?" or "#" in the last component counts as part of the name and is encoded, so "a?b#c[1]"
// yields "a%3Fb%23c[1]". Non-ASCII letters are encoded per UTF-8 byte, two triplets for each
// Cyrillic letter here. The empty text splits into two empty parts but has no URL, since an empty
// text is not well formed.
TEST(EncodingURLTest, SplitsAndEncodesOnlyTheFileName) {
  struct Case {
    const char* text;
    const char* filename;
    const char* urlPath;
    const char* escaped;
    std::optional<std::string> url;
  };
  const Case cases[] = {
      {"https://files.example.com/a/report.pdf", "report.pdf", "https://files.example.com/a/", "report.pdf",
       "https://files.example.com/a/report.pdf"},
      // The file name also occurs earlier; only the last component is split off and encoded.
      {"https://x.com/my file.txt/my file.txt", "my file.txt", "https://x.com/my file.txt/", "my%20file.txt",
       std::nullopt},
      {"https://x.com/file/my file.txt", "my file.txt", "https://x.com/file/", "my%20file.txt",
       "https://x.com/file/my%20file.txt"},
      {"https://x.com/d/", "", "https://x.com/d/", "", "https://x.com/d/"},
      {"https://x.com/d/отчёт 1.pdf", "отчёт 1.pdf", "https://x.com/d/", "%D0%BE%D1%82%D1%87%D1%91%D1%82%201.pdf",
       "https://x.com/d/%D0%BE%D1%82%D1%87%D1%91%D1%82%201.pdf"},
      {"https://x.com/100%.png", "100%.png", "https://x.com/", "100%25.png", "https://x.com/100%25.png"},
      {"https://x.com/a?b#c[1]:!$&'()*+,;=~_-", "a?b#c[1]:!$&'()*+,;=~_-", "https://x.com/",
       "a%3Fb%23c[1]:!$&'()*+,;=~_-", "https://x.com/a%3Fb%23c[1]:!$&'()*+,;=~_-"},
      {"plain.txt", "plain.txt", "", "plain.txt", "plain.txt"},
      {"", "", "", "", std::nullopt},
  };
  for (const auto& c : cases) {
    EncodingURL url(c.text);
    EXPECT_EQ(url.originalFilename(), c.filename) << c.text;
    EXPECT_EQ(url.urlPath, c.urlPath) << c.text;
    EXPECT_EQ(url.escapedFileName, c.escaped) << c.text;
    EXPECT_EQ(url.url(), c.url) << c.text;
  }
}

TEST(EncodingURLTest, WellFormedUrls) {
  for (const char* good : {"https://a.b/c?d=e#f", "relative/path", "/abs", "mailto:a@b.c", "x:y"}) {
    EXPECT_TRUE(isWellFormedUrl(good)) << good;
  }
  for (const char* bad : {"", "a b", "https://a/%zz", "https://a/%4", "1http://x", "://x", "a\"b", "é"}) {
    EXPECT_FALSE(isWellFormedUrl(bad)) << bad;
  }
}

}  // namespace
}  // namespace wombat
