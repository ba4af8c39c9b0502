/*
 * Checks which messages become local notifications, what those contain and which delivered ones
 * are removed. The fixture builds a runtime on a temporary defaults folder and a scoped main
 * queue, and a RecordingCenter collects what would be added or removed. The last test calls
 * notificationPreview directly and needs no runtime.
 */
#include "wombat/sdk/local_notifications.h"

#include <gtest/gtest.h>

#include "wombat/platform/runloop/main_queue.h"
#include "wombat/screens_core/notification_preview.h"
#include "wombat/sdk/headless_chat_ui.h"
#include "wombat/sdk/push_notification_checker.h"
#include "wombat/sdk/sdk_app.h"
#include "wombat/sdk/sdk_test_support.h"

namespace wombat {
namespace {

using sdk_test::RecordingCenter;
using sdk_test::ScopedDefaultsFolder;

// The defaults pass the type filter: an admin message whose body has markup, so that a test can
// tell the cleaned text "Hi there" from the raw body.
Message messageIn(std::optional<std::string> conversation, std::string type = "reply_admin") {
  Message m;
  m.id = "m1";
  m.body = "Hi <b>there</b>";
  m.type = std::move(type);
  m.conversation = std::move(conversation);
  m.from = JsonValue::object({{"type", JsonValue::string("admin")}, {"name", JsonValue::string("Olga")}});
  return m;
}

class LocalNotificationsTest : public ::testing::Test {
 protected:
  // Members are built in this order and destroyed in reverse, so the folder and the main queue
  // exist before the runtime graph and outlive it.
  ScopedDefaultsFolder folder;
  runloop::ScopedMainQueue scope;
  sdk_test::RuntimeGraph graph;
  SdkApp* app = graph.app.get();
  RecordingCenter center;

