/*
 * Drives the facade end to end against a local HTTP service and judges it mainly by the requests
 * that service recorded, and also by the handlers' calls, the repositories' state and the log.
 * Each facade test gets its own bundle, runtime and facade; the bundle's Info.plist carries the
 * service's address to the code under test. Timers follow a manual clock, while network answers
 * arrive through the main queue, so a test typically moves the clock or calls the facade, pumps
 * the queue until a condition holds, then asserts. Where an exact count matters, an extra event is
 * sent first to flush out late requests. The last test needs no service and checks the shipped
 * bundle.
 */
#include "wombat/sdk/wombat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <vector>

#include "tools/local_service/local_service.h"
#include "wombat/api/reachability_service.h"
#include "wombat/platform/bundle/bundle.h"
#include "wombat/platform/bundle/temporary_bundle.h"
#include "wombat/platform/log/log_capture.h"
#include "wombat/platform/reachability/reachability_source.h"
#include "wombat/platform/runloop/main_queue.h"
#include "wombat/sdk/sdk_dialogs.h"
#include "wombat/sdk/sdk_test_support.h"
#include "wombat/sdk/version.h"
#include "wombat/sdk/wombat_notification_service.h"

namespace wombat {
namespace {

using namespace std::chrono_literals;
using local_service::LocalService;
using reachability::ManualReachabilitySource;
using reachability::NetworkState;

/// A facade over its own runtime and repositories, pointed at a fresh stand-in through the
/// library bundle, on the manual clock; reachability is whatever the test says.
class WombatFacadeTest : public ::testing::Test {
 protected:
  // Members are destroyed in reverse order, so the defaults folder, the main queue and the service
  // outlive the runtime and the facade declared after them.
  sdk_test::ScopedDefaultsFolder folder;
  runloop::ScopedMainQueue scope;
  LocalService service;
  bundle::TemporaryBundle libraryBundle;
  // Starts online, so a test that leaves the network alone has a setup that can connect straight
  // away.
  std::shared_ptr<ManualReachabilitySource> network =
      std::make_shared<ManualReachabilitySource>(NetworkState::reachableViaWiredOrWiFi);
  std::unique_ptr<ReachabilityService> reachability;
  std::shared_ptr<sdk_test::RecordingCenter> center = std::make_shared<sdk_test::RecordingCenter>();
  std::shared_ptr<HeadlessChatButtonFactory> buttons = std::make_shared<HeadlessChatButtonFactory>();
  std::unique_ptr<sdk_test::RuntimeGraph> graph;
  std::unique_ptr<Wombat> sdk;

  void SetUp() override {
    service.start();
    // The address exists only once the service has started, and the bundle must hold it before a
    // facade is set up.
    libraryBundle.writeInfoPlist("<key>apiUrl</key><string>" + service.baseUrl() + "</string>");
    bundle::setLibraryBundleDirectory(libraryBundle.directory());
    reachability = std::make_unique<ReachabilityService>(network);
    graph = std::make_unique<sdk_test::RuntimeGraph>();
    makeSdk();
  }

  /// A fresh facade over the test's runtime, in place of the one before.
  void makeSdk() {
    // The old facade goes before the new one is built, so two of them are not attached to the same
    // runtime at once.
    sdk.reset();
    Wombat::Environment environment;
    // The runtime and the reachability service are handed over as raw pointers; both must exist
    // before this call and outlive the facade.
    environment.app = graph->app.get();
    environment.reachability = reachability.get();
    environment.notificationCenter = center;
    environment.buttons = buttons;
    sdk = Wombat::make(std::move(environment));
    // Runs what the construction queued, so a test starts from a settled facade.
    scope.queue().runPending();
  }
  // Takes things down against the order of their making: the facade first, because it borrows the
  // runtime and the reachability service. The bundle override is process-wide and would otherwise
  // point the next test at this test's folder.
  void TearDown() override {
    sdk.reset();
    graph.reset();
    reachability.reset();
    bundle::setLibraryBundleDirectory(std::nullopt);
  }

