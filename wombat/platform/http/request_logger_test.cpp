#include "wombat/platform/http/request_logger.h"

#include <gtest/gtest.h>

namespace wombat::http {
namespace {

TEST(RequestLoggerTest, RedactsSecretsInQueriesFormsAndJson) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"https://h.example/v1/connect?auth_token=abc&id_as_string=1",
       "https://h.example/v1/connect?auth_token=***&id_as_string=1"},
      {"https://h.example/v1/connect", "https://h.example/v1/connect"},
      // A password in a URL's user part; the user name, and an "@" or ":" after the host, stay.
      {"https://user:PASS@h.example/v1/x?id=1", "https://user:***@h.example/v1/x?id=1"},
      {"https://user:PASS@h.example", "https://user:***@h.example"},
      {"https://user@h.example:8443/a@b:c", "https://user@h.example:8443/a@b:c"},
      {R"({"link":"https://user:PASS@h.example/"})", R"({"link":"***"})"},
      {"back=https%3A%2F%2Fuser%3APASS%40h.example%2F&x=1", "back=***&x=1"},
      {"api_key=K1&browser=iOS%20sdk&hash=deadbeef&token=t&user_id=7",
       "api_key=***&browser=iOS%20sdk&hash=***&token=***&user_id=7"},
      {"auth%5Ftoken=abc&x=1", "auth%5Ftoken=***&x=1"},
      {"data%5Btoken%5D=abc&list%5B%5D=1", "data%5Btoken%5D=***&list%5B%5D=1"},
      {"AUTH_TOKEN=abc", "AUTH_TOKEN=***"},
      {R"({"data":{"auth_token":"s3cr\"et","user":{"id":1,"token":42}},"meta":{"status":200}})",
       R"({"data":{"auth_token":"***","user":{"id":1,"token":"***"}},"meta":{"status":200}})"},
      {R"([{"hash" : null, "name":"x"}])", R"([{"hash" : "***", "name":"x"}])"},
      // A key is judged as it reads once its escapes are decoded.
      {R"({"auth\u005ftoken":"X","\u0069d":1})", R"({"auth\u005ftoken":"***","\u0069d":1})"},
      {R"({"calendly_api_key":"K2","calendly_url":"https://c.example","widget_token":"T"})",
       R"({"calendly_api_key":"***","calendly_url":"https://c.example","widget_token":"***"})"},
      {"calendly_api_key=K2&tokens=3&api_keys=x", "calendly_api_key=***&tokens=3&api_keys=x"},
      {"", ""},
      // A value that holds secrets of its own is written as "***" whole, however it was encoded.
      {"settings=%7B%22calendly_api_key%22%3A%22K3%22%7D&locale=en", "settings=***&locale=en"},
      {"https://h.example/v1/x?settings=%7B%22widget%22%3A%7B%22token%22%3A1%7D%7D&id=1",
       "https://h.example/v1/x?settings=***&id=1"},
      {"settings=%257B%2522apiKey%2522%253A%2522K4%2522%257D", "settings=***"},  // encoded twice
      // JSON kept in a JSON string.
      {"settings=%7B%22s%22%3A%22%7B%5C%22api_key%5C%22%3A%5C%22K5%5C%22%7D%22%7D", "settings=***"},
      {"settings=%7B%22api_key%22%3A%22K6%FF%22%7D", "settings=***"},  // not UTF-8 once decoded
      {"settings={\"api_key\":\"K7\"}", "settings=***"},               // not encoded at all
      {"next=a%3D1%26auth_token%3DK8&x=1", "next=***&x=1"},            // a form inside
      {"back=https%3A%2F%2Fh.example%2F%3Fhash%3DK9", "back=***"},     // a URL inside
      {"text=my+token%3DK10+is+here", "text=***"},
      // Values without a secret stay as they were written.
      {"settings=%7B%22locale%22%3A%22en%22%7D&q=a%2Bb&p=100%25",
       "settings=%7B%22locale%22%3A%22en%22%7D&q=a%2Bb&p=100%25"},
      {"back=https%3A%2F%2Fh.example%2F%3Fid%3D1&bad=%ZZ%", "back=https%3A%2F%2Fh.example%2F%3Fid%3D1&bad=%ZZ%"},
  };
  for (const auto& c : cases) EXPECT_EQ(RequestLogger::redact(c.text), c.expected) << c.text;
}