  // notifyIfNeeded drops every message while this is unset, so the tests start with it on.
  void SetUp() override { graph.setInitialised(true); }
};

TEST_F(LocalNotificationsTest, ContentIsRecognisedAsOurs) {
  notifyIfNeeded(*app, messageIn("5"), center);
  ASSERT_EQ(center.added.size(), 1u);
  const auto& request = center.added[0];
  EXPECT_EQ(request.content.title, "Olga");
  EXPECT_EQ(request.content.body, "Hi there");
  EXPECT_EQ(request.content.threadIdentifier, "5");
  ASSERT_TRUE(request.trigger);
  EXPECT_EQ(request.trigger->timeInterval, std::chrono::seconds(1));
  EXPECT_FALSE(request.trigger->repeats);
  EXPECT_EQ(request.content.userInfo.at("is_wombat"), notifications::UserInfoValue(true));
  EXPECT_TRUE(PushNotificationChecker::canHandle(request.content.userInfo));

  // Without a conversation the preview's id is "0", which must leave the thread empty and add no
  // conversation_id, while the message id is still carried.
  notifyIfNeeded(*app, messageIn(std::nullopt), center);
  ASSERT_EQ(center.added.size(), 2u);
  EXPECT_EQ(center.added[1].content.threadIdentifier, "");
  EXPECT_EQ(center.added[1].content.userInfo.count("conversation_id"), 0u);
  EXPECT_EQ(center.added[1].content.userInfo.at("id"), notifications::UserInfoValue("m1"));
}

TEST_F(LocalNotificationsTest, Filters) {
  notifyIfNeeded(*app, messageIn("5", "reply_user"), center);
  notifyIfNeeded(*app, messageIn("5", "chat_bot_user"), center);
  EXPECT_TRUE(center.added.empty());
  // The same message passed in the test above, so only the initialised state can be what stops it
  // here.
  graph.setInitialised(false);
  notifyIfNeeded(*app, messageIn("5"), center);
  EXPECT_TRUE(center.added.empty());
  graph.setInitialised(true);

  // The chat shows the message list of dialog 5.
  app->saveOpenDialogIdNonOptional("5");
  app->createFlowAndOpen();
  // Runs the work waiting on the main queue, so that the checks below see the chat after it has
  // opened.
  scope.queue().runPending();
  notifyIfNeeded(*app, messageIn("5"), center);
  EXPECT_TRUE(center.added.empty());
  notifyIfNeeded(*app, messageIn("6"), center);
  // The count is 1 because the message in 5 was dropped and the one in 6 was added.
  EXPECT_EQ(center.added.size(), 1u);
  // The dialog list on top: the open dialog's messages are notified too.
  app->navigateTo(SdkStep::dialogList());
  scope.queue().runPending();
  notifyIfNeeded(*app, messageIn("5"), center);
  EXPECT_EQ(center.added.size(), 2u);
}

TEST_F(LocalNotificationsTest, RemovalByConversation) {
  // "a" and "b" share conversation 9, and only "a" carries the library's marker: removal by id
  // must take both. "ours" and "hosts" have no conversation, and only "ours" passes canHandle.
  center.deliver("a", {{"conversation_id", "9"}, {"is_wombat", true}, {"localPushType", "sdk"}});
  center.deliver("b", {{"conversation_id", "9"}});
  center.deliver("c", {{"conversation_id", "10"}});
  center.deliver("ours", {{"is_wombat", true}, {"localPushType", "sdk"}});
  center.deliver("hosts", {{"title", "from the host"}});
  removeDeliveredNotifications(center, center.delivered, std::optional<std::string>("9"));
  // "c" stays because ids are compared whole, and the two without a conversation stay because an
  // id was given.
  EXPECT_EQ(center.removed, (std::vector<std::string>{"a", "b"}));
  center.removed.clear();
  // Without a conversation only the library's own notifications go.
  removeDeliveredNotifications(center, center.delivered, std::nullopt);
  EXPECT_EQ(center.removed, (std::vector<std::string>{"ours"}));
}

TEST(NotificationPreview, Cases) {
  auto with = [](std::string body, std::optional<JsonValue> attachments, JsonValue from) {
    Message m;
    m.id = "7";
    m.body = std::move(body);
    m.attachments = std::move(attachments);
    m.from = std::move(from);
    return m;
  };
  // Builds the sender object; without a name the key is left out altogether, which is the case
  // that yields the fallback title.
  auto admin = [](std::optional<std::string> name) {
    JsonObject o{{"type", JsonValue::string("admin")}};
    if (name) o.set("name", JsonValue::string(*name));
    return JsonValue::object(o);
  };
  auto attachment = [](std::string mime, std::optional<std::string> file) {
    JsonObject o{{"mime_type", JsonValue::string(mime)}};
    if (file) o.set("filename", JsonValue::string(*file));
    return JsonValue::array({JsonValue::object(o)});
  };
  EXPECT_EQ(notificationPreview(with("x", std::nullopt, admin("Support"))).title, "Support");
  EXPECT_EQ(notificationPreview(with("x", std::nullopt, admin(std::nullopt))).title, "Unknown admin name");
  // A sender that is a plain string rather than an object gives an empty title, not the fallback
  // name.
  EXPECT_EQ(notificationPreview(with("x", std::nullopt, JsonValue::string("Support"))).title, "");
  EXPECT_EQ(notificationPreview(with("a <b>bold</b> word", std::nullopt, admin("S"))).body, "a bold word");
  // With an empty body the file name stands in for the text; with a body, as in the next case, the
  // text is kept and the attachment only adds a sign in front.
  EXPECT_EQ(notificationPreview(with("", attachment("image/png", "a.png"), admin("S"))).body,
            "\xF0\x9F\x96\xBC\xEF\xB8\x8F a.png");
  EXPECT_EQ(notificationPreview(with("see this", attachment("application/pdf", "a.pdf"), admin("S"))).body,
            "\xF0\x9F\x93\x8E see this");
  // A MIME type without a slash, or an attachment without a file name, leaves the body as it was.
  EXPECT_EQ(notificationPreview(with("body", attachment("imagepng", "a.png"), admin("S"))).body, "body");
  EXPECT_EQ(notificationPreview(with("body", attachment("image/png", std::nullopt), admin("S"))).body, "body");
  const auto preview = notificationPreview(with("b", std::nullopt, admin("S")));
  // A message without a conversation gets "0", the value that showLocalNotification leaves out of
  // the content.
  EXPECT_EQ(preview.conversationId, "0");
  EXPECT_EQ(preview.messageId, "7");
  // Neither an empty pair of brackets nor an unclosed one counts as a tag, so the text comes back
  // unchanged.
  EXPECT_EQ(removingMarkupTags("a <> b < c"), "a <> b < c");
}

}  // namespace
}  // namespace wombat
