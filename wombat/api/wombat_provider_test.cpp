#include "wombat/api/wombat_provider.h"

#include "wombat/api/api_base_url.h"
#include "wombat/api/api_test_support.h"
#include "wombat/api/wombat_service.h"

namespace wombat {
namespace {

using local_service::RecordedRequest;
using Pairs = local_service::Pairs;

/// A target whose every member a test sets.
struct ProbeTarget {
  static constexpr bool kIsWombatTarget = true;
  explicit ProbeTarget(std::string path, http::RequestTask task = http::RequestTask::plain(),
                       http::HttpMethod method = http::HttpMethod::post)
      : pathText(std::move(path)), taskValue(std::move(task)), methodValue(method) {}

  std::string pathText;
  http::RequestTask taskValue = http::RequestTask::plain();
  http::HttpMethod methodValue = http::HttpMethod::post;
  std::optional<std::string> base;

  std::string baseURL() const { return base.value_or(apiBaseUrl()); }
  std::string path() const { return pathText; }
  http::HttpMethod method() const { return methodValue; }
  http::RequestTask task() const { return taskValue; }
  http::HttpHeaders headers() const { return {}; }
};

/// A target of the conversation area, which has the "{path_root}" placeholder.
struct PathRootTarget : ProbeTarget {
  using ProbeTarget::ProbeTarget;
  static constexpr bool kUsesPathRoot = true;
};

std::shared_ptr<NetworkSettings> sdkSettings(std::string userId = "42") {
  return std::make_shared<NetworkSettings>(NetworkSettings::ConnectionType::sdk, "tok en", "7", std::move(userId));
}
std::shared_ptr<NetworkSettings> appSettings() {
  return std::make_shared<NetworkSettings>(NetworkSettings::ConnectionType::app, "tok", "7", "42");
}

class WombatProviderTest : public testsupport::ApiTest {
 protected:
  /// Sends `target` through a provider with `settings` and returns what the stand-in saw.
  template <class Target>
  RecordedRequest sent(Target target, std::shared_ptr<NetworkSettings> settings) {
    // The local pointer has to live until run() returns, since a released provider sends nothing
    // and ends its streams with an error.
    auto provider =
        std::make_shared<WombatProvider<Target>>(std::move(settings), std::vector<std::shared_ptr<http::Plugin>>{});
    service.clearRequests();
    run(provider->template request<JsonValue>(target));
    EXPECT_EQ(service.requestCount(), 1u);
    // If nothing arrived, an empty record comes back and the caller's comparisons fail, instead of
    // an empty optional being read.
    return service.lastRequest().value_or(RecordedRequest{});
  }
};

TEST(NetworkSettingsTest, AuthTokenPerConnectionKind) {
  using Type = NetworkSettings::ConnectionType;
  struct Case {
    Type type;
    const char* token;
    const char* appId;
    const char* expected;
  };
  // An sdk token is used as it is, even when empty. An app token is joined from "app-", the app
  // id, "-" and the token, and the separators stay when a part is empty: no id gives "app--tok".
  const Case cases[] = {
      {Type::sdk, "", "7", ""},
      {Type::sdk, "errorToken", "7", "errorToken"},
      {Type::app, "tok", "7", "app-7-tok"},
      {Type::app, "tok", "", "app--tok"},
      {Type::app, "", "7", "app-7-"},
  };
  for (const auto& c : cases) EXPECT_EQ(NetworkSettings(c.type, c.token, c.appId, "u").authToken(), c.expected);
}

TEST_F(WombatProviderTest, PlainRequestsCarryTheAuthenticationQuery) {
  const RecordedRequest with = sent(ProbeTarget{"connect"}, sdkSettings());
  EXPECT_EQ(with.method, "POST");
  EXPECT_EQ(with.routePath, "connect");
  EXPECT_EQ(with.rawQuery, "auth_token=tok%20en&id_as_string=1");
  EXPECT_TRUE(with.body.empty());

  // Without settings there is no token to send, but id_as_string is still added.
  const RecordedRequest without = sent(ProbeTarget{"connect"}, nullptr);
  EXPECT_EQ(without.rawQuery, "id_as_string=1");
}

TEST_F(WombatProviderTest, FillsThePathTemplate) {
  struct Case {
    const char* path;
    std::shared_ptr<NetworkSettings> settings;
    const char* routePath;
  };
  // Both placeholders come from the settings. An empty user id leaves two slashes in a row, while
  // missing settings leave the placeholder in the path with its braces escaped. A raw space is
  // escaped, yet existing percent sequences are not escaped a second time.
  const Case cases[] = {
      {"users/{user_id}/events", sdkSettings(), "users/42/events"},
      {"users/{user_id}/events", sdkSettings(""), "users//events"},
      {"apps/{app_id}/service_events", sdkSettings(), "apps/7/service_events"},
      {"users/{user_id}/events", nullptr, "users/%7Buser_id%7D/events"},
      {"users/{user_id}/a b", sdkSettings(), "users/42/a%20b"},
      // An id encoded as one path segment stays one segment.
      {"conversations/a%2Fb%3Fc%25d/reply", sdkSettings(), "conversations/a%2Fb%3Fc%25d/reply"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sent(ProbeTarget{c.path}, c.settings).routePath, c.routePath) << c.path;
  }
  // Splitting happens before decoding, so the %2F inside the id does not create another segment:
  // segment 1 decodes to "a/b?c%d".
  EXPECT_EQ(sent(ProbeTarget{"conversations/a%2Fb%3Fc%25d/reply"}, sdkSettings()).routeSegments.at(1), "a/b?c%d");
}

TEST_F(WombatProviderTest, PathRootAndRecipientTypeOnlyForTheDialogList) {
  // The root depends on the connection: users/{user_id} for sdk, apps/{app_id} for app.
  // recipient_type is "sdk" for both kinds, and is added for the list itself but not for a single
  // conversation below it.
  const RecordedRequest sdkList = sent(PathRootTarget{"{path_root}/conversations"}, sdkSettings());
  EXPECT_EQ(sdkList.routePath, "users/42/conversations");
  EXPECT_EQ(sdkList.rawQuery, "auth_token=tok%20en&id_as_string=1&recipient_type=sdk");

  const RecordedRequest appList = sent(PathRootTarget{"{path_root}/conversations"}, appSettings());
  EXPECT_EQ(appList.routePath, "apps/7/conversations");
  EXPECT_EQ(appList.queryValue("recipient_type"), "sdk");
  EXPECT_EQ(appList.queryValue("auth_token"), "app-7-tok");

  const RecordedRequest one = sent(PathRootTarget{"{path_root}/conversations/5"}, sdkSettings());
  EXPECT_EQ(one.routePath, "users/42/conversations/5");
  EXPECT_FALSE(one.queryValue("recipient_type"));

  // Other areas leave the placeholder alone.
  EXPECT_EQ(sent(ProbeTarget{"{path_root}/conversations"}, sdkSettings()).routePath, "%7Bpath_root%7D/conversations");
}

TEST_F(WombatProviderTest, BodyParametersAreSubstitutedButNotAuthorized) {
  // The same names appear in body and query with different values to show which side the provider
  // owns. In the query its auth_token and id_as_string replace the target's; in the body the
  // target's own values stay. {app_id} is filled in both, {user_id} in the body is not.
  const auto task = http::RequestTask::bodyParametersWithQuery(
      {{"a", "{app_id}"}, {"u", "{user_id}"}, {"auth_token", "mine"}, {"id_as_string", "0"}, {"n", 5}},
      http::FormEncoding::body(), {{"auth_token", "target"}, {"id_as_string", "0"}, {"q", "x{app_id}"}});
  const RecordedRequest with = sent(ProbeTarget{"p", task}, sdkSettings());
  // The names come out in alphabetical order, not in the order given, so the expected text has to
  // be sorted too.
  EXPECT_EQ(with.body, "a=7&auth_token=mine&id_as_string=0&n=5&u=%7Buser_id%7D");
  EXPECT_EQ(with.contentType, "application/x-www-form-urlencoded; charset=utf-8");
  EXPECT_EQ(with.rawQuery, "auth_token=tok%20en&id_as_string=1&q=x7");

  const RecordedRequest without = sent(ProbeTarget{"p", task}, nullptr);
  EXPECT_EQ(without.body, "a=%7Bapp_id%7D&auth_token=mine&id_as_string=0&n=5&u=%7Buser_id%7D");
  // With no settings the target's own auth_token survives, though id_as_string is still forced
  // from 0 to 1.
  EXPECT_EQ(without.rawQuery, "auth_token=target&id_as_string=1&q=x%7Bapp_id%7D");
}

TEST_F(WombatProviderTest, ParametersFollowTheirEncoding) {
  // byMethod puts the parameters into the query for GET and into the form body for POST, and the
  // authentication pair goes along with them. For POST that leaves the query empty; the boolean
  // true is written as 1.
  const RecordedRequest get =
      sent(ProbeTarget{"p", http::RequestTask::withParameters({{"after", "1"}}, http::FormEncoding::byMethod()),
                       http::HttpMethod::get},
           sdkSettings());
  EXPECT_EQ(get.method, "GET");
  EXPECT_EQ(get.rawQuery, "after=1&auth_token=tok%20en&id_as_string=1");

  const RecordedRequest post =
      sent(ProbeTarget{"p", http::RequestTask::withParameters({{"flag", true}}, http::FormEncoding::byMethod())},
           sdkSettings());
  EXPECT_EQ(post.rawQuery, "");
  EXPECT_EQ(post.body, "auth_token=tok%20en&flag=1&id_as_string=1");
}

TEST_F(WombatProviderTest, TemplatedUrlKeepsTheDoubleSlashAndPassesAnUnparsableBaseOn) {
  WombatProvider<ProbeTarget> provider(sdkSettings(), {});
  ProbeTarget calendly{"/calendly/{user_id}"};
  calendly.base = kDefaultApiBaseUrl;
  // The base ends in a slash and the path begins with one; they are joined as they stand.
  EXPECT_EQ(provider.templatedURL(calendly), "https://api.wombat.example/v1//calendly/42");
  // Made URLs are remembered by everything they come from: settings changed in place, new
  // settings and another base each give their own.
  provider.settings()->userId = "43";
  EXPECT_EQ(provider.templatedURL(calendly), "https://api.wombat.example/v1//calendly/43");
  provider.set(appSettings());
  EXPECT_EQ(provider.templatedURL(calendly), "https://api.wombat.example/v1//calendly/42");
  calendly.base = "https://other.example/v2/";
  EXPECT_EQ(provider.templatedURL(calendly), "https://other.example/v2//calendly/42");

  ProbeTarget broken{"connect"};
  broken.base = "not a url";
  auto made = http::makeRequest(provider.endpoint(broken));
  ASSERT_TRUE(std::holds_alternative<http::HttpError>(made));
  EXPECT_EQ(std::get<http::HttpError>(made).kind(), http::HttpError::Kind::badUrl);
}

TEST_F(WombatProviderTest, DefaultBaseUrlWhenTheSettingIsMissing) {
  sdk.writeInfoPlist("");
  EXPECT_EQ(apiBaseUrl(), "https://api.wombat.example/v1/");
  writeSettings("");
  EXPECT_EQ(apiBaseUrl(), service.baseUrl());
}

TEST_F(WombatProviderTest, AReleasedProviderSendsNothingAndItsStreamsEndWithAnError) {
  auto provider =
      std::make_shared<WombatProvider<ProbeTarget>>(sdkSettings(), std::vector<std::shared_ptr<http::Plugin>>{});
  // Both streams are created while the provider exists but subscribed after its release, so they
  // must not keep it alive.
  const auto stream = provider->request<JsonValue>(ProbeTarget{"connect"});
  const auto single = provider->requestSingle<JsonValue>(ProbeTarget{"connect"});
  provider.reset();
  int values = 0;
  int errors = 0;
  // Completion counts as a value here, so a stream that merely finished would also fail the check
  // for zero values.
  auto a = stream.subscribe([&](const auto&) { ++values; }, [&](std::exception_ptr) { ++errors; }, [&] { ++values; });
  auto b = single.subscribe([&](const auto&) { ++values; }, [&](std::exception_ptr) { ++errors; });
  EXPECT_EQ(errors, 2);  // the transport's cancellation, at once
  // A request sent afterwards is answered; the released ones never went out.
  auto other =
      std::make_shared<WombatProvider<ProbeTarget>>(sdkSettings(), std::vector<std::shared_ptr<http::Plugin>>{});
  run(other->request<JsonValue>(ProbeTarget{"probe"}));
  EXPECT_EQ(values, 0);
  ASSERT_EQ(service.requestCount(), 1u);
  EXPECT_EQ(service.lastRequest()->routePath, "probe");
  a.dispose();
  b.dispose();
}

TEST_F(WombatProviderTest, ServicesLogRequestsOnlyWhenTheSwitchIsExactlyOne) {
  struct ProbeService : WombatService<ProbeTarget> {
    using WombatService::WombatService;
  };
  // The plugin list is fixed when the service is constructed, so the setting is written before
  // each probe is built.
  for (const auto& [value, expected] :
       std::vector<std::pair<std::string, std::size_t>>{{"<key>requestLogging</key><string>1</string>", 1},
                                                        {"<key>requestLogging</key><string>true</string>", 0},
                                                        {"", 0}}) {
    writeSettings(value);
    ProbeService probe(sdkSettings());
    EXPECT_EQ(probe.provider()->plugins().size(), expected) << value;
    EXPECT_EQ(probe.networkSettings(), probe.provider()->settings());
  }
}

}  // namespace
}  // namespace wombat
