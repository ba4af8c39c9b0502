// Requests of the integration, knowledge-base, scheduling and video-meeting areas, as the
// stand-in service sees them.

#include "wombat/api/api_error.h"
#include "wombat/api/api_test_support.h"
#include "wombat/api/app_service.h"
#include "wombat/api/calendly_service.h"
#include "wombat/api/knowledge_base_service.h"
#include "wombat/api/zoom_service.h"
#include "wombat/platform/json/json_value.h"

namespace wombat {
namespace {

using local_service::RecordedRequest;
using Names = std::vector<std::string>;

// Shares one kind of session among the tests. Its app id "7" and user id "42" differ, so a path
// shows which of the two was filled in.
class PeripheryServicesTest : public testsupport::ApiTest {
 protected:
  std::shared_ptr<NetworkSettings> settings =
      std::make_shared<NetworkSettings>(NetworkSettings::ConnectionType::sdk, "tok", "7", "42");
  // Falls back to an empty request when none was recorded, so a check fails instead of reading an
  // empty optional.
  RecordedRequest last() { return service.lastRequest().value_or(RecordedRequest{}); }
};

TEST_F(PeripheryServicesTest, AppAreaPathsAndTheOptionalType) {
  AppService apps(settings);
  // The id passed in goes into the path, not the session's app id 7 or user id 42.
  run(apps.getApp("9"));
  EXPECT_EQ(last().routePath, "djangousers/9");
  EXPECT_EQ(last().queryNames(), (Names{"auth_token", "id_as_string"}));

  // Without a type the parameter is absent, not empty; the user id comes from the settings.
  run(apps.getDjangoUserIntegrations(std::nullopt));
  EXPECT_EQ(last().routePath, "djangousers/42/integrations");
  EXPECT_EQ(last().queryNames(), (Names{"auth_token", "id_as_string"}));
  run(apps.getDjangoUserIntegrations(std::string("calendly")));
  EXPECT_EQ(last().queryValue("type"), "calendly");

  auto integrations = run(apps.getAppIntegrations());
  EXPECT_EQ(last().routePath, "apps/7/integrations");
  EXPECT_EQ(integrations.values.size(), 1u);

  // Data that is an object where a list is expected fails with a decode error.
  service.setRoute("GET", "apps/*/integrations", [](const RecordedRequest&) {
    // Status 200 in both places leaves the shape of `data` as the reason for the failure.
    return local_service::Response{200, R"({"meta":{"status":200},"data":{"not":"a list"}})", "application/json", {}};
  });
  auto failed = run(apps.getAppIntegrations());
  auto error = errorAs<ApiError>(failed.error);
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->kind(), ApiError::Kind::decodeError);
}

TEST_F(PeripheryServicesTest, KnowledgeBaseParametersAndTheUnfilledPlaceholderWithoutSettings) {
  KnowledgeBaseService knowledge(settings);
  struct Case {
    std::function<void()> send;
    std::string route;
    Names queryNames;
  };
  // The names must stand in the order in which queryNames() gives them, so "category" comes before
  // "id_as_string".
  const Case cases[] = {
      {[&] { run(knowledge.getSettings()); }, "knowledgebase/7", {"auth_token", "id_as_string"}},
      {[&] { run(knowledge.getCategories()); },
       "knowledgebase/7/categories",
       {"auth_token", "id_as_string", "include_articles_counter"}},
      {[&] { run(knowledge.getArticles("3")); },
       "knowledgebase/7/articles",
       {"auth_token", "category", "id_as_string"}},
      {[&] { run(knowledge.getArticle("5")); }, "knowledgebase/7/articles/5", {"auth_token", "id_as_string"}},
      {[&] { run(knowledge.search("how to pay")); },
       "knowledgebase/7/search",
       {"auth_token", "id_as_string", "include_category", "include_quote", "pattern"}},
  };
  for (const auto& c : cases) {
    c.send();
    EXPECT_EQ(last().routePath, c.route);
    EXPECT_EQ(last().queryNames(), c.queryNames) << c.route;
  }
  // The search case ran last, so its request is still the latest one.
  EXPECT_EQ(last().queryValue("pattern"), "how to pay");
  // The target sets a boolean true, which is written as 1 in the query.
  EXPECT_EQ(last().queryValue("include_quote"), "1");

  // Null settings leave nothing to fill {app_id} with: the braces are sent as %7B and %7D, and
  // auth_token is absent while id_as_string stays.
  KnowledgeBaseService anonymous(nullptr);
  run(anonymous.getSettings());
  EXPECT_EQ(last().routePath, "knowledgebase/%7Bapp_id%7D");
  EXPECT_EQ(last().queryNames(), Names{"id_as_string"});
}

TEST_F(PeripheryServicesTest, SchedulingFormsAndTheSignedValuesOrder) {
  CalendlyService calendly(settings);
  // The quotes inside the key would end the JSON string early if they were not escaped.
  run(calendly.createIntegration(R"(key"with"quotes)"));
  auto request = last();
  EXPECT_EQ(request.method, "POST");
  // The double slash after v1 is part of the expected path, so the full path is checked from its
  // start.
  EXPECT_EQ(request.path.find("/v1//integrations/djangousers"), 0u) << request.path;
  EXPECT_EQ(request.queryNames(), (Names{"auth_token", "id_as_string"}));
  EXPECT_EQ(request.formValue("type"), "calendly");
  EXPECT_EQ(request.formValue("settings"), R"({"calendly_api_key":"key\"with\"quotes"})");
  EXPECT_TRUE(JsonValue::parse(request.formValue("settings").value_or("")).ok());

