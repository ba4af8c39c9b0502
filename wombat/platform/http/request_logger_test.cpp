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