TEST(RequestLoggerTest, SecretNamesAreKnownInAnySpellingAndAtAnyDepth) {
  const struct {
    const char* name;
    bool secret;
  } names[] = {
      {"userAuthKey", true},
      {"UserAuthKey", true},
      {"USER_AUTH_KEY", true},
      {"user-auth-key", true},
      {"apiKey", true},
      {"APIKey", true},
      {"X-Api-Key", true},
      {"accessToken", true},
      {"calendlyApiKey", true},
      {"widgetToken", true},
      {"clientSecret", true},
      {"userHash", true},
      {"token.value", false},
      {"authToken_", true},
      {"__token__", true},
      {"Hash", true},
      {"tokens", false},
      {"apiKeys", false},
      {"tokenizer", false},
      {"userId", false},
      {"hashtag", false},
      {"keyboard", false},
      {"", false},
      {"_", false},
  };
  for (const auto& n : names) EXPECT_EQ(RequestLogger::isSecretName(n.name), n.secret) << n.name;
  EXPECT_EQ(RequestLogger::normalizedName("userAuthKey"), "user_auth_key");
  EXPECT_EQ(RequestLogger::normalizedName("HTTPSProxyURL2x"), "https_proxy_url2x");

  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {R"({"token":{"value":"S1","kind":"bearer"},"id":1})", R"({"token":"***","id":1})"},
      {R"({"userAuthKey":"S2","data":{"user":{"accessToken":"S3","list":[{"apiKey":"S4"}]}}})",
       R"({"userAuthKey":"***","data":{"user":{"accessToken":"***","list":[{"apiKey":"***"}]}}})"},
      {R"({"secrets":1,"hash":["S5",{"x":"]"}],"after":"kept"})", R"({"secrets":1,"hash":"***","after":"kept"})"},
      {R"({"token.value":"S6"})", R"({"token.value":"***"})"},
      {R"({"token":{"value":"S7")", R"({"token":"***")"},  // cut short: still nothing of it
      {"token.value=S8&user.id=1", "token.value=***&user.id=1"},
      // Dots between the words of one name, as the name comparison allows.
      {"user.auth.key=S12&user.id=2", "user.auth.key=***&user.id=2"},
      {R"({"user.auth.key":"S13","user.id":2})", R"({"user.auth.key":"***","user.id":2})"},
      {"user%5BauthToken%5D=S9&userAuthKey=S10&Api-Key=S11", "user%5BauthToken%5D=***&userAuthKey=***&Api-Key=***"},
  };
  for (const auto& c : cases) EXPECT_EQ(RequestLogger::redact(c.text), c.expected) << c.text;
}

TEST(RequestLoggerTest, NeverWritesASecret) {
  std::string log;
  RequestLogger logger([&](const std::string& text) { log += text; });
  HttpRequest request;
  request.method = HttpMethod::post;
  request.url = "https://h.example/v1/auth/userappauth?auth_token=TOKEN1&id_as_string=1";
  request.headers = {{"Authorization", "Bearer TOKEN2"}, {"Content-Type", "text/plain"}};
  request.body = "hash=HASH1&user_id=u1";
  logger.willSend(request);
  HttpResponse response;
  response.statusCode = 200;
  response.body = R"({"data":{"auth_token":"TOKEN3"},"meta":{"status":200}})";
  logger.didReceive(response, request);
  logger.didReceive(HttpError(HttpError::Kind::badUrl, "bad URL: " + request.url), request);

  for (const char* secret : {"TOKEN1", "TOKEN2", "TOKEN3", "HASH1"}) {
    EXPECT_EQ(log.find(secret), std::string::npos) << secret << "\n" << log;
  }
  for (const char* shown : {"POST", "user_id=u1", "Content-Type: text/plain", "200", "badUrl"}) {
    EXPECT_NE(log.find(shown), std::string::npos) << shown << "\n" << log;
  }
}

}  // namespace
}  // namespace wombat::http
