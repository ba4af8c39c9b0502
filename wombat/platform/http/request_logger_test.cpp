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
      {"api_key=K1&browser=iOS%20sdk&hash=deadbeef&token=t&user_id=7",
       "api_key=***&browser=iOS%20sdk&hash=***&token=***&user_id=7"},
      {"auth%5Ftoken=abc&x=1", "auth%5Ftoken=***&x=1"},
      {"data%5Btoken%5D=abc&list%5B%5D=1", "data%5Btoken%5D=***&list%5B%5D=1"},
      {"AUTH_TOKEN=abc", "AUTH_TOKEN=***"},
      {R"({"data":{"auth_token":"s3cr\"et","user":{"id":1,"token":42}},"meta":{"status":200}})",
       R"({"data":{"auth_token":"***","user":{"id":1,"token":"***"}},"meta":{"status":200}})"},
      {R"([{"hash" : null, "name":"x"}])", R"([{"hash" : "***", "name":"x"}])"},
      {R"({"calendly_api_key":"K2","calendly_url":"https://c.example","widget_token":"T"})",
       R"({"calendly_api_key":"***","calendly_url":"https://c.example","widget_token":"***"})"},
      {"calendly_api_key=K2&tokens=3&api_keys=x", "calendly_api_key=***&tokens=3&api_keys=x"},
      {"", ""},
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