  run(calendly.getSignature("42", "C1", "I9"));
  request = last();
  // The values come in the reverse of the argument order, "I9" before "C1", with a space after the
  // comma.
  EXPECT_EQ(request.queryValue("additional_signed_values"), R"(["I9", "C1"])");
  EXPECT_EQ(request.queryValue("external_service"), "calendly");

  run(calendly.getEvents("I9"));
  EXPECT_EQ(last().queryValue("active"), "1");

  auto deleted = run(calendly.deleteIntegration("I9"));
  EXPECT_EQ(last().method, "DELETE");
  EXPECT_TRUE(last().body.empty());
  EXPECT_EQ(deleted.values.size(), 1u);
}

TEST_F(PeripheryServicesTest, VideoMeetingFixedTopicAndDeletionSendsNothing) {
  ZoomService zoom(settings);
  run(zoom.createMeeting("anything", "I9"));
  auto request = last();
  EXPECT_EQ(request.routePath, "integrations/djangousers/I9/zoom/create_meeting");
  EXPECT_EQ(request.formNames(), Names{"topic"});
  // The first argument, "anything", is not sent; the topic is fixed.
  EXPECT_EQ(request.formValue("topic"), "Zoom meeting");

  run(zoom.getAuthLink("I9", "7"));
  request = last();
  EXPECT_EQ(request.path.find("/v1//integrations/I9/zoom/oauth_login_url"), 0u) << request.path;
  EXPECT_EQ(request.queryNames(), (Names{"app", "auth_token", "id_as_string"}));

  run(zoom.createIntegration(R"(co"de)"));
  EXPECT_EQ(last().formValue("settings"), R"({"code":"co\"de"})");

  // Drops the earlier requests of this test, so the count of 0 speaks for the deletion alone.
  service.clearRequests();
  auto deleted = run(zoom.deleteIntegration("code"));
  EXPECT_EQ(service.requestCount(), 0u);
  auto error = errorAs<ApiError>(deleted.error);
  ASSERT_TRUE(error.has_value());
  // The caller gets an invalidEndpoint error, not a quiet end, although no request was made.
  EXPECT_EQ(error->kind(), ApiError::Kind::invalidEndpoint);
}

}  // namespace
}  // namespace wombat
