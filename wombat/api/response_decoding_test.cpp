/*
 * Exercises the two ways of decoding an answer, as a stream of results and as a value that is
 * returned or thrown about, first on hand-built responses and then through a provider that talks
 * to the local service. The tables pair a status and a body with the channel the outcome must
 * take: a decoded value, an error with a text, or a decoding failure when an error answer is no
 * envelope. Later tests look at the part of the body quoted in that failure and at connections
 * that break or time out, which surface as HTTP errors.
 */
#include "wombat/api/response_decoding.h"

#include "wombat/api/api_base_url.h"
#include "wombat/api/api_test_support.h"
#include "wombat/api/wombat_provider.h"
#include "wombat/platform/log/log_capture.h"

namespace wombat {
namespace {

using Result = WBResult<WBResponse<JsonValue>>;

http::HttpResponse answer(long status, std::string body) {
  http::HttpResponse response;
  response.statusCode = status;
  response.body = std::move(body);
  return response;
}

/// A record type that needs a string "name" in its data.
struct Named {
  // Supplies the name used in failure texts from inside the type, without a PayloadName
  // specialization.
  static constexpr const char* kPayloadName = "Named";
  std::string name;
  static Decoded<Named> decode(const JsonValue& value) {
    const auto name = value.getString("name");
    if (!name) return DecodeError::keyNotFound();
    return Named{*name};
  }
};

const std::string kOk = R"({"meta":{"status":200},"data":{"name":"x"}})";
const std::string kNullData = R"({"meta":{"status":200},"data":null})";
const std::string kError =
    R"({"meta":{"status":404,"error":"not_found","error_message":"Dialog not found"},"data":null})";
// Without an error_message, the stream's text ends in an empty message after the colon, while the
// single-value path says "unknown".
const std::string kErrorNoMessage = R"({"meta":{"status":422,"error":"invalid"},"data":{}})";
// The data key is required even if its value would be null, so this body is no envelope although
// its meta is well formed.
const std::string kNoData = R"({"meta":{"status":500}})";
const std::string kNotJson = "<html>Bad gateway</html>";

// What one stream did. The first two fields are filled from a delivered result, the third from the
// stream ending in an error, so streamFailed alone means that the failure bypassed the results.
struct Outcome {
  std::optional<std::string> errorText;  // the result's error text
  bool succeeded = false;
  bool streamFailed = false;
};

template <class T>
Outcome streamOutcome(const http::HttpResponse& response) {
  Outcome outcome;
  // Relies on the stream delivering inside subscribe: the callbacks write to a local variable that
  // is returned straight afterwards.
  decodeResponseResult<T>(response)
      .subscribe(
          [&](const WBResult<WBResponse<T>>& r) {
            outcome.succeeded = r.succeed();
            if (auto e = r.error()) outcome.errorText = e->text();
          },
          [&](std::exception_ptr) { outcome.streamFailed = true; })
      .detach();
  return outcome;
}

TEST(DecodeResponseResultTest, Table) {
  struct Case {
    long status;
    std::string body;
    bool succeeded;
    std::optional<std::string> errorText;
    bool streamFailed;
  };
  const std::string failure = "ошибка десериализации модели WBResponse<Named.Type>";
  // The border lies between 399 and 400. An undecodable body gives an error result at 399 but
  // fails the stream at 500. The status in a text comes from the envelope's meta, not from the
  // HTTP answer, so kError reads "status: 404" whether it was sent with 400 or 500.
  const Case cases[] = {
      {200, kOk, true, std::nullopt, false},
      {399, kOk, true, std::nullopt, false},
      {399, kNotJson, false, failure, false},
      {200, kNullData, false, failure, false},
      {204, "", false, failure, false},
      {400, kError, false, "Error (status: 404) not_found: Dialog not found", false},
      {401, kErrorNoMessage, false, "Error (status: 422) invalid: ", false},
      {500, kError, false, "Error (status: 404) not_found: Dialog not found", false},
      {500, kNotJson, false, std::nullopt, true},
      {503, kNoData, false, std::nullopt, true},
  };
  for (const auto& c : cases) {
    ::testing::internal::CaptureStdout();
    // A new capture for each case keeps the entry count below to this body alone.
    log::ScopedLogCapture log;
    const Outcome o = streamOutcome<Named>(answer(c.status, c.body));
    EXPECT_EQ(o.succeeded, c.succeeded) << c.status << " " << c.body;
    EXPECT_EQ(o.errorText, c.errorText) << c.status << " " << c.body;
    EXPECT_EQ(o.streamFailed, c.streamFailed) << c.status << " " << c.body;
    // Why a success did not decode goes to the library's log, never to standard output.
    EXPECT_EQ(log.entries().size(), c.errorText == failure ? 1u : 0u) << c.status << " " << c.body;
    // Reading the output also ends the capture. That has to happen in each round, because
    // GoogleTest allows only one capture of standard output at a time.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << c.status << " " << c.body;
  }
}

TEST(DecodeResponseResultTest, NullDataIsAPayloadForJsonValueAndItsOptional) {
  EXPECT_TRUE(streamOutcome<JsonValue>(answer(200, kNullData)).succeeded);
  EXPECT_TRUE(streamOutcome<std::optional<JsonValue>>(answer(200, kNullData)).succeeded);
  // The data here is an object where the vector needs an array, so decoding fails, and the text
  // names the vector as Array<Named>. The bare array below fails for want of an envelope.
  EXPECT_EQ(streamOutcome<std::vector<Named>>(answer(200, kOk)).errorText,
            "ошибка десериализации модели WBResponse<Array<Named>.Type>");
  EXPECT_EQ(streamOutcome<std::optional<JsonValue>>(answer(200, "[]")).errorText,
            "ошибка десериализации модели WBResponse<Optional<JsonValue>.Type>");
}

TEST(DecodeResponseDataTest, Table) {
  struct Case {
    long status;
    std::string body;
    std::optional<ApiError> error;  // none: succeeds, or fails with a decoding error when `decodingError`
    bool decodingError;
  };
  // At 499 and below, an error envelope gives its bare message, or "unknown" if it has none. From
  // 500 on it gives the full text, again with the envelope's own status. An error answer that is
  // no envelope gives a DecodingError on both sides of that border.
  const Case cases[] = {
      {200, kOk, std::nullopt, false},
      {399, kNotJson, ApiError::decodeError("ошибка десериализации модели Named.Type"), false},
      {400, kError, ApiError::apiError("Dialog not found"), false},
      {499, kErrorNoMessage, ApiError::apiError("unknown"), false},
      {500, kError, ApiError::invalidResponse("Error (status: 404) not_found: Dialog not found"), false},
      {500, kNotJson, std::nullopt, true},
      {404, kNoData, std::nullopt, true},
  };
  for (const auto& c : cases) {
    // Both variables keep these values when decoding returns normally, which is what the first
    // case expects.
    std::optional<ApiError> thrown;
    bool decodingError = false;
    try {
      EXPECT_EQ(decodeResponseData<Named>(answer(c.status, c.body)).name, "x");
    } catch (const ApiError& e) {
      thrown = e;
    } catch (const DecodingError&) {
      decodingError = true;
    }
    EXPECT_EQ(thrown, c.error) << c.status << " " << c.body;
    EXPECT_EQ(decodingError, c.decodingError) << c.status << " " << c.body;
  }
  // Null data is returned as an empty JsonValue and not reported as an error.
  EXPECT_TRUE(decodeResponseData<JsonValue>(answer(200, kNullData)).isEmpty());
}

TEST(DecodingErrorTest, AnErrorAnswerQuotesTheStartOfItsBodyOnOneLine) {
  // Gives the error's text up to the reason in parentheses, so the decoder's wording is not pinned
  // down here. If no DecodingError is thrown, it records a failure and returns an empty string.
  const auto textOf = [](long status, const std::string& body) {
    try {
      decodeResponseData<JsonValue>(answer(status, body));
    } catch (const DecodingError& error) {
      EXPECT_EQ(error.status(), status);
      const std::string text = error.what();
      return text.substr(0, text.find(" (no answer envelope: "));
    }
    ADD_FAILURE() << "no decoding error";
    return std::string();
  };
  // An empty body adds nothing after the status, not even a space.
  EXPECT_EQ(textOf(503, ""), "Error (status: 503)");
  // White space at both ends is dropped, and the mixed run in the middle becomes one space.
  EXPECT_EQ(textOf(500, "\n  Service\t\r\n unavailable \n"), "Error (status: 500) Service unavailable");
  // 200 bytes are quoted; a three-byte character that the cut would split is left out whole.
  std::string euros;
  for (int i = 0; i < 100; ++i) euros += "\u20AC";
  // The 100 characters make 300 bytes. The cut at 200 leaves 66 whole characters, 198 bytes, and
  // two bytes of the next, which are dropped before the dots are added.
  EXPECT_EQ(textOf(502, euros), "Error (status: 502) " + euros.substr(0, 66 * 3) + "...");
  EXPECT_EQ(textOf(502, std::string(300, 'x')), "Error (status: 502) " + std::string(200, 'x') + "...");
  // Only white space follows the 200th byte, so the quote counts as complete and gets no dots.
  EXPECT_EQ(textOf(502, std::string(200, 'x') + "\n"), "Error (status: 502) " + std::string(200, 'x'));
}

TEST(ApiErrorTest, DescriptionsWithoutATranslation) {
  EXPECT_EQ(ApiError::apiError("Dialog not found").errorDescription(), "Dialog not found");
  EXPECT_EQ(ApiError::invalidEndpoint().errorDescription(), "The operation couldn\u2019t be completed.");
  EXPECT_EQ(ApiError::noData().errorDescription(), "The operation couldn\u2019t be completed.");
  // The error has no text of its own; the sentence above is what its description falls back to.
  EXPECT_FALSE(ApiError::noData().text());
}

/// A target that reaches any route of the stand-in.
struct RouteTarget {
  static constexpr bool kIsWombatTarget = true;
  std::string route;
  std::string baseURL() const { return apiBaseUrl(); }
  std::string path() const { return route; }
  http::HttpMethod method() const { return http::HttpMethod::post; }
  http::RequestTask task() const { return http::RequestTask::plain(); }
  http::HttpHeaders headers() const { return {}; }
};

class DecodingOverTheWireTest : public testsupport::ApiTest {
 protected:
  std::shared_ptr<WombatProvider<RouteTarget>> provider =
      std::make_shared<WombatProvider<RouteTarget>>(nullptr, std::vector<std::shared_ptr<http::Plugin>>{});
};

TEST_F(DecodingOverTheWireTest, FaultsOfTheServerReachTheRightChannel) {
  using local_service::Fault;
  service.setFault(
      "*", "envelope",
      Fault::withStatus(401,
                        R"({"meta":{"status":401,"error":"unauthorized","error_message":"Bad token"},"data":null})"));
  // Without "data" the body is no envelope: the stream ends with the decoding error.
  service.setFault("*", "metaonly", Fault::withStatus(401, R"({"meta":{"status":401,"error":"unauthorized"}})"));
  service.setFault("*", "html", Fault::notJson(502));
  service.setFault("*", "ok", Fault::withStatus(200, kNullData));
  service.setFault("*", "truncated", Fault::withStatus(200, kNullData));
  service.setFault("*", "truncated", Fault::truncated());
  service.setFault("*", "dropped", Fault::dropped());

  // An error envelope arrives as an ordinary value and the stream completes, so a caller notices
  // the 401 only by looking into the result.
  auto envelope = run(provider->request<JsonValue>(RouteTarget{"envelope"}));
  ASSERT_EQ(envelope.values.size(), 1u);
  EXPECT_EQ(envelope.values[0].error()->text(), "Error (status: 401) unauthorized: Bad token");
  EXPECT_TRUE(envelope.completed);

  auto ok = run(provider->request<JsonValue>(RouteTarget{"ok"}));
  ASSERT_EQ(ok.values.size(), 1u);
  EXPECT_TRUE(ok.values[0].succeed());

  // The decoding error of an error answer keeps its status and the start of what the server said.
  const struct {
    const char* route;
    long status;
    std::string textStart;
  } notEnvelopes[] = {
      {"html", 502, "Error (status: 502) <html>Bad gateway</html> (no answer envelope: "},
      {"metaonly", 401, R"(Error (status: 401) {"meta":{"status":401,"error":"unauthorized"}} (no answer envelope: )"},
  };
  for (const auto& c : notEnvelopes) {
    auto failed = run(provider->request<JsonValue>(RouteTarget{c.route}));
    EXPECT_TRUE(failed.values.empty()) << c.route;
    auto error = errorAs<DecodingError>(failed.error);
    // The error is dereferenced below, so a missing one has to stop the test here.
    ASSERT_TRUE(error) << c.route;
    EXPECT_EQ(error->status(), c.status) << c.route;
    EXPECT_EQ(std::string(error->what()).substr(0, c.textStart.size()), c.textStart) << c.route;
  }

  // Both faults must surface as an HttpError. A body that was cut short is not passed on as one
  // that failed to decode.
  for (const char* route : {"truncated", "dropped"}) {
    auto broken = run(provider->request<JsonValue>(RouteTarget{route}));
    EXPECT_TRUE(broken.values.empty()) << route;
    const auto error = errorAs<http::HttpError>(broken.error);
    ASSERT_TRUE(error) << route;
    EXPECT_EQ(error->kind(), http::HttpError::Kind::connectionLost) << route;
  }
}

TEST_F(DecodingOverTheWireTest, ASlowServerTimesOut) {
  service.setFault("*", "slow", local_service::Fault::silent());
  // This limit is what ends the request, so it is set before sending and kept short. GoogleTest
  // builds a new fixture for each test, so the other tests' providers are not affected.
  provider->setTimeout(std::chrono::milliseconds(300));
  auto slow = run(provider->requestSingle<JsonValue>(RouteTarget{"slow"}));
  const auto error = errorAs<http::HttpError>(slow.error);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->kind(), http::HttpError::Kind::timedOut);
}

}  // namespace
}  // namespace wombat
