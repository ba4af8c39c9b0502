/*
 * Checks the requests that the push calls put on the wire and the way a failed answer comes back
 * to the caller. The calls run against the fixture's local service, which records requests for
 * comparison and can be told to answer with a fault.
 */
#include "wombat/api/push_service.h"

#include "wombat/api/api_test_support.h"

namespace wombat {
namespace {

class PushServiceTest : public testsupport::ApiTest {};

TEST_F(PushServiceTest, SendsEachEndpointExactly) {
  struct Case {
    const char* name;
    std::string userId;
    std::function<rx::Observable<WBResult<WBResponse<JsonValue>>>(const PushService&)> call;
    const char* routePath;
    const char* body;
  };
  // The form fields are expected in alphabetical order, not in the order the target sets them.
  // Values are percent-encoded, so tok:1 becomes tok%3A1, and an empty value keeps its key. An
  // empty user id leaves an empty path segment.
  const Case cases[] = {
      {"subscribe", "u1", [](const PushService& s) { return s.send("tok:1", "3f2a-b", "mobile", ""); },
       "users/u1/pushes_subscribe", "device_guid=3f2a-b&token=tok%3A1&type=mobile&user_agent="},
      {"unsubscribe", "u1", [](const PushService& s) { return s.delete_("3f2a-b", "mobile"); },
       "users/u1/pushes_unsubscribe", "device_guid=3f2a-b&type=mobile"},
      {"empty user id", "", [](const PushService& s) { return s.delete_("", ""); }, "users//pushes_unsubscribe",
       "device_guid=&type="},
  };
  for (const auto& c : cases) {
    // Without this, the count of one below would fail from the second case on.
    service.clearRequests();
    PushService push(std::make_shared<NetworkSettings>(NetworkSettings::ConnectionType::sdk, "T1", "7", c.userId));
    const auto events = run(c.call(push));
    EXPECT_EQ(events.values.size(), 1u) << c.name;
    ASSERT_EQ(service.requestCount(), 1u) << c.name;
    const auto request = *service.lastRequest();
    EXPECT_EQ(request.method, "POST") << c.name;
    EXPECT_EQ(request.routePath, c.routePath) << c.name;
    EXPECT_EQ(request.rawQuery, "auth_token=T1&id_as_string=1") << c.name;
    EXPECT_EQ(request.body, c.body) << c.name;
  }
}

TEST_F(PushServiceTest, ErrorsTravelAsResults) {
  // The body is a valid error envelope, so the 500 arrives as one error value and the stream still
  // completes.
  service.setFault("*", "**",
                   local_service::Fault::withStatus(
                       500, R"({"meta":{"status":500,"error":"boom","error_message":"down"},"data":null})"));
  PushService push(std::make_shared<NetworkSettings>(NetworkSettings::ConnectionType::sdk, "T1", "7", "u1"));
  const auto events = run(push.send("t", "d", "mobile", ""));
  ASSERT_EQ(events.values.size(), 1u);
  EXPECT_EQ(events.values[0].error()->text(), "Error (status: 500) boom: down");
  EXPECT_TRUE(events.completed);
}

}  // namespace
}  // namespace wombat
