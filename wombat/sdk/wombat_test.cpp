#include "wombat/sdk/wombat.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "tools/local_service/local_service.h"
#include "wombat/platform/bundle/bundle.h"
#include "wombat/platform/bundle/temporary_bundle.h"
#include "wombat/platform/runloop/main_queue.h"
#include "wombat/sdk/headless_chat_ui.h"
#include "wombat/sdk/sdk_test_support.h"
#include "wombat/sdk/wombat_notification_service.h"

namespace wombat {
namespace {

using namespace std::chrono_literals;
using local_service::LocalService;

/// A facade over its own runtime, pointed at a fresh stand-in through the host's bundle.
class WombatRoadTest : public ::testing::Test {
 protected:
  sdk_test::ScopedDefaultsFolder folder;
  runloop::ScopedMainQueue scope{std::make_shared<runloop::SystemClock>()};
  LocalService service;
  bundle::TemporaryBundle hostBundle;
  SdkSessionState state;
  std::shared_ptr<HeadlessChatUiFactory> ui = std::make_shared<HeadlessChatUiFactory>();
  std::shared_ptr<sdk_test::RecordingCenter> center = std::make_shared<sdk_test::RecordingCenter>();
  rx::Cell<bool> online{true};
  std::unique_ptr<SdkApp> app;
  std::unique_ptr<Wombat> sdk;

  void SetUp() override {
    service.start();
    hostBundle.writeInfoPlist("<key>apiUrl</key><string>" + service.baseUrl() + "</string>");
    bundle::setMainBundleDirectory(hostBundle.directory());
    ::setenv("WOMBAT_BUNDLE_DIR", hostBundle.directory().c_str(), 1);
    app = std::make_unique<SdkApp>(SdkApp::Environment{&state, ui, nullptr, nullptr});
    sdk = Wombat::make(Wombat::Environment{app.get(), [this] { return online.asObservable(); }, nullptr, nullptr, center});
  }
  void TearDown() override {
    sdk.reset();
    app.reset();
    bundle::setMainBundleDirectory(std::nullopt);
    ::unsetenv("WOMBAT_BUNDLE_DIR");
  }

  bool run(const std::function<bool()>& done) { return scope.queue().runUntil(done, 10s); }

