/*
 * Pins down how the request parsers treat awkward input: broken escapes, encoded separators,
 * quoted parameters, binary parts and malformed multipart bodies. Each test feeds literal text to
 * the parsers and compares the decoded result, with no server or socket involved.
 */
#include "tools/local_service/form_parsing.h"

#include <gtest/gtest.h>

namespace wombat::local_service {
namespace {

TEST(LocalServiceFormParsing, UrlEncodedPairsKeepOrderAndDecode) {
  // Covers an encoded plus beside a bare one, a name without "=", an empty piece between two "&",
  // and escapes with wrong or too few digits.
  const Pairs pairs = parseUrlEncoded("b=1&a=x+y&c=%2B%25&flag&&d=%zz&e=%E2%9C%93&tail=%4");
  const Pairs expected = {{"b", "1"},   {"a", "x y"},          {"c", "+%"},   {"flag", ""},
                          {"d", "%zz"}, {"e", "\xE2\x9C\x93"}, {"tail", "%4"}};
  EXPECT_EQ(pairs, expected);
}

TEST(LocalServiceFormParsing, PathSegmentsDecodeSeparatelySoAnEncodedSlashStaysInside) {
  const std::vector<std::string> expected = {"conversations", "a/b?c", "reply"};
  EXPECT_EQ(splitPathSegments("conversations/a%2Fb%3Fc/reply"), expected);
  // The empty middle segment must survive, or "events" would move to another position.
  const std::vector<std::string> emptyUser = {"users", "", "events"};
  EXPECT_EQ(splitPathSegments("users//events"), emptyUser);
}

TEST(LocalServiceFormParsing, HeaderParametersQuotedAndBare) {
  EXPECT_EQ(headerParameter("multipart/form-data; boundary=abc123", "boundary"), "abc123");
  EXPECT_EQ(headerParameter("multipart/form-data; boundary=\"a b;c\"", "boundary"), "a b;c");
  EXPECT_EQ(headerParameter("form-data; name=\"file\"; filename=\"my \\\"doc\\\".pdf\"", "filename"), "my \"doc\".pdf");
  EXPECT_EQ(headerParameter("form-data; name=\"file\"", "filename"), std::nullopt);
  EXPECT_EQ(mediaType(" Multipart/Form-Data ; boundary=x"), "multipart/form-data");
}

TEST(LocalServiceFormParsing, MultipartKeepsBinaryBytesThatLookLikeDelimiters) {
  // The explicit length of 15 keeps the leading NUL, which would otherwise end the literal at
  // once. The bytes hold "\r\n--XYZ" and "\r\n--XY", both mere beginnings of the real delimiter
  // "\r\n--XYZZY", and then a blank line like the one that ends headers.
  const std::string bytes = std::string("\x00\xff\r\n--XYZ\r\n--XY", 15) + "\r\n\r\nend";
  const std::string body =
      "preamble\r\n--XYZZY\r\n"
      "Content-Disposition: form-data; name=\"file\"; filename=\"photo.jpg\"\r\n"
      "Content-Type: image/jpeg\r\n\r\n" +
      bytes +
      "\r\n--XYZZY\r\n"
      "Content-Disposition: form-data; name=\"note\"\r\n\r\n"
      "hello\r\n--XYZZY--\r\n";
  const auto parts = parseMultipart(body, "XYZZY");
  // Stops the test here when parsing failed, since the lines below dereference the result.
  ASSERT_TRUE(parts);
  ASSERT_EQ(parts->size(), 2u);
  EXPECT_EQ((*parts)[0].name, "file");
  EXPECT_EQ((*parts)[0].filename, "photo.jpg");
  EXPECT_EQ((*parts)[0].contentType, "image/jpeg");
  EXPECT_EQ((*parts)[0].bytes, bytes);
  EXPECT_EQ((*parts)[1].name, "note");
  EXPECT_EQ((*parts)[1].filename, std::nullopt);
  EXPECT_EQ((*parts)[1].bytes, "hello");
}

TEST(LocalServiceFormParsing, MalformedMultipartIsRejected) {
  const std::string header = "Content-Disposition: form-data; name=\"f\"\r\n\r\n";
  const struct {
    const char* what;
    std::string body;
  } cases[] = {
      {"no boundary at all", "just bytes"},
      {"no closing delimiter", "--B\r\n" + header + "data"},
      {"part without header end", "--B\r\nContent-Disposition: form-data; name=\"f\"\r\ndata\r\n--B--"},
      {"header line without colon", "--B\r\nbroken\r\n\r\ndata\r\n--B--"},
  };
  for (const auto& c : cases) EXPECT_FALSE(parseMultipart(c.body, "B").has_value()) << c.what;
  // An immediate closing delimiter is well formed: the result is present but holds no parts,
  // unlike the rejected bodies above.
  const auto empty = parseMultipart("--B--\r\n", "B");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
}

}  // namespace
}  // namespace wombat::local_service
