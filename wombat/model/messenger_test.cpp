/*
 * Checks that a connect reply decodes into widget settings, and that a faulty reply is reported
 * with the full path of the member at fault. The settings cases rebuild the fixture reply with one
 * setting changed, while the container cases use short replies written by hand, cut off or broken
 * at a chosen level. The key texts are also checked directly, because decoding depends on the enum
 * and the text table staying in step.
 */
#include "wombat/model/messenger.h"

#include <gtest/gtest.h>

#include "wombat/model/coding_keys.h"
#include "wombat/model/record_fixtures_test.h"
#include "wombat/platform/json/json_coding.h"

namespace wombat {
namespace {

// Returns the fixture reply with one setting replaced, or removed when no replacement is given.
// The replacement is JSON text, so a string needs its own quotes.
JsonValue connectReplyWithSetting(std::string_view key, std::optional<std::string_view> replacement) {
  JsonValue reply = *JsonValue::parse(fixtures::kConnectReply);
  // This points at the root object of the reply, not at its "data" member, which is taken out on
  // the next line.
  JsonObject* data = reply.mutableObject();
  JsonValue dataValue = **data->find("data");
  JsonValue app = **dataValue.ifObject()->find("app");
  JsonValue settings = **app.ifObject()->find("settings");
  if (replacement) {
    settings.mutableObject()->set(std::string(key), *JsonValue::parse(*replacement));
  } else {
    settings.mutableObject()->remove(key);
  }
  // The changed object is stored back from the inside out: settings into app, app into data, data
  // into the root. Skipping a level could leave the returned reply with the old setting.
  app.append("settings", settings);
  dataValue.append("app", app);
  data->set("data", dataValue);
  return reply;
}

TEST(MessengerDecode, ReadsTheConnectReply) {
  auto m = decodeJsonText<Messenger>(fixtures::kConnectReply);
  ASSERT_TRUE(m.ok()) << m.error().describe();
  EXPECT_EQ(m->color, "#1e88e5");
  EXPECT_EQ(m->name, "Wombat Shop");
  EXPECT_EQ(m->appId, "app-42");
  EXPECT_TRUE(m->isVkVisible);
  EXPECT_FALSE(m->isViberVisible);
  EXPECT_FALSE(m->isFacebookVisible);
  EXPECT_TRUE(m->isTelegramVisible);
  EXPECT_EQ(m->vkText, "wombatshop");
  EXPECT_EQ(m->viberText, std::nullopt);
  EXPECT_EQ(m->facebookText, std::nullopt);
  EXPECT_EQ(m->telegramText, "wombat_bot");
  EXPECT_EQ(m->welcomeMessage, "Hi there!");
  EXPECT_TRUE(m->isPoweredByVisible);
  EXPECT_EQ(m->avatar, "https://cdn.example.com/app.png");
  // Unnamed members stay in the connect data only.
  EXPECT_EQ(m->connectData.ifObject()->find("user")->value().getString("auth_token"), "tok");
  // The position setting has no field in Messenger, so the kept data is the one place it can be
  // found.
  EXPECT_NE(m->connectData.asString()->find("messenger_position"), std::string::npos);
}

// Flags accept only JSON booleans, so 0, 1 and "true" in quotes fail. The account texts accept
// anything, including null and removal.
TEST(MessengerDecode, SettingsTable) {
  struct Case {
    const char* key;
    std::optional<std::string_view> replacement;
    bool ok;
  };
  const Case cases[] = {
      {"messenger_icon_telegram_text", "5", true},
      {"messenger_icon_vk_text", std::nullopt, true},
      {"messenger_icon_vk_text", "null", true},
      {"messenger_icon_vk_show", R"("true")", false},
      {"messenger_icon_vk_show", "0", false},
      {"messenger_icon_viber_show", "1", false},
      {"messenger_icon_facebook_show", std::nullopt, false},
      {"messenger_icon_telegram_show", "null", false},
      {"messenger_show_powered_by", std::nullopt, false},
      {"messenger_collapsed_color", "255", false},
      {"messenger_avatar", std::nullopt, false},
      {"messenger_welcome_message", "null", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " = " + std::string(c.replacement.value_or("<removed>")));
    auto decoded = Messenger::decode(connectReplyWithSetting(c.key, c.replacement));
    ASSERT_EQ(decoded.ok(), c.ok);
    if (!c.ok) {
      // The path joins the keys of the nested objects with dots, starting below the root of the
      // reply.
      EXPECT_EQ(decoded.error().path, std::string("data.app.settings.") + c.key);
    }
  }
  // The table proves only that a numeric text does not fail the decode; this shows that the number
  // is dropped, not turned into "5".
  auto numeric = Messenger::decode(connectReplyWithSetting("messenger_icon_telegram_text", "5"));
  EXPECT_EQ(numeric->telegramText, std::nullopt);
}

// Each reply stops being valid at a different depth, and the path must name that point. A missing
// container and one of the wrong kind are reported alike. In the last two rows the empty settings
// object lacks its required members as well, yet the error names id or name, so the first failure
// is the one kept.
TEST(MessengerDecode, ContainersAreRequired) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"data":[]})", "data"},
      {R"({"data":null})", "data"},
      {R"({"meta":{"status":200}})", "data"},
      {R"({"data":{"user":{}}})", "data.app"},
      {R"({"data":{"app":{"name":"n","id":"i"}}})", "data.app.settings"},
      {R"({"data":{"app":{"name":"n","id":42,"settings":{}}}})", "data.app.id"},
      {R"({"data":{"app":{"id":"i","settings":{}}}})", "data.app.name"},
  };
  for (const auto& [json, path] : cases) {
    auto decoded = decodeJsonText<Messenger>(json);
    ASSERT_FALSE(decoded.ok()) << json;
    EXPECT_EQ(decoded.error().path, path) << json;
  }
}

// Samples the settings table at its first entry, its last entry and one between, where a shifted
// or missing text would show.
TEST(MessengerKeys, RawValues) {
  EXPECT_EQ(Messenger::rawValue(Messenger::SettingsCodingKeys::color), "messenger_collapsed_color");
  EXPECT_EQ(Messenger::rawValue(Messenger::SettingsCodingKeys::showPoweredBy), "messenger_show_powered_by");
  EXPECT_EQ(Messenger::rawValue(Messenger::SettingsCodingKeys::telegramText), "messenger_icon_telegram_text");
  EXPECT_EQ(Messenger::rawValue(Messenger::AppCodingKeys::settings), "settings");
  EXPECT_EQ(Messenger::rawValue(Messenger::RootKeys::data), "data");
  EXPECT_EQ(Messenger::rawValue(Messenger::DataCodingKeys::app), "app");
}

}  // namespace
}  // namespace wombat
