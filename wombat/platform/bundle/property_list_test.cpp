#include "wombat/platform/bundle/property_list.h"

#include <gtest/gtest.h>
#include <plist/plist.h>

#include <cstdlib>
#include <cstring>

namespace wombat::bundle {
namespace {

const char* kXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
  <key>apiUrl</key><string>https:\/\/api.example.com\/v1</string>
  <key>count</key><integer>-3</integer>
  <key>ratio</key><real>0.5</real>
  <key>on</key><true/>
  <key>list</key><array><string>a</string><integer>1</integer></array>
  <key>nested</key><dict><key>x</key><string>y</string></dict>
  <key>blob</key><data>AAEC</data>
</dict></plist>)";

TEST(PropertyListTest, ReadsXmlAndTheSameListInBinaryForm) {
  auto xml = readPropertyList(kXml);
  ASSERT_TRUE(xml);
  const auto* dict = xml->asDictionary();
  ASSERT_TRUE(dict);
  EXPECT_EQ(*dict->at("apiUrl").asString(), "https:\\/\\/api.example.com\\/v1");
  EXPECT_EQ(*dict->at("count").asInteger(), -3);
  EXPECT_EQ(*dict->at("ratio").asReal(), 0.5);
  EXPECT_EQ(*dict->at("on").asBoolean(), true);
  EXPECT_EQ(dict->at("list"), PlistValue(PlistValue::Array{PlistValue("a"), PlistValue(std::int64_t{1})}));
  EXPECT_EQ(*dict->at("nested").asDictionary()->at("x").asString(), "y");
  EXPECT_EQ(*dict->at("blob").asData(), (PlistValue::Data{0, 1, 2}));

  plist_t root = nullptr;
  plist_from_xml(kXml, static_cast<uint32_t>(std::strlen(kXml)), &root);
  ASSERT_TRUE(root);
  char* bin = nullptr;
  uint32_t length = 0;
  plist_to_bin(root, &bin, &length);
  plist_free(root);
  auto binary = readPropertyList(std::string_view(bin, length));
  std::free(bin);
  ASSERT_TRUE(binary);
  EXPECT_EQ(*binary, *xml);
}

TEST(PropertyListTest, RefusesWhatIsNoPropertyList) {
  for (const std::string& bad : {std::string(), std::string("not a plist"), std::string("bplist00\x01\x02", 10),
                                std::string("<plist><dict><key>a</key></plist>")}) {
    EXPECT_FALSE(readPropertyList(bad)) << bad;
  }
  std::string deep = "<plist>";
  for (int i = 0; i < 1000; ++i) deep += "<array>";
  for (int i = 0; i < 1000; ++i) deep += "</array>";
  deep += "</plist>";
  EXPECT_FALSE(readPropertyList(deep));
  EXPECT_FALSE(readPropertyListFile("/nonexistent/Info.plist"));
}

}  // namespace
}  // namespace wombat::bundle
