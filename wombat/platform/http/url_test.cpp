/*
 * Checks URL parsing, the two append operations and percent-encoding against tables of inputs and
 * expected texts. Each loop streams its input into the expectation, so a failure names the case
 * that broke. The expected strings fix exact spelling, including slashes, the case of hex digits
 * and the place of the fragment, so a change that yields an equivalent but differently written URL
 * fails here too.
 */
#include "wombat/platform/http/url.h"

#include <gtest/gtest.h>

namespace wombat::http {
namespace {

TEST(UrlTest, ParsesOnlyAbsoluteUrls) {
  struct Case {
    const char* text;
    bool valid;
  };
  const Case cases[] = {
      {"https://api.example.com/v1/", true},
      {"http://127.0.0.1:8080/v1?x=1#frag", true},
      {"https://example.com", true},
      {"", false},
      {"example.com/v1", false},
      {"/v1/connect", false},
      {"https://", false},
      {"https://exa mple.com/", false},
      {"ht tp://example.com", false},
  };
  for (const auto& c : cases) EXPECT_EQ(Url::parse(c.text).has_value(), c.valid) << c.text;

  // Uses every part at once: the path must keep "%20" undecoded, and the query must lose both its
  // "?" and the fragment behind it.
  const auto url = Url::parse("http://127.0.0.1:8080/v1/a%20b?x=1#frag");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->scheme(), "http");
  EXPECT_EQ(url->host(), "127.0.0.1");
  EXPECT_EQ(url->port(), 8080);
  EXPECT_EQ(url->path(), "/v1/a%20b");
  EXPECT_EQ(url->query(), "x=1");
}

// The base's last character and the path's first decide the join: "/v1" with "connect" gains a
// slash, while "/v1/" with "/calendly" keeps both and gives "/v1//calendly". The last case puts
// the new path before an existing query.
TEST(UrlTest, AppendsPathsByTheSlashRule) {
  struct Case {
    const char* base;
    const char* path;
    const char* expected;
  };
  const Case cases[] = {
      {"https://h.example/v1/", "", "https://h.example/v1/"},
      {"https://h.example/v1/", "connect", "https://h.example/v1/connect"},
      {"https://h.example/v1", "connect", "https://h.example/v1/connect"},
      {"https://h.example/v1/", "/calendly", "https://h.example/v1//calendly"},
      {"https://h.example/v1", "/calendly", "https://h.example/v1/calendly"},
      {"https://h.example/v1/", "users/{user_id}/events", "https://h.example/v1/users/%7Buser_id%7D/events"},
      {"https://h.example/v1/", "a b", "https://h.example/v1/a%20b"},
      {"https://h.example/v1/", "a%2Fb", "https://h.example/v1/a%2Fb"},
      {"https://h.example/v1/", "50%", "https://h.example/v1/50%25"},
      {"https://h.example/v1/?k=v", "x", "https://h.example/v1/x?k=v"},
  };
  for (const auto& c : cases) {
    // Dereferences the parse result unchecked, so a base added to the table must be a valid
    // absolute URL.
    EXPECT_EQ(Url::parse(c.base)->appendingPath(c.path).absoluteString(), c.expected) << c.path;
  }
}

TEST(UrlTest, AppendsQueryPairs) {
  EXPECT_EQ(Url::parse("https://h.example/a")->appendingQuery("x=1").absoluteString(), "https://h.example/a?x=1");
  // The new pair has to land between the old query and "#f"; put at the end of the text it would
  // become part of the fragment.
  EXPECT_EQ(Url::parse("https://h.example/a?k=v#f")->appendingQuery("x=1").absoluteString(),
            "https://h.example/a?k=v&x=1#f");
  EXPECT_EQ(Url::parse("https://h.example/a")->appendingQuery("").absoluteString(), "https://h.example/a");
}

TEST(PercentEncodingTest, EncodesOutsideTheNamedSet) {
  struct Case {
    const CharacterSet* set;
    const char* text;
    const char* expected;
  };
  // The same characters fare differently by set: "?" stays in a query but becomes "%3F" in a path,
  // and "/" is escaped only in a single segment. The form set escapes "+", "=" and "&", which
  // would otherwise act as separators or a space. The Cyrillic case shows two escapes for each
  // letter.
  const Case cases[] = {
      {&CharacterSet::urlQueryAllowed(), "a b{c}%#/?&=", "a%20b%7Bc%7D%25%23/?&="},
      {&CharacterSet::urlPathAllowed(), "a/b?c", "a/b%3Fc"},
      {&CharacterSet::urlPathSegmentAllowed(), "../a/b?c#d", "..%2Fa%2Fb%3Fc%23d"},
      {&CharacterSet::formAllowed(), "a+b=c&d/e?f~g*h", "a%2Bb%3Dc%26d/e?f~g%2Ah"},
      {&CharacterSet::formAllowed(), "Привет", "%D0%9F%D1%80%D0%B8%D0%B2%D0%B5%D1%82"},
      {&CharacterSet::formAllowed(), "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(percentEncode(c.text, *c.set), c.expected) << c.text;
  // The byte 0xFF occurs nowhere in UTF-8; 0xC3 in the next check opens a two-byte sequence that
  // never gets its second byte.
  EXPECT_FALSE(percentEncode("\xff\xfe", CharacterSet::formAllowed()));
  EXPECT_FALSE(percentEncode("\xc3", CharacterSet::formAllowed()));
}

TEST(PercentEncodingTest, DecodingFailsOnBadEscapesAndBadUtf8) {
  struct Case {
    const char* text;
    std::optional<std::string> expected;
  };
  // The failures have two causes: "100%", "%zz" and "%2" lack two hex digits, while "%FF" and
  // "%C3" are proper escapes whose decoded bytes are not UTF-8.
  const Case cases[] = {
      {"a%20b", "a b"},         {"%D0%9F", "П"},       {"%7Buser_id%7D", "{user_id}"},
      {"100%", std::nullopt},   {"%zz", std::nullopt}, {"%2", std::nullopt},
      {"%FF", std::nullopt},    {"%C3", std::nullopt}, {"%ED%A0%80", std::nullopt},  // an encoded surrogate
      {"%C0%AF", std::nullopt},                                                      // an overlong "/"
      {"plain", "plain"},
  };
  for (const auto& c : cases) EXPECT_EQ(percentDecode(c.text), c.expected) << c.text;
  // Escapes of "/" and "?" survive exactly as written, lower-case "%3f" included, while "%20" is
  // still decoded.
  EXPECT_EQ(percentDecode("a%2Fb%3fc%20d", "/?"), "a%2Fb%3fc d");
}

}  // namespace
}  // namespace wombat::http
