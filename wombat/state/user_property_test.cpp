#include "wombat/state/user_property.h"

#include <gtest/gtest.h>

namespace wombat {
namespace {

using Op = UserProperty::Operations;

std::string json(const JsonValue& value) { return value.asString().value_or("<unencodable>"); }

TEST(UserPropertyTest, WrittenFormHasOpKeyValueInOrder) {
  EXPECT_EQ(json(UserProperty("plan", "gold", Op::setOnce).encode()),
            R"({"op":"set_once","key":"plan","value":"gold"})");
  EXPECT_EQ(json(WombatUserProperty(WombatUserProperty::Property::name, "Ann", Op::updateOrCreate).encode()),
            R"({"op":"update_or_create","key":"$name","value":"Ann"})");
  EXPECT_EQ(json(UserProperty("", "", Op::delete_).encode()), R"({"op":"delete","key":"","value":""})");
  std::vector<UserProperty> list = {
      EcommerceUserProperty(EcommerceUserProperty::Property::viewedCategories, "shoes", Op::union_),
      EcommerceUserProperty(EcommerceUserProperty::Property::discount, "5", Op::add),
      UserProperty("a/b", "x", Op::exclude),
  };
  EXPECT_EQ(json(encodeUserProperties(list)), R"([{"op":"union","key":"$viewed_categories","value":"shoes"},)"
                                              R"({"op":"add","key":"$discount","value":"5"},)"
                                              R"({"op":"exclude","key":"a\/b","value":"x"}])");
}

TEST(UserPropertyTest, RawValuesOfEveryCase) {
  const std::vector<std::pair<Op, std::string>> ops = {{Op::updateOrCreate, "update_or_create"},
                                                       {Op::setOnce, "set_once"},
                                                       {Op::add, "add"},
                                                       {Op::delete_, "delete"},
                                                       {Op::append, "append"},
                                                       {Op::union_, "union"},
                                                       {Op::exclude, "exclude"}};
  for (const auto& [op, raw] : ops) {
    EXPECT_EQ(UserProperty::rawValue(op), raw);
    EXPECT_EQ(UserProperty::operationFromRawValue(raw), op);
  }
  EXPECT_FALSE(UserProperty::operationFromRawValue("Update_or_create"));
  EXPECT_FALSE(UserProperty::operationFromRawValue("remove"));
  EXPECT_EQ(WombatUserProperty::rawValue(WombatUserProperty::Property::email), "$email");
  EXPECT_EQ(WombatUserProperty::propertyFromRawValue("$phone"), WombatUserProperty::Property::phone);
  EXPECT_FALSE(WombatUserProperty::propertyFromRawValue("phone"));
  using E = EcommerceUserProperty::Property;
  EXPECT_EQ(EcommerceUserProperty::rawValue(E::cartAmount), "$cart_amount");
  EXPECT_EQ(EcommerceUserProperty::rawValue(E::orderedCategories), "$ordered_categories");
  EXPECT_EQ(EcommerceUserProperty::propertyFromRawValue("$viewed_categories"), E::viewedCategories);
  EXPECT_FALSE(EcommerceUserProperty::propertyFromRawValue("$name"));
  EXPECT_EQ(UserProperty::dataCodingKeyFromRawValue("op"), UserProperty::DataCodingKeys::op);
  EXPECT_FALSE(UserProperty::dataCodingKeyFromRawValue("operation"));
  EXPECT_EQ(UserProperty::codingKeyFromRawValue("operation"), UserProperty::CodingKeys::operation);
  EXPECT_FALSE(UserProperty::codingKeyFromRawValue("op"));
}

TEST(UserPropertyTest, DecodingReadsTheOperationForm) {
  struct Case {
    std::string text;
    bool ok;
  };
  const std::vector<Case> cases = {
      {R"({"operation":"add","key":"visits","value":"1"})", true},
      {R"({"value":"1","key":"visits","operation":"add"})", true},
      {R"({"op":"add","key":"visits","value":"1"})", false},
      {R"({"operation":"remove","key":"visits","value":"1"})", false},
      {R"({"operation":"add","key":"visits"})", false},
      {R"({"operation":"add","key":"visits","value":1})", false},
      {R"({"operation":"add","key":null,"value":"1"})", false},
      {R"(["add","visits","1"])", false},
  };
  for (const Case& c : cases) {
    Decoded<JsonValue> parsed = JsonValue::parse(c.text);
    ASSERT_TRUE(parsed) << c.text;
    Decoded<UserProperty> property = UserProperty::decode(*parsed);
    EXPECT_EQ(property.ok(), c.ok) << c.text;
    if (property.ok()) {
      EXPECT_EQ(property->operation(), Op::add);
      EXPECT_EQ(property->key(), "visits");
      EXPECT_EQ(property->value(), "1");
    }
  }
}

}  // namespace
}  // namespace wombat
