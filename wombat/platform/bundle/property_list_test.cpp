/*
 * The first tests read XML lists and files and compare the XML result with the same list encoded
 * as binary by libplist. The later ones assemble binary lists byte by byte, because damage such as
 * cycles or references out of range cannot be had from a normal encoder. Throughout, a refused
 * input must give an absent value, not a crash, a hang or a partial list.
 */
#include "wombat/platform/bundle/property_list.h"

#include <gtest/gtest.h>
#include <plist/plist.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "wombat/platform/bundle/damaged_property_lists.h"
#include "wombat/platform/bundle/temporary_bundle.h"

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
  // A property list has no backslash escapes, so "\/" stays two characters in the value.
  EXPECT_EQ(*dict->at("apiUrl").asString(), "https:\\/\\/api.example.com\\/v1");
  // The XML path gets integers from libplist as unsigned 64-bit numbers: -3 arrives as 2^64 - 3
  // and the cast to a signed type restores it.
  EXPECT_EQ(*dict->at("count").asInteger(), -3);
  EXPECT_EQ(*dict->at("ratio").asReal(), 0.5);
  EXPECT_EQ(*dict->at("on").asBoolean(), true);
  // A plain 1 would not compile, as it converts equally well to the integer, real and boolean
  // constructors.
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
  // The view does not own the bytes, so `bin` may be freed only after the call.
  auto binary = readPropertyList(std::string_view(bin, length));
  std::free(bin);
  ASSERT_TRUE(binary);
  // Equality covers the kind as well as the content, so an integer read back as a real would fail
  // here.
  EXPECT_EQ(*binary, *xml);
}

TEST(PropertyListTest, RefusesWhatIsNoPropertyList) {
  for (const std::string& bad : {std::string(), std::string("not a plist"), std::string("bplist00\x01\x02", 10),
                                 std::string("<plist><dict><key>a</key></plist>")}) {
    EXPECT_FALSE(readPropertyList(bad)) << bad;
  }
  // An element nested too deeply is absent, and that makes each array around it absent too, so the
  // list is refused as a whole instead of being cut short.
  std::string deep = "<plist>";
  for (int i = 0; i < 1000; ++i) deep += "<array>";
  for (int i = 0; i < 1000; ++i) deep += "</array>";
  deep += "</plist>";
  EXPECT_FALSE(readPropertyList(deep));
  EXPECT_FALSE(readPropertyListFile("/nonexistent/Info.plist"));
}

TEST(PropertyListTest, AFifoOrAFolderInPlaceOfTheFileIsNoPropertyList) {
  const TemporaryBundle folder;
  ASSERT_FALSE(folder.directory().empty());
  const std::string dir = folder.directory().string();
  ASSERT_EQ(::mkfifo((dir + "/Info.plist").c_str(), 0600), 0);
  EXPECT_FALSE(readPropertyListFile(dir + "/Info.plist"));  // used to wait for a writer for ever
  // A directory can be opened for reading, so it is the check for a regular file that turns it
  // away.
  EXPECT_FALSE(readPropertyListFile(dir));
}

}  // namespace
}  // namespace wombat::bundle

namespace wombat::bundle {
namespace {

// Builds a binary property list from encoded objects (one-byte offsets and references).
std::string binaryList(const std::vector<std::string>& objects, std::uint8_t top = 0) {
  std::string out = "bplist00";
  std::vector<std::uint8_t> offsets;
  for (const auto& object : objects) {
    // An offset has one byte, so objects and table must start below 256. The largest list here has
    // 40 arrays of three bytes and one boolean, which puts its table at 8 + 120 + 1 = 129.
    offsets.push_back(static_cast<std::uint8_t>(out.size()));
    out += object;
  }
  const auto table = static_cast<std::uint8_t>(out.size());
  for (auto offset : offsets) out += static_cast<char>(offset);
  // The last 32 bytes are the trailer: six zero bytes, the sizes of an offset and of a reference,
  // then object count, top object and table position as big-endian 64-bit numbers. For the single
  // object "\x09" the object is at 8, the table at 9, and the list has 42 bytes.
  out += std::string(6, '\0') + "\x01\x01";
  out += std::string(7, '\0') + static_cast<char>(objects.size());
  out += std::string(7, '\0') + static_cast<char>(top);
  out += std::string(7, '\0') + static_cast<char>(table);
  return out;
}

TEST(BinaryPropertyListTest, KeysAndTextsHoldingANulAreKeptWhole) {
  auto read = readPropertyList(test_support::binaryListWithNulInUtf16Key());
  ASSERT_TRUE(read);
  const auto* dict = read->asDictionary();
  ASSERT_TRUE(dict);
  ASSERT_EQ(dict->size(), 1u);
  EXPECT_EQ(dict->begin()->first, std::string("dia\0log", 7));
  EXPECT_EQ(*dict->begin()->second.asString(), "7");

  // "\xd1\x01\x02" is a dictionary with one pair, its key in object 1 and its value in object 2;
  // "\x53" starts an ASCII string of three bytes. The explicit lengths keep the std::string
  // constructor from stopping at the NUL.
  auto ascii = readPropertyList(binaryList({"\xd1\x01\x02", std::string("\x53k\0y", 4),
                                            std::string("\x53"
                                                        "a\0b",
                                                        4)}));
  ASSERT_TRUE(ascii);
  EXPECT_EQ(*ascii->asDictionary()->at(std::string("k\0y", 3)).asString(), std::string("a\0b", 3));
}

TEST(BinaryPropertyListTest, RefusesDamageInsteadOfFollowingIt) {
  // Each case breaks one rule. "\xa1\x00" is an array whose one element is object 0, itself;
  // "\x5f\x10\x7f" announces 127 characters where three follow; a UID is a valid binary type, but
  // PlistValue has no kind for it.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"array holding itself", binaryList({std::string("\xa1\x00", 2)})},
      {"dictionary holding itself", binaryList({std::string("\xd1\x01\x00", 3), "\x51k"})},
      {"reference past the objects", binaryList({"\xa1\x05"})},
      {"key that is no text", binaryList({"\xd1\x01\x01", "\x10\x01"})},
      {"string longer than the file", binaryList({"\x5f\x10\x7f"
                                                  "abc"})},
      {"UTF-16 lone surrogate", binaryList({std::string("\x61\xd8\x00", 3)})},
      {"UID", binaryList({std::string("\x80\x01", 2)})},
      {"top past the objects", binaryList({"\x09"}, 3)},
      {"other version", "bplist01" + binaryList({"\x09"}).substr(8)},
      {"header only", "bplist00"},
  };
  for (const auto& [name, bytes] : cases) EXPECT_FALSE(readPropertyList(bytes)) << name;
  // A sound list from the same builder is read, so the refusals above come from the damage and not
  // from the builder.
  EXPECT_EQ(readPropertyList(binaryList({"\x09"})), PlistValue(true));
}

TEST(BinaryPropertyListTest, SharedReferencesCannotExpandWithoutBound) {
  // Each array holds the next one twice: 40 levels would describe 2^40 values.
  std::vector<std::string> objects;
  // Array i refers twice to object i + 1, so the last one, 39, refers to the boolean added as
  // object 40. The file has only 202 bytes, so a limit on input size could not catch it.
  for (int i = 0; i < 40; ++i) {
    objects.push_back(std::string("\xa2") + static_cast<char>(i + 1) + static_cast<char>(i + 1));
  }
  objects.push_back("\x09");
  EXPECT_FALSE(readPropertyList(binaryList(objects)));
}

}  // namespace
}  // namespace wombat::bundle
