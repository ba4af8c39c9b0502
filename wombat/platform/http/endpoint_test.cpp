/*
 * Checks `makeRequest` without any network: endpoints go in, and the finished request or the error
 * kind is compared. Successful cases go through `requestOf`, which unwraps the variant, while the
 * failure test reads the error kind itself. Together they cover where parameters land, the form
 * content type, existing queries, payloads that are carried along and the two ways of failing.
 */
#include "wombat/platform/http/endpoint.h"

#include <gtest/gtest.h>

namespace wombat::http {
namespace {

// On an error this records a failure and returns an empty request, so the caller's remaining
// checks still run instead of `std::get` throwing.
HttpRequest requestOf(Endpoint endpoint) {
  auto made = makeRequest(endpoint);
  EXPECT_TRUE(std::holds_alternative<HttpRequest>(made));
  return std::holds_alternative<HttpRequest>(made) ? std::get<HttpRequest>(made) : HttpRequest{};
}

TEST(MakeRequestTest, PlacesParametersPerTaskAndEncoding) {
  const std::string url = "https://h.example/v1/x";
  // Listed with b before a, while the cases expect `a=1&b=2`: the encoded order follows the keys,
  // not this list.
  const Parameters p = {{"b", "2"}, {"a", "1"}};
  const Parameters q = {{"id_as_string", "1"}};
  struct Case {
    const char* name;
    HttpMethod method;
    RequestTask task;
    std::string url;
    std::optional<std::string> body;
  };
  // The forced encodings run with POST, so `query` is seen to override what the method alone would
  // choose. The `byMethod` rows then give the same parameters to GET, DELETE and POST, and only
  // POST fills the body. An empty set must leave the URL without a trailing `?`.
  const Case cases[] = {
      {"plain", HttpMethod::get, RequestTask::plain(), url, std::nullopt},
      {"query", HttpMethod::post, RequestTask::withParameters(p, FormEncoding::query()), url + "?a=1&b=2",
       std::nullopt},
      {"body", HttpMethod::post, RequestTask::withParameters(p, FormEncoding::body()), url, "a=1&b=2"},
      {"byMethod GET", HttpMethod::get, RequestTask::withParameters(p, FormEncoding::byMethod()), url + "?a=1&b=2",
       std::nullopt},
      {"byMethod DELETE", HttpMethod::delete_, RequestTask::withParameters(p, FormEncoding::byMethod()),
       url + "?a=1&b=2", std::nullopt},
      {"byMethod POST", HttpMethod::post, RequestTask::withParameters(p, FormEncoding::byMethod()), url, "a=1&b=2"},
      {"empty query", HttpMethod::get, RequestTask::withParameters({}, FormEncoding::query()), url, std::nullopt},
      {"body data", HttpMethod::post, RequestTask::bodyDataWithQuery("{\"x\":1}", q), url + "?id_as_string=1",
       "{\"x\":1}"},
      {"body parameters", HttpMethod::post, RequestTask::bodyParametersWithQuery(p, FormEncoding::body(), q),
       url + "?id_as_string=1", "a=1&b=2"},
  };
  for (const auto& c : cases) {
    const HttpRequest request = requestOf({url, c.method, c.task, {}});
    EXPECT_EQ(request.url, c.url) << c.name;
    // The body is optional, so `std::nullopt` demands that none was set, which an empty string
    // would not satisfy.
    EXPECT_EQ(request.body, c.body) << c.name;
    EXPECT_EQ(request.method, c.method) << c.name;
  }
}

TEST(MakeRequestTest, FormBodiesCarryTheFormContentTypeUnlessOneIsGiven) {
  const auto task = RequestTask::withParameters({{"a", "1"}}, FormEncoding::body());
  // Asking for `content-type` in lower case also shows that header lookup ignores case, since the
  // header is added as `Content-Type`.
  EXPECT_EQ(requestOf({"https://h.example/", HttpMethod::post, task, {}}).header("content-type"),
            "application/x-www-form-urlencoded; charset=utf-8");
  // A type given by the endpoint wins, even though the body is still form-encoded.
  EXPECT_EQ(requestOf({"https://h.example/", HttpMethod::post, task, {{"Content-Type", "text/plain"}}})
                .header("content-type"),
            "text/plain");
  EXPECT_FALSE(requestOf({"https://h.example/", HttpMethod::get, RequestTask::plain(), {}}).header("content-type"));
}

TEST(MakeRequestTest, AppendsToAnExistingQuery) {
  const auto task = RequestTask::withParameters({{"a", "1"}}, FormEncoding::query());
  // The URL already has a `?`, so the new pair must be joined with `&`.
  EXPECT_EQ(requestOf({"https://h.example/x?k=v", HttpMethod::get, task, {}}).url, "https://h.example/x?k=v&a=1");
}

TEST(MakeRequestTest, MultipartAndDownloadsKeepTheirPayload) {
  const auto multipart =
      requestOf({"https://h.example/x",
                 HttpMethod::post,
                 RequestTask::multipartWithQuery({MultipartPart{"f", std::string("b"), {}, {}}}, {{"k", "v"}}),
                 {}});
  EXPECT_EQ(multipart.url, "https://h.example/x?k=v");
  ASSERT_EQ(multipart.multipart.size(), 1u);
  EXPECT_EQ(multipart.multipart[0].name, "f");

  // `byMethod` with GET sends k=v to the query, and the destination must survive next to it.
  const auto download =
      requestOf({"https://h.example/x",
                 HttpMethod::get,
                 RequestTask::downloadWithParameters({{"k", "v"}}, FormEncoding::byMethod(), "/tmp/out"),
                 {}});
  EXPECT_EQ(download.url, "https://h.example/x?k=v");
  EXPECT_EQ(download.downloadDestination, std::filesystem::path("/tmp/out"));
}

TEST(MakeRequestTest, FailuresAreToldApart) {
  // A request that was made after all maps to `other`, which none of the checks below expects, so
  // an unexpected success fails them.
  auto kindOf = [](const Endpoint& endpoint) {
    auto made = makeRequest(endpoint);
    return std::holds_alternative<HttpError>(made) ? std::get<HttpError>(made).kind() : HttpError::Kind::other;
  };
  EXPECT_EQ(kindOf({"not a url", HttpMethod::get, RequestTask::plain(), {}}), HttpError::Kind::badUrl);
  // The byte 0xFF never occurs in valid UTF-8, so this value cannot be encoded.
  EXPECT_EQ(kindOf({"https://h.example/",
                    HttpMethod::post,
                    RequestTask::withParameters({{"k", "\xff"}}, FormEncoding::body()),
                    {}}),
            HttpError::Kind::encodingFailed);
  // The empty body parameters encode without trouble, so the failure must come from the query's
  // key. This covers the second half of the `&&` in `makeRequest`.
  EXPECT_EQ(kindOf({"https://h.example/",
                    HttpMethod::post,
                    RequestTask::bodyParametersWithQuery({}, FormEncoding::body(), {{"\xfe", "v"}}),
                    {}}),
            HttpError::Kind::encodingFailed);
}

}  // namespace
}  // namespace wombat::http
