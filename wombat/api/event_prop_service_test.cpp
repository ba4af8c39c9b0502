/*
 * Checks the requests that the local test service records and the results that come back through
 * the streams. `run` plays a stream and returns its values, error and completion, after which the
 * test inspects `service`. The bodies are compared as exact text, which fixes field order and
 * percent-encoding as well as content.
 */
#include "wombat/api/event_prop_service.h"

#include "wombat/api/api_test_support.h"

namespace wombat {
namespace {

/// An operation with its own wire form, as the user-property types have.
struct Operation {
  std::string key;
  JsonValue encode() const {
    return JsonValue::object(JsonObject{{"op", JsonValue::string("set")}, {"key", JsonValue::string(key)}});
  }
};

/// An operation whose wire form cannot be written (a non-finite number).
struct BrokenOperation {
  // JSON has no form for infinity, so encoding a list that holds this gives no text.
  JsonValue encode() const { return JsonValue::double_(std::numeric_limits<double>::infinity()); }
};

class EventPropServiceTest : public testsupport::ApiTest {
 protected:
  std::shared_ptr<NetworkSettings> settings =
      std::make_shared<NetworkSettings>(NetworkSettings::ConnectionType::sdk, "T1", "7", "u1");
  // A unique_ptr lets a test destroy the service while streams made from it still exist.
  std::unique_ptr<EventPropService> events = std::make_unique<EventPropService>(settings);
};

TEST_F(EventPropServiceTest, SendsEachEndpointExactly) {
  struct Case {
    const char* name;
    std::function<void()> send;
    const char* routePath;
    const char* body;
  };
  // Placeholders are filled in field values too: "paid {app_id}" becomes "paid 7" and is then
  // encoded as paid%207.
  const Case cases[] = {
      {"event without params", [&] { run(events->trackEvent("opened", "")); }, "users/u1/events", "event=opened"},
      {"event with params", [&] { run(events->trackEvent("paid {app_id}", R"({"sum":5})")); }, "users/u1/events",
       "event=paid%207&params=%7B%22sum%22%3A5%7D"},
      {"service event", [&] { run(events->trackServiceEvent("rated", "", {})); }, "apps/7/service_events",
       "admin_roles=%5B%5D&event_type=rated"},
      {"service event with roles",
       [&] {
         // The slash in "own/er" gets a backslash from the JSON escaping; the form encoding then
         // turns the backslash into %5C and leaves the slash as it is.
         run(events->trackServiceEvent("rated", "p", {"admin", "own/er"}));
       },
       "apps/7/service_events", "admin_roles=%5B%22admin%22%2C%22own%5C/er%22%5D&event_props=p&event_type=rated"},
      {"properties",
       [&] {
         run(events->setUserProperty(std::vector<Operation>{{"name"}, {"age"}}));
       },
       "users/u1/props",
       "operations=%5B%7B%22op%22%3A%22set%22%2C%22key%22%3A%22name%22%7D%2C%7B%22op%22%3A%22set%22%2C%22key%22%3A%"
       "22age%22%7D%5D"},
      {"no properties", [&] { run(events->setUserProperty(std::vector<Operation>{})); }, "users/u1/props",
       "operations=%5B%5D"},
  };
  for (const auto& c : cases) {
    // Without this, the count of 1 below would hold for the first case only.
    service.clearRequests();
    c.send();
    ASSERT_EQ(service.requestCount(), 1u) << c.name;
    const auto request = *service.lastRequest();
    EXPECT_EQ(request.method, "POST") << c.name;
    EXPECT_EQ(request.routePath, c.routePath) << c.name;
    EXPECT_EQ(request.rawQuery, "auth_token=T1&id_as_string=1") << c.name;
    EXPECT_EQ(request.body, c.body) << c.name;
  }
  EXPECT_EQ(EventPropService::rolesText({"a", "b"}), R"(["a","b"])");
  // The placeholder is still unfilled here, because no provider has processed the target.
  EXPECT_EQ(EventPropTarget::sendEvent("e", "").settingFields(), (http::Parameters{{"user_id", "{user_id}"}}));
  EXPECT_TRUE(EventPropTarget::sendServiceEvent("e", "", "[]").settingFields().empty());
}

TEST_F(EventPropServiceTest, RepliesBecomeResults) {
  const auto tracked = run(events->trackEvent("opened", ""));
  ASSERT_EQ(tracked.values.size(), 1u);
  EXPECT_TRUE(tracked.values[0].succeed());
  EXPECT_TRUE(tracked.completed);

  service.setFault("POST", "apps/*/service_events",
                   local_service::Fault::withStatus(403, R"({"meta":{"status":403,"error":"forbidden"},"data":null})"));
  const auto refused = run(events->trackServiceEvent("rated", "", {}));
  const auto error = errorAs<ApiError>(refused.error);
  ASSERT_TRUE(error);
  // The "forbidden" text of the 403 reply does not reach the caller; the error carries "unknown".
  EXPECT_EQ(*error, ApiError::apiError("unknown"));
}

TEST_F(EventPropServiceTest, AnUnencodableListSendsNothingAndCompletes) {
  // The inner braces make one element, so the list is not empty; an empty list would be sent as
  // [].
  const auto result = run(events->setUserProperty(std::vector<BrokenOperation>{{}}));
  EXPECT_TRUE(result.values.empty());
  EXPECT_TRUE(result.completed);
  EXPECT_EQ(service.requestCount(), 0u);
}

TEST_F(EventPropServiceTest, AReleasedServiceSendsNothing) {
  const auto stream = events->trackEvent("opened", "");
  const auto single = events->trackServiceEvent("rated", "", {});
  // The streams are cold: neither has sent anything yet, and both lose their service before they
  // are subscribed.
  events.reset();
  int seen = 0;
  int errors = 0;
  // Completion also counts as seen, so `seen` at 0 rules out a quiet end as well as a value.
  auto a = stream.subscribe([&](const auto&) { ++seen; }, [&](std::exception_ptr) { ++errors; }, [&] { ++seen; });
  auto b = single.subscribe([&](const auto&) { ++seen; }, [&](std::exception_ptr) { ++errors; });
  EXPECT_EQ(errors, 2);  // both end with the transport's cancellation
  EventPropService other(settings);
  // A request through a live service proves that recording works; the count of 1 then shows that
  // the two streams sent nothing.
  run(other.trackEvent("probe", ""));
  EXPECT_EQ(seen, 0);
  ASSERT_EQ(service.requestCount(), 1u);
  EXPECT_EQ(service.lastRequest()->body, "event=probe");
  a.dispose();
  b.dispose();
}

}  // namespace
}  // namespace wombat