  void setUpSession() {
    bool done = false;
    std::string error;
    sdk->setup(service.config().apiKey, [&] { done = true; }, [&](const std::string& e) {
      error = e;
      done = true;
    });
    ASSERT_TRUE(run([&] { return done; }));
    ASSERT_EQ(error, "");
  }
};

TEST_F(WombatRoadTest, SetupAuthUserDataAndLogout) {
  EXPECT_EQ(sdk->version, "1.0.33");
  EXPECT_EQ(sdk->webVersion(), 0);
  setUpSession();
  auto settings = app->networkSetting.value();
  ASSERT_TRUE(settings);
  auto stored = storage::UserDefaults::standard();
  EXPECT_EQ(stored->string("WombatUserId"), settings->userId);
  EXPECT_FALSE(stored->string("WombatToken")) << "the session token stays out of the shared suite";
  EXPECT_EQ(UserStore::standard().secrets->string("WombatToken"), settings->token);
  EXPECT_TRUE(state.messenger.value());
  EXPECT_TRUE(run([&] { return !service.requests("POST", "users/*/setpresence").empty(); }));

  bool authDone = false;
  std::string authError;
  sdk->auth("host-user", service.config().userAuthKey, [&] { authDone = true; },
            [&](const std::string& e) {
              authError = e;
              authDone = true;
            });
  ASSERT_TRUE(run([&] { return authDone; }));
  EXPECT_EQ(authError, "");
  const auto identified = app->networkSetting.value();
  EXPECT_NE(identified->userId, settings->userId);

  sdk->trackEvent("opened", "{}");
  auto ops = JsonValue::parse(R"([{"op":"update_or_create","key":"$name","value":"A"}])");
  sdk->setUserProperty(ops.value());
  ASSERT_TRUE(run([&] {
    return !service.requests("POST", "users/*/events").empty() && !service.requests("POST", "users/*/props").empty();
  }));
  EXPECT_EQ(service.requests("POST", "users/*/events").front().formValue("event"), "opened");

  // Logout: the user is forgotten, the presence timer stops, and a new anonymous session starts.
  stored->set("dialogId", "42");
  service.clearRequests();
  sdk->logout();
  EXPECT_FALSE(stored->string("dialogId"));
  EXPECT_FALSE(sdk->presenceRunning());
  EXPECT_EQ(app->networkSetting.value()->token, "");
  ASSERT_TRUE(run([&] { return !app->networkSetting.value()->token.empty(); }));
  EXPECT_EQ(service.requests("POST", "connect").size(), 1u);
  EXPECT_TRUE(sdk->presenceRunning());
  // Presence never goes out with the logged-out (empty) token.
  for (const auto& r : service.requests("POST", "users/*/setpresence")) EXPECT_NE(r.queryValue("auth_token"), "");
}

TEST_F(WombatRoadTest, OfflineSetupWaitsForTheNetwork) {
  online.accept(false);
  bool done = false;
  sdk->setup(service.config().apiKey, [&] { done = true; }, [&](const std::string&) { done = true; });
  scope.queue().runPending();
  EXPECT_EQ(service.requests("POST", "connect").size(), 0u);
  EXPECT_FALSE(done);
  online.accept(true);
  ASSERT_TRUE(run([&] { return done; }));
  online.accept(false);
  online.accept(true);
  scope.queue().runPending();
  // Whatever the facade sent before this event has reached the stand-in once the event has.
  sdk->trackEvent("barrier", "");
  ASSERT_TRUE(run([&] { return !service.requests("POST", "users/*/events").empty(); }));
  EXPECT_EQ(service.requests("POST", "connect").size(), 1u);
}

TEST_F(WombatRoadTest, WrongApiKeyReportsTheServiceText) {
  bool done = false;
  std::string error;
  sdk->setup("wrong-key", [&] { done = true; }, [&](const std::string& e) {
    error = e;
    done = true;
  });
  ASSERT_TRUE(run([&] { return done; }));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(state.messenger.value());
}

TEST_F(WombatRoadTest, ChatOpensAndClosesAndTokenRegisters) {
  setUpSession();
  sdk->openChat();
  ASSERT_TRUE(run([&] { return app->windowChat != nullptr; }));
  EXPECT_TRUE(state.isOpen.value());
  sdk->closeChat();
  ASSERT_TRUE(run([&] { return app->windowChat == nullptr; }));
  EXPECT_FALSE(state.isOpen.value());
  EXPECT_EQ(app->coordinator, nullptr);

  auto push = WombatNotificationService::make({app.get(), sdk.get(), nullptr, center});
  push->setToken("tok");
  push->setToken("tok");
  ASSERT_TRUE(run([&] { return !service.requests("POST", "users/*/pushes_subscribe").empty(); }));
  const auto sent = service.requests("POST", "users/*/pushes_subscribe").front();
  const auto device = sent.formValue("device_guid").value_or("");
  EXPECT_FALSE(device.empty());
  for (char c : device) EXPECT_FALSE(std::isupper(static_cast<unsigned char>(c)));
  push->deleteToken();
  ASSERT_TRUE(run([&] { return !service.requests("POST", "users/*/pushes_unsubscribe").empty(); }));
  EXPECT_EQ(service.requests("POST", "users/*/pushes_unsubscribe").front().formValue("device_guid"), device);
  EXPECT_EQ(service.requests("POST", "users/*/pushes_subscribe").size(), 1u);

  // A tap on a notification with a conversation opens the chat on it.
  push->clickNotification({{"conversation_id", "42"}});
  ASSERT_TRUE(run([&] { return app->windowChat != nullptr; }));
  EXPECT_EQ(state.dialogId.value(), std::optional<std::string>("42"));
}

}  // namespace
}  // namespace wombat