  SdkApp& app() const { return *graph->app; }
  // Null while no setup has succeeded, which the failure test relies on; dereference it only after
  // a successful one.
  std::shared_ptr<NetworkSettings> settings() const { return app().networkSetting().value(); }
  // Pumps the main queue until `done` holds and returns false if that takes more than 10 s, hence
  // the ASSERT_TRUE around its uses.
  bool run(const std::function<bool()>& done) { return scope.queue().runUntil(done, 10s); }
  // Moves the manual clock only; a request sent by a timer that fires still has to be awaited with
  // run().
  void advance(runloop::Duration by) { scope.manualClock()->advance(by); }

  // A failing ASSERT here returns from this helper only, so the calling test carries on with its
  // next line.
  void setUpSession() {
    sdk_test::HandlerOutcome setup;
    sdk->setup(service.config().apiKey, setup.success(), setup.failure());
    ASSERT_TRUE(run([&] { return setup.done; }));
    ASSERT_EQ(setup.error, "");
  }

  // Counts by the token in the query, which keeps the requests of successive sessions apart.
  std::size_t presenceCount(const std::string& token) const {
    const auto sent = service.requests("POST", "users/*/setpresence");
    return static_cast<std::size_t>(
        std::count_if(sent.begin(), sent.end(), [&](const auto& r) { return r.queryValue("auth_token") == token; }));
  }

