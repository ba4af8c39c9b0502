/*
 * Tests the decoding of the reply envelope with different payload types, and then the result type
 * that holds either a value or an error. The envelope table runs each body through three payload
 * types, so a row whose columns differ shows a rule of the payload, while a row that is false
 * throughout shows a fault in the envelope or the text.
 */
#include "wombat/model/wb_response.h"

#include <gtest/gtest.h>

#include "wombat/model/coding_keys.h"
#include "wombat/model/wb_result.h"

namespace wombat {
namespace {

// A record type that refuses null, standing in for the server records.
struct Named {
  std::string name;
  static Decoded<Named> decode(const JsonNode& value) {
    Named n;
    ObjectReader r(value);
    r.required(CodingKeys::name, n.name);
    // finish gives `n` back, or the reader's error when "name" was missing or not a string.
    return r.finish(std::move(n));
  }
};

TEST(WBResponse, EnvelopeCases) {
  // The flags tell whether the body decodes as JsonValue, as std::optional<Named> and as Named.
  struct Case {
    const char* json;
    bool asJsonValue;
    bool asOptionalRecord;
    bool asRecord;
  };
  // A null "data" passes for JsonValue and the optional but not for Named. With {"name":1} the
  // optional fails as well: it takes null as absent, but does not hide a bad record. The status
  // written as the text "200" fails in all columns although its payload is good.
  const Case cases[] = {
      {R"({"meta":{"status":200},"data":{"name":"x"}})", true, true, true},
      {R"({"data":{"name":"x"},"meta":{"status":200},"extra":[1,2]})", true, true, true},
      {R"({"meta":{"status":200},"data":null})", true, true, false},
      {R"({"data":{"name":"x"}})", false, false, false},
      {R"({"meta":{"status":"200"},"data":{"name":"x"}})", false, false, false},
      {R"({"meta":{"status":200}})", false, false, false},
      {R"({"meta":{"status":200},"data":{"name":1}})", true, false, false},
      {R"([{"meta":{"status":200},"data":1}])", false, false, false},
      {R"({"meta":{"status":200},"data":1)", false, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WBResponse<JsonValue>::decode(std::string_view(c.json)).ok(), c.asJsonValue) << c.json;
    EXPECT_EQ(WBResponse<std::optional<Named>>::decode(std::string_view(c.json)).ok(), c.asOptionalRecord) << c.json;
    EXPECT_EQ(WBResponse<Named>::decode(std::string_view(c.json)).ok(), c.asRecord) << c.json;
  }
}

TEST(WBResponse, CarriesMetaAndData) {
  auto response = WBResponse<std::vector<Named>>::decode(
      std::string_view(R"({"meta":{"status":201,"next_after":3},"data":[{"name":"a"},{"name":"b"}]})"));
  ASSERT_TRUE(response.ok());
  EXPECT_EQ(response->meta.status, 201);
  // The number 3 in "next_after" is kept as text and comes out as "3.0".
  EXPECT_EQ(response->meta.nextAfter, "3.0");
  ASSERT_EQ(response->data.size(), 2u);
  EXPECT_EQ(response->data[1].name, "b");

  auto nullData = WBResponse<JsonValue>::decode(std::string_view(R"({"meta":{"status":200},"data":null})"));
  ASSERT_TRUE(nullData.ok());
  EXPECT_TRUE(nullData->data.isEmpty());

  auto failed = WBResponse<Named>::decode(std::string_view(R"({"meta":{"status":200},"data":{}})"));
  ASSERT_FALSE(failed.ok());
  // The path starts with the envelope's key, followed by the key inside the payload.
  EXPECT_EQ(failed.error().path, "data.name");
}

TEST(WBResult, HoldsExactlyOneSide) {
  WBResult<int> ok = WBResult<int>::makeSuccess(5);
  EXPECT_TRUE(ok.succeed());
  EXPECT_EQ(ok.success(), 5);
  EXPECT_EQ(ok.error(), std::nullopt);

  for (const auto& e : {UIRepresentableError::custom("c"), UIRepresentableError::debug("d"),
                        UIRepresentableError::noInternet(), UIRepresentableError::empty()}) {
    // Goes through the implicit constructor, the one that lets a service simply return its error.
    WBResult<int> failed = e;
    EXPECT_FALSE(failed.succeed());
    EXPECT_EQ(failed.success(), std::nullopt);
    EXPECT_EQ(failed.error(), e);
  }
  EXPECT_EQ(UIRepresentableError::custom("c").text(), "c");
  EXPECT_EQ(UIRepresentableError::debug("d").text(), "d");
  EXPECT_EQ(UIRepresentableError::noInternet().text(), std::nullopt);
  // The same text under a different kind of error does not compare equal.
  EXPECT_NE(UIRepresentableError::custom("x"), UIRepresentableError::debug("x"));
}

}  // namespace
}  // namespace wombat
