/*
 * Checks the text of the endpoint URL and whether create() gives a socket for it, without opening
 * a connection. Each test first writes the base into a temporary bundle, because getUrl() reads it
 * from the library bundle's property list on every call.
 */
#include "wombat/realtime/wombat_socket.h"

#include <gtest/gtest.h>

#include "wombat/platform/bundle/bundle.h"
#include "wombat/platform/bundle/temporary_bundle.h"
#include "wombat/realtime/realtime_test_support.h"

namespace wombat {
namespace {

using Kind = NetworkSettings::ConnectionType;
using realtime_testing::kRuntimeChannels;

/// The library bundle's "wssUrl" set to `base` (or left out) for one test.
class SocketUrlTest : public ::testing::Test {
 protected:
  // No value leaves the key out, while an empty string writes the key with an empty value. The two
  // are separate cases for getUrl(), which treats them alike.
  void useBase(std::optional<std::string> base) {
    bundle.writeInfoPlist(base ? "<key>wssUrl</key><string>" + *base + "</string>" : "");
    bundle::setLibraryBundleDirectory(bundle.directory());
  }
  // The override would outlast the test and point later ones at a removed directory. TearDown runs
  // before `bundle` is destroyed, so the directory still exists at this point.
  void TearDown() override { bundle::setLibraryBundleDirectory(std::nullopt); }
  bundle::TemporaryBundle bundle;
};

TEST_F(SocketUrlTest, BuildsOneSegmentPerChannelAndTheQuery) {
  useBase("wss://rts.example.com/ws");
  // Segments follow the order of the channels, each ending in application id 5 and user id 9.
  const std::string sdkPath =
      "wss://rts.example.com/ws/conversation_reply.5.9/conversation_reply_changed.5.9/conversation_typing.5.9/"
      "conversation.5.9";
  // An `app` connection leaves out the user id, although the settings still hold "9".
  const std::string appPath =
      "wss://rts.example.com/ws/conversation_reply.5/conversation_reply_changed.5/conversation_typing.5/"
      "conversation.5";
  using Opt = std::optional<std::string>;
  // A tag or time given alone must produce the same URL as neither. Encoding works on bytes, so
  // "é" becomes its two UTF-8 bytes, "%C3%A9". The dot in "a.b/c" is encoded too, to keep it apart
  // from the dots between parts. Without channels the query follows the base directly.
  const struct {
    const char* why;
    NetworkSettings settings;
    std::vector<Channel> channels;
    Opt tag;
    Opt time;
    std::string expected;
  } cases[] = {
      {"sdk", NetworkSettings(Kind::sdk, "t", "5", "9"), kRuntimeChannels, {}, {}, sdkPath + "?auth_token=t"},
      {"app", NetworkSettings(Kind::app, "t", "5", "9"), kRuntimeChannels, {}, {}, appPath + "?auth_token=app-5-t"},
      {"tag without time",
       NetworkSettings(Kind::sdk, "t", "5", "9"),
       kRuntimeChannels,
       "a",
       {},
       sdkPath + "?auth_token=t"},
      {"time without tag",
       NetworkSettings(Kind::sdk, "t", "5", "9"),
       kRuntimeChannels,
       {},
       "1",
       sdkPath + "?auth_token=t"},
      {"tag and time encode all but ASCII letters and digits", NetworkSettings(Kind::sdk, "t", "5", "9"),
       kRuntimeChannels, "a-b_~é", "1.5", sdkPath + "?auth_token=t&tag=a%2Db%5F%7E%C3%A9&time=1%2E5"},
      {"token, application id and user id are encoded",
       NetworkSettings(Kind::sdk, "t+1&x=y#z", "a.b/c", "u 1"),
       {Channel::conversation},
       {},
       {},
       "wss://rts.example.com/ws/conversation.a%2Eb%2Fc.u%201?auth_token=t%2B1%26x%3Dy%23z"},
      {"no channels", NetworkSettings(Kind::sdk, "t", "5", "9"), {}, {}, {}, "wss://rts.example.com/ws?auth_token=t"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(WombatSocket::getUrl(c.settings, c.channels, c.tag, c.time), c.expected);
  }
}

TEST_F(SocketUrlTest, AMissingBaseGivesASocketThatNeverConnects) {
  // The key left out, then the key present but empty.
  for (const std::optional<std::string>& base : {std::optional<std::string>(), std::optional<std::string>("")}) {
    useBase(base);
    const NetworkSettings settings(Kind::sdk, "t", "5", "9");
    // The fallback base has no scheme, yet the text is well formed, which is why create() below
    // returns a socket.
    EXPECT_EQ(WombatSocket::getUrl(settings, {Channel::ping}, {}, {}), "error/ping.5.9?auth_token=t");
    // A null receiver is enough here, as create() only stores the pointer and no frame arrives.
    auto socket = WombatSocket::create(settings, {Channel::ping}, nullptr);
    ASSERT_TRUE(socket);
    EXPECT_FALSE(socket->isConnected());
    // Forwarding is turned on by connect(), not by create().
    EXPECT_FALSE(socket->externalDisposeBag);
  }
}

TEST_F(SocketUrlTest, ABaseThatIsNoUrlGivesNoSocket) {
  // The space in the host makes the text ill-formed, unlike a missing base, so getUrl() gives
  // nothing and create() returns null before building a socket.
  useBase("wss://rts example.com");
  const NetworkSettings settings(Kind::sdk, "t", "5", "9");
  EXPECT_EQ(WombatSocket::getUrl(settings, kRuntimeChannels, {}, {}), std::nullopt);
  EXPECT_EQ(WombatSocket::create(settings, kRuntimeChannels, nullptr), nullptr);
}

}  // namespace
}  // namespace wombat