  /// Sends one event and waits until the stand-in has it, so that what the facade sent before
  /// has reached the stand-in too.
  void barrier() {
    // Counted before sending, so events of an earlier barrier cannot end the wait. It needs a
    // session, because events tracked before the first setup are dropped.
    const auto before = service.requests("POST", "users/*/events").size();
    sdk->trackEvent("barrier", "");
    ASSERT_TRUE(run([&] { return service.requests("POST", "users/*/events").size() > before; }));
  }
};

TEST_F(WombatFacadeTest, PresenceAtOnceThenEveryThirtySecondsFromOneTimerAndNoneAfterLogout) {
  setUpSession();
  const std::string first = settings()->token;
  // The first request must come without the clock moving; the 29 s and 1 s that follow then reach
  // the 30 s mark.
  ASSERT_TRUE(run([&] { return presenceCount(first) == 1; }));
  advance(29s);
  advance(1s);
  ASSERT_TRUE(run([&] { return presenceCount(first) >= 2; }));
  // A second setup keeps the stored user and replaces the timer: one request per 30 s still.
  setUpSession();
  EXPECT_EQ(settings()->token, first);
  // The second setup reports presence at once as well, which makes three: two from the first timer
  // and this one.
  ASSERT_TRUE(run([&] { return presenceCount(first) >= 3; }));
  advance(30s);
  ASSERT_TRUE(run([&] { return presenceCount(first) >= 4; }));
  // The wait above ends at four, but a leftover first timer would have sent a fifth at the same 30
  // s. The barrier gives such a request time to arrive before the exact count.
  barrier();
  EXPECT_EQ(presenceCount(first), 4u);

  sdk->logout();
  EXPECT_FALSE(sdk->presenceRunning());
  // After the logout a new session begins under a token of its own; the wait ends once it is
  // there, and the check below proves that it is not the old one.
  ASSERT_TRUE(run([&] { return !settings()->token.empty(); }));
  const std::string second = settings()->token;
  ASSERT_NE(second, first);
  // One request at once plus those at 30 s and 60 s make three for the new session.
  advance(60s);
  ASSERT_TRUE(run([&] { return presenceCount(second) >= 3; }));
  barrier();
  EXPECT_EQ(presenceCount(second), 3u);
  EXPECT_EQ(presenceCount(first), 4u) << "no presence under the logged-out token";
  EXPECT_EQ(presenceCount(""), 0u);
}

TEST_F(WombatFacadeTest, OfflineSetupSendsNothingUntilReachabilityReportsOnline) {
  network->set(NetworkState::notReachable);
  scope.queue().runPending();
  bool done = false;
  // Both handlers set the same flag, so the check below proves that neither was called while
  // offline.
  sdk->setup(
      service.config().apiKey, [&] { done = true; }, [&](const std::string&) { done = true; });
  // A minute without a request shows that setup waits for the network and does not try on a timer.
  advance(60s);
  scope.queue().runPending();
  EXPECT_EQ(service.requestCount(), 0u);
  EXPECT_FALSE(done);

  network->set(NetworkState::reachableViaWiredOrWiFi);
  ASSERT_TRUE(run([&] { return done; }));
  // Going offline and online again must not connect a second time; the barrier lets a stray
  // connect arrive before the count.
  network->set(NetworkState::notReachable);
  network->set(NetworkState::reachableViaCellular);
  scope.queue().runPending();
  barrier();
  EXPECT_EQ(service.requests("POST", "connect").size(), 1u);
}

// Without an API address setup fails at once and once, offline too, naming what is missing and
// where it was looked for; nothing reaches the service. A bundle with the address sets up (above).
TEST_F(WombatFacadeTest, SetupWithoutAnApiAddressFailsAtOnceNamingTheFolderAndTheKey) {
  // Offline, a setup with a usable address would wait, so an immediate error shows that the
  // address is checked before the network.
  network->set(NetworkState::notReachable);
  scope.queue().runPending();
  bundle::TemporaryBundle withoutApiUrl;
  // Has another key and an empty apiUrl, so this case fails on the empty value and not on an
  // unreadable file.
  withoutApiUrl.writeInfoPlist("<key>wssUrl</key><string>ws://127.0.0.1:1/rts</string><key>apiUrl</key><string/>");
  bundle::TemporaryBundle withoutInfoPlist;
  const std::string absent = (libraryBundle.directory() / "absent").string();
  // `configured` is the folder the host sets, `environment` the variable's value or null, and
  // `named` the fragments the error must contain.
  struct Case {
    const char* name;
    std::optional<std::filesystem::path> configured;
    const char* environment;
    std::vector<std::string> named;
  };
  // The first two cases use the same absent folder and differ only in who named it, so the message
  // must point at the right setting.
  const Case cases[] = {
      {"no bundle where the host said", absent, nullptr, {"\"" + absent + "\"", "WombatSdkPaths::libraryBundle"}},
      {"no bundle where the environment said",
       std::nullopt,
       absent.c_str(),
       {"\"" + absent + "\"", "WOMBAT_BUNDLE_DIR"}},
      {"an empty apiUrl",
       withoutApiUrl.directory(),
       nullptr,
       {"\"" + (withoutApiUrl.directory() / "Info.plist").string() + "\"", "has no \"apiUrl\""}},
      {"no Info.plist",
       withoutInfoPlist.directory(),
       nullptr,
       {"\"" + (withoutInfoPlist.directory() / "Info.plist").string() + "\"", "\"apiUrl\""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // With no configured folder the environment variable decides; it is removed right after setup
    // so that it cannot leak into the next case.
    bundle::setLibraryBundleDirectory(c.configured);
    if (c.environment) ::setenv("WOMBAT_BUNDLE_DIR", c.environment, 1);
    int successes = 0;
    std::vector<std::string> errors;
    sdk->setup(
        service.config().apiKey, [&] { ++successes; }, [&](const std::string& why) { errors.push_back(why); });
    ::unsetenv("WOMBAT_BUNDLE_DIR");
    scope.queue().runPending();
    ASSERT_EQ(errors.size(), 1u);
    for (const std::string& part : c.named) EXPECT_NE(errors[0].find(part), std::string::npos) << errors[0];
    // Coming online and a further minute must not bring a second error or a late success. The
    // network is then switched off again for the next case.
    network->set(NetworkState::reachableViaWiredOrWiFi);
    advance(60s);
    scope.queue().runFor(50ms);
    network->set(NetworkState::notReachable);
    scope.queue().runPending();
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_EQ(successes, 0);
  }
  // Checked after the loop, so it covers all four cases together.
  EXPECT_EQ(service.requestCount(), 0u);
}

TEST_F(WombatFacadeTest, SetupFailuresReachTheErrorHandlerOnlyWithTheServersStatusAndText) {
  using local_service::Fault;
  // An empty `apiKey` means the service's valid key. An empty `expectedStart` means that no server
  // text exists to compare, so the error only has to be non-empty.
  struct Case {
    const char* why;
    std::string apiKey;
    Fault fault;
    std::string expectedStart;  // what the host reads first: the status and the server's words
  };
  // A delay of zero leaves the service's own answer in place, so the 401 comes from its key check.
  // In the HTML case line breaks and indentation shrink to single spaces: "<html>\n  <h1>" is
  // expected as "<html> <h1>".
  const std::vector<Case> cases = {
      {"wrong key", "wrong-key", Fault::delayed(std::chrono::milliseconds(0)),
       "Error (status: 401) invalid_api_key: Unknown API key"},
      {"server error with an error envelope", "", Fault::errorEnvelope(500, "server_error", "Try later"),
       "Error (status: 500) server_error: Try later"},
      {"server error with an HTML page", "", Fault::notJson(500, "<html>\n  <h1>Internal Server Error</h1>\n</html>"),
       "Error (status: 500) <html> <h1>Internal Server Error</h1> </html> ("},
      {"connection dropped", "", Fault::dropped(), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // Drops the previous case's fault, so that only this case's fault applies to the connect
    // request.
    service.clearFaults();
    service.setFault("POST", "connect", c.fault);
    log::ScopedLogCapture capture;
    int successes = 0;
    std::vector<std::string> errors;
    sdk->setup(
        c.apiKey.empty() ? service.config().apiKey : c.apiKey, [&] { ++successes; },
        [&](const std::string& e) { errors.push_back(e); });
    // Waits for either handler, so a wrong success fails at the next line and not by running into
    // the time limit.
    ASSERT_TRUE(run([&] { return !errors.empty() || successes > 0; }));
    EXPECT_EQ(successes, 0);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_FALSE(errors.front().empty());
    EXPECT_EQ(errors.front().substr(0, c.expectedStart.size()), c.expectedStart);
    // The host's developer reads it in the log too, as a missing "apiUrl".
    const auto entries = capture.entries();
    // The log must carry the same text the handler got, once; the capture is made anew in each
    // case and so sees this setup alone.
    EXPECT_EQ(
        std::count_if(entries.begin(), entries.end(),
                      [&](const log::LogEntry& entry) { return entry.text == "Setup failed: " + errors.front(); }),
        1);
    // A failed setup leaves neither a messenger nor network settings behind.
    EXPECT_FALSE(graph->repositories.messenger->messenger().value());
    EXPECT_FALSE(settings());
  }
}

TEST_F(WombatFacadeTest, AMissingWidgetUrlIsLoggedAtTheFirstSetupWithWhatItIsFor) {
  const std::string apiUrl = "<key>apiUrl</key><string>" + service.baseUrl() + "</string>";
  const std::string file = "\"" + (libraryBundle.directory() / "Info.plist").string() + "\"";
  struct Case {
    const char* name;
    std::string widgetEntry;
    long logged;
  };
  const Case cases[] = {
      {"no widgetUrl", "", 1},
      {"an empty widgetUrl", "<key>widgetUrl</key><string/>", 1},
      {"a widgetUrl", "<key>widgetUrl</key><string>http://127.0.0.1:1/widgets/</string>", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The API address is written in every case, because without it setup would fail before the
    // widget address mattered.
    libraryBundle.writeInfoPlist(apiUrl + c.widgetEntry);
    // The message is expected once per facade, so each case needs a new one to see a first setup.
    makeSdk();
    log::ScopedLogCapture capture;
    setUpSession();
    setUpSession();  // a second setup says nothing more
    const auto entries = capture.entries();
    // All three fragments must stand in the same entry: the key, the file it was looked for in and
    // what it is used for.
    EXPECT_EQ(std::count_if(entries.begin(), entries.end(),
                            [&](const log::LogEntry& entry) {
                              return entry.text.find("\"widgetUrl\"") != std::string::npos &&
                                     entry.text.find(file) != std::string::npos &&
                                     entry.text.find("the chat's pages") != std::string::npos;
                            }),
              c.logged);
  }
}

// A bundle folder with only an Info.plist fails nothing, and its chat shows keys and buttons
// without icons: the first setup says which folder lacks what, and what the chat will look like.
TEST_F(WombatFacadeTest, ALibraryBundleWithoutTextsOrImagesIsLoggedAtTheFirstSetupNamingTheFolder) {
  const std::string folder = "\"" + libraryBundle.directory().string() + "\"";
  struct Case {
    const char* name;
    bool texts;
    bool images;
    std::vector<std::string> told;     // what the one line says; none: no line
    std::vector<std::string> notTold;  // what it must not say
  };
  // The fragments double as the opposite case's forbidden ones: with texts but no images, the line
  // must contain `noImages` and nothing of `noTexts`.
  const std::vector<std::string> noTexts = {"no texts", "\"wb_sdk.messages.write_message\" in the composer"};
  const std::vector<std::string> noImages = {"no images", "without icons"};
  std::vector<std::string> both = noTexts;
  both.insert(both.end(), noImages.begin(), noImages.end());
  const Case cases[] = {
      {"only an Info.plist", false, false, both, {}},
      {"texts without images", true, false, noImages, noTexts},
      {"images without texts", false, true, noTexts, noImages},
      {"texts and images", true, true, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes what the previous case wrote, so the images-only case does not inherit the texts of
    // the one before it. Removing a path that does not exist is no error.
    std::filesystem::remove_all(libraryBundle.directory() / "en.lproj");
    std::filesystem::remove(libraryBundle.directory() / "paperplane.png");
    if (c.texts)
      libraryBundle.write("en.lproj/Localizable.strings", "\"wb_sdk.messages.write_message\" = \"Message\";\n");
    // The content is no real picture; for this check the file's presence is enough.
    if (c.images) libraryBundle.write("paperplane.png", "an icon");
    makeSdk();
    log::ScopedLogCapture capture;
    setUpSession();
    setUpSession();  // a second setup says nothing more
    std::vector<std::string> lines;
    for (const auto& entry : capture.entries()) {
      if (entry.text.find("The library's bundle " + folder) != std::string::npos) lines.push_back(entry.text);
    }
    // Stops the case on a wrong count before `lines[0]` is read. In the last case no line is
    // expected, and both fragment lists are empty, so the loops below do not touch it.
    ASSERT_EQ(lines.size(), c.told.empty() ? 0u : 1u);
    for (const auto& part : c.told) EXPECT_NE(lines[0].find(part), std::string::npos) << part << " in " << lines[0];
    for (const auto& part : c.notTold) EXPECT_EQ(lines[0].find(part), std::string::npos) << part << " in " << lines[0];
  }
}

TEST_F(WombatFacadeTest, AWrongUserKeyReachesTheHostWithTheServersStatusAndText) {
  setUpSession();
  sdk_test::HandlerOutcome auth;
  // The setup succeeded, so this error is the service's answer to the key and not the facade's own
  // message about a failed setup.
  sdk->auth("host-user-1", "not-the-user-auth-key", auth.success(), auth.failure());
  ASSERT_TRUE(run([&] { return auth.done; }));
  EXPECT_EQ(auth.error, "Error (status: 403) invalid_hash: Hash does not match the user id");
}

// An auth that has no session to wait for, because the setup failed, hears so once: before the
// failure (waiting for it) or after it; a later successful setup does not answer it again.
TEST_F(WombatFacadeTest, AuthAfterAFailedSetupCallsItsErrorHandlerOnce) {
  struct Answers {
    int successes = 0;
    std::vector<std::string> errors;
  };
  const struct {
    const char* why;
    bool authFirst;
  } cases[] = {
      {"auth while the setup waits for the network", true},
      {"auth after the setup failed", false},
  };
  // Sized before the loop because the handlers keep references to its elements; growing it later
  // would leave them dangling. It also outlives the loop, so that late calls are still counted at
  // the end.
  std::vector<Answers> answers(std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.why);
    Answers& answer = answers[i];
    const auto callAuth = [&] {
      sdk->auth(
          "host-user-1", "key", [&answer] { ++answer.successes; },
          [&answer](const std::string& e) { answer.errors.push_back(e); });
    };
    int setupErrors = 0;
    // Offline keeps the setup pending, which gives the first case a moment to call auth before the
    // failure.
    network->set(NetworkState::notReachable);
    scope.queue().runPending();
    sdk->setup(
        "wrong-key", [] {}, [&](const std::string&) { ++setupErrors; });
    if (c.authFirst) {
      callAuth();
      scope.queue().runPending();
      EXPECT_TRUE(answer.errors.empty());  // the setup may still succeed
    }
    network->set(NetworkState::reachableViaWiredOrWiFi);
    ASSERT_TRUE(run([&] { return setupErrors == 1; }));
    if (!c.authFirst) callAuth();
    ASSERT_TRUE(run([&] { return !answer.errors.empty(); }));
    // Comparing the whole vector checks the text and that there was just one call.
    EXPECT_EQ(answer.errors, std::vector<std::string>{Wombat::kSetupNotSucceeded});
    EXPECT_EQ(answer.successes, 0);
  }
  // A successful setup could wake an auth still held back; after the barrier the counts must be
  // what they were.
  setUpSession();
  barrier();
  for (const auto& answer : answers) {
    EXPECT_EQ(answer.errors.size(), 1u);
    EXPECT_EQ(answer.successes, 0);
  }
}

TEST_F(WombatFacadeTest, ChatOpensOnTheNewestPopupChatAndCloses) {
  setUpSession();
  // Four dialogs for one choice: "12" has the latest update, 9, but the wrong type; "13" beats
  // "11" with 7 against 5; "14" ties with "13" at 7 and loses because it stands later in the list.
  Dialog older;
  older.id = "11";
  older.type = "popup_chat";
  older.lastUpdate = 5;
  Dialog other = older;
  other.id = "12";
  other.type = "chat";
  other.lastUpdate = 9;
  Dialog newest = older;
  newest.id = "13";
  newest.lastUpdate = 7;
  Dialog tie = newest;
  tie.id = "14";
  graph->repositories.dialogs->appendNew({older, other, newest, tie});
  // Puts a message into list "0", so that its being emptied on opening can be seen.
  graph->repositories.messages->repository("0")->add(std::make_shared<Message>());

  sdk->openChat();
  ASSERT_TRUE(run([&] { return app().windowChat() != nullptr; }));
  EXPECT_TRUE(app().isOpen().value());
  EXPECT_EQ(graph->repositories.currentState->dialogId().value(), std::optional<std::string>("13"));
  // The choice is also written to the user defaults, not just held in the current state.
  EXPECT_EQ(storage::UserDefaults::standard()->string("dialogId"), "13");
  EXPECT_TRUE(graph->repositories.messages->repository("0")->messages().value().empty())
      << "opening without an open dialog empties the list of \"0\"";
  sdk->closeChat();
  ASSERT_TRUE(run([&] { return app().windowChat() == nullptr; }));
  EXPECT_FALSE(app().isOpen().value());
  EXPECT_EQ(app().coordinator(), nullptr);
  // Closing clears the open dialog, so a later openChat() chooses anew.
  EXPECT_FALSE(graph->repositories.currentState->dialogId().value());
}

TEST_F(WombatFacadeTest, PushTokenRegistersOnceSetUpAndIsRemovedUnderTheSameDeviceId) {
  auto push = WombatNotificationService::make({app(), *sdk, device::SystemDeviceInfo::shared(), center});
  push->setToken("tok");
  scope.queue().runPending();
  EXPECT_TRUE(service.requests("POST", "users/*/pushes_subscribe").empty()) << "not before setup";
  setUpSession();
  // The token equals the stored one, so this call changes nothing; the registration awaited next
  // comes from the setup. The single subscribe request counted at the end confirms it.
  push->setToken("tok");
  ASSERT_TRUE(run([&] { return !service.requests("POST", "users/*/pushes_subscribe").empty(); }));
  const auto sent = service.requests("POST", "users/*/pushes_subscribe").front();
  EXPECT_EQ(sent.formValue("token"), "tok");
  // A missing field becomes an empty string and fails the next check.
  const auto device = sent.formValue("device_guid").value_or("");
  EXPECT_FALSE(device.empty());
  // The parameter is an unsigned char because std::isupper is undefined for negative values. The
  // identifier must be sent without capital letters.
  EXPECT_TRUE(std::none_of(device.begin(), device.end(), [](unsigned char c) { return std::isupper(c); }));
  push->deleteToken();
  ASSERT_TRUE(run([&] { return !service.requests("POST", "users/*/pushes_unsubscribe").empty(); }));
  EXPECT_EQ(service.requests("POST", "users/*/pushes_unsubscribe").front().formValue("device_guid"), device);
  EXPECT_EQ(service.requests("POST", "users/*/pushes_subscribe").size(), 1u);
}

// Dialog loading and the push token's registration and removal go through the client the runtime
// was given, never the process's: each comes over that client's kept connection.
TEST_F(WombatFacadeTest, DialogLoadingAndPushRegistrationGoThroughTheRuntimesClient) {
  // Lives in the test body, so everything that uses it has to be gone before the body ends;
  // TearDown would come too late for that.
  http::HttpClient runtimeClient;
  // The facade points into the old runtime, so it goes before the runtime is replaced.
  sdk.reset();
  graph = std::make_unique<sdk_test::RuntimeGraph>(nullptr, nullptr, &runtimeClient);
  makeSdk();
  setUpSession();
  // The client's port identifies its connection: a request seen from this port came over it, while
  // another client's would show a different one.
  const std::uint16_t port = sdk_test::keptConnectionPort(runtimeClient, service, scope.queue());
  ASSERT_NE(port, 0);

  // The loading carries false once its last page is in, so the connection is free again.
  bool loaded = false;
  rx::DisposeBag bag;
  // Stays true once a false has arrived, whatever follows; the bag keeps the subscription until
  // the test ends.
  bag.insert(loadAllDialogs(app()).subscribe([&](const bool& more) { loaded = loaded || !more; }));
  ASSERT_TRUE(run([&] { return loaded; }));
  auto push = WombatNotificationService::make({app(), *sdk, device::SystemDeviceInfo::shared(), center});
  push->setToken("tok");
  ASSERT_TRUE(run([&] { return !service.requests("POST", "users/*/pushes_subscribe").empty(); }));
  // The stand-in has the request; its answer frees the connection a moment later, and a removal
  // sent before that would open a second connection of the same client.
  scope.queue().runFor(std::chrono::milliseconds(300));
  push->deleteToken();
  ASSERT_TRUE(run([&] { return !service.requests("POST", "users/*/pushes_unsubscribe").empty(); }));

  for (const char* route : {"users/*/conversations", "users/*/pushes_subscribe", "users/*/pushes_unsubscribe"}) {
    const auto sent = service.requests("*", route);
    ASSERT_FALSE(sent.empty()) << route;
    // Looks at the latest request of each route; equal ports show that all three used the
    // runtime's client.
    EXPECT_EQ(sent.back().clientPort, port) << route;
  }
  // Ends the users of `runtimeClient` from the outside in: the push service, the facade, then the
  // runtime.
  push.reset();
  sdk.reset();
  graph.reset();
}

TEST_F(WombatFacadeTest, TapOnANotificationOpensItsConversation) {
  setUpSession();
  // A dialog the list does not hold yet: its operator is fetched from the service.
  const std::string dialogId = service.world().addDialog(settings()->userId, "Hello", true);
  auto push = WombatNotificationService::make({app(), *sdk, device::SystemDeviceInfo::shared(), center});
  push->clickNotification({{"conversation_id", dialogId}});
  ASSERT_TRUE(run([&] { return app().windowChat() != nullptr; }));
  EXPECT_EQ(graph->repositories.currentState->dialogId().value(), std::optional<std::string>(dialogId));
  ASSERT_NE(graph->repositories.currentState->admin().value(), nullptr);
  // One fetch is enough for both the operator and the list entry checked below.
  EXPECT_EQ(service.requests("GET", "conversations/*").size(), 1u);
  ASSERT_EQ(graph->repositories.dialogs->dialogs().value().size(), 1u) << "the fetched dialog joins the list";
  sdk->closeChat();
  ASSERT_TRUE(run([&] { return app().windowChat() == nullptr; }));

  // A conversation id that is not text opens the chat as openChat() does: here on no dialog.
  push->clickNotification({{"conversation_id", 42}});
  ASSERT_TRUE(run([&] { return app().windowChat() != nullptr; }));
  // The list holds one dialog by now, yet none is opened; the current state still gets an
  // operator, of type "admin".
  EXPECT_FALSE(graph->repositories.currentState->dialogId().value());
  EXPECT_EQ(graph->repositories.currentState->admin().value()->type, "admin");
}

TEST_F(WombatFacadeTest, ButtonAppearsOnceTheDialogsAreLoaded) {
  auto first = std::make_shared<HostView>();
  sdk->showButton(first);
  scope.queue().runPending();
  EXPECT_TRUE(buttons->made.empty()) << "waits for the library to be set up";
  setUpSession();
  ASSERT_TRUE(run([&] { return buttons->made.size() == 1; }));
  EXPECT_EQ(buttons->made[0]->superview, first.get());
  EXPECT_EQ(service.requests("GET", "users/*/conversations").size(), 1u);

  // Each call reloads the list from the start; the earlier button stays where it is.
  service.world().addDialog(settings()->userId, "Hi", true);
  auto second = std::make_shared<HostView>();
  sdk->showButton(second);
  ASSERT_TRUE(run([&] { return buttons->made.size() == 2; }));
  EXPECT_EQ(graph->repositories.dialogs->dialogs().value().size(), 1u) << "loaded before the button shows";
  // Hiding acts on the latest button alone, and so does setting the icon below: the first keeps
  // its view and has no image.
  sdk->hideButton();
  EXPECT_EQ(buttons->made[0]->superview, first.get());
  EXPECT_EQ(buttons->made[1]->superview, nullptr);
  const auto icon = ui::Image::ofSize({30, 30});
  sdk->setButton(icon);
  EXPECT_EQ(buttons->made[1]->buttonImage, icon);
  EXPECT_EQ(buttons->made[0]->buttonImage, std::nullopt);
}

TEST_F(WombatFacadeTest, UnreadCountAndUserDataBeforeSetup) {
  // Events and properties before the first setup are dropped, also later.
  sdk->trackEvent("too-early", "");
  sdk->setUserProperty(
      {WombatUserProperty(WombatUserProperty::Property::email, "a@b.c", WombatUserProperty::Operations::setOnce)});
  std::vector<int> first;
  std::vector<int> second;
  // Two observers, because a second one must not replace the first.
  sdk->getUreadConversations([&](int count) { first.push_back(count); });
  sdk->getUreadConversations([&](int count) { second.push_back(count); });
  std::vector<Dialog> dialogs(3);
  for (int i = 0; i < 3; ++i) {
    dialogs[i].id = std::to_string(i);
    // Unread counts 0, 2 and 5: two conversations have unread messages, seven messages in all.
    dialogs[i].userUnreadCount = std::vector<int>{0, 2, 5}[i];
  }
  graph->repositories.dialogs->appendNew(dialogs);
  graph->repositories.dialogs->markRead("2");
  // The values count conversations, not messages: 0 for the empty list, 2 after the append, 1 once
  // "2" is read. They are compared without pumping the queue, so they must arrive during the
  // calls.
  EXPECT_EQ(first, (std::vector<int>{0, 2, 1}));
  EXPECT_EQ(second, first);

  setUpSession();
  barrier();
  const auto events = service.requests("POST", "users/*/events");
  // The barrier's own event is the only one, so the early event was dropped and not kept for the
  // session.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events.front().formValue("event"), "barrier");
  EXPECT_TRUE(service.requests("POST", "users/*/props").empty());
}

// The bundle the build ships names the version the library sends with its connect request.
TEST(LibraryVersionTest, TheShippedBundleNamesTheLibrarysVersion) {
  // Clears any folder set earlier in the process, so that the lookup finds the shipped bundle.
  bundle::setLibraryBundleDirectory(std::nullopt);
  auto library = bundle::libraryBundle();
  ASSERT_TRUE(library.has_value());
  auto version = library->objectForInfoDictionaryKey("CFBundleShortVersionString");
  // Checks for the key and for a text value before the dereference below.
  ASSERT_TRUE(version && version->asString());
  EXPECT_EQ(*version->asString(), WOMBAT_VERSION);
}

}  // namespace
}  // namespace wombat
