/*
 * Opens dialogs on a runtime of its own and checks what each opening leaves behind: the message
 * lists, the delivered notifications, the stored id and the published operator. The fixture seeds
 * two listed dialogs, three message lists and three notifications, and `open` drives a series of
 * ids through `prepareDialogOpening`. State carries over between calls of `open` within a test, so
 * each expectation depends on the openings before it. A separate test builds a runtime by hand to
 * give it its own property list.
 */
#include "wombat/sdk/sdk_dialogs.h"

#include <gtest/gtest.h>

#include "wombat/model/info_plist.h"
#include "wombat/platform/runloop/main_queue.h"
#include "wombat/sdk/sdk_test_support.h"

namespace wombat {
namespace {

using sdk_test::RecordingCenter;
using sdk_test::RuntimeGraph;
using sdk_test::ScopedDefaultsFolder;

class DialogOpeningTest : public ::testing::Test {
 protected:
  // Members are built in this order and destroyed in reverse, so the defaults folder and the main
  // queue are there for the whole life of the graph.
  ScopedDefaultsFolder folder;
  runloop::ScopedMainQueue scope;
  RuntimeGraph graph;
  std::shared_ptr<RecordingCenter> center = std::make_shared<RecordingCenter>();

  void SetUp() override {
    Dialog a;
    a.id = "a";
    a.lastAdmin = std::make_shared<Admin>();
    a.lastAdmin->name = "Ann";
    // The copy shares the operator pointer of "a", so "b" needs a new `Admin` before it is named;
    // without one, both dialogs would show "Bob".
    Dialog b = a;
    b.id = "b";
    b.lastAdmin = std::make_shared<Admin>();
    b.lastAdmin->name = "Bob";
    graph.repositories.dialogs->appendNew({a, b});
    // One message in each list makes the counts readable: 1 means the list was left alone, 0 that
    // it was cleared.
    for (const char* id : {"0", "a", "b"})
      graph.repositories.messages->repository(id)->add(std::make_shared<Message>());
    // The three cover the cases the removal must tell apart: the library's with a dialog, the
    // library's without one, and the host application's own.
    center->deliver("for-a", {{"conversation_id", "a"}, {"is_wombat", true}, {"localPushType", "sdk"}});
    center->deliver("ours-no-dialog", {{"is_wombat", true}, {"localPushType", "sdk"}});
    center->deliver("hosts", {{"title", "the host's own"}});
  }

  std::size_t messageCount(const std::string& dialogId) const {
    return graph.repositories.messages->repository(dialogId)->messages().value().size();
  }
  // Gives the operator name seen at each event, so an id whose lookup finds nobody adds no entry.
  std::vector<std::string> open(std::vector<std::optional<std::string>> ids) {
    std::vector<std::string> admins;
    rx::DisposeBag bag;
    auto stream =
        rx::Observable<std::optional<std::string>>::create([ids](rx::Observer<std::optional<std::string>> observer) {
          // All ids are sent during the subscription itself, and the bag ends it on return, so
          // `open` sees just the operators found at once.
          for (const auto& id : ids) observer.onNext(id);
          return rx::Disposable();
        });
    bag.insert(prepareDialogOpening(stream, *graph.app, center).subscribe([&](const rx::Unit&) {
      // The event carries nothing, so the operator is read from the current state; this also
      // checks that it was published before the event.
      auto admin = graph.repositories.currentState->admin().value();
      admins.push_back(admin ? admin->name.value_or("no name") : "none");
    }));
    return admins;
  }
};

TEST_F(DialogOpeningTest, EachOpeningClearsTheDialogOpenBefore) {
  // Nothing open before: the list of "0" goes, and only the library's notifications without a dialog.
  EXPECT_EQ(open({std::string("a")}), std::vector<std::string>{"Ann"});
  EXPECT_EQ(messageCount("0"), 0u);
  EXPECT_EQ(messageCount("a"), 1u);
  // No id was stored, so "for-a" stays although "a" is the dialog being opened.
  EXPECT_EQ(center->removed, std::vector<std::string>{"ours-no-dialog"});
  EXPECT_EQ(graph.repositories.currentState->dialogId().value(), std::optional<std::string>("a"));
  // The open id is also written to the user defaults, not just kept in memory.
  EXPECT_EQ(storage::UserDefaults::standard()->string("dialogId"), "a");

  // A second dialog: the first one's list and notifications go.
  center->removed.clear();
  EXPECT_EQ(open({std::string("b")}), std::vector<std::string>{"Bob"});
  EXPECT_EQ(messageCount("a"), 0u);
  EXPECT_EQ(messageCount("b"), 1u);
  // The stored id was "a" when "b" arrived, which is why this one goes now.
  EXPECT_EQ(center->removed, std::vector<std::string>{"for-a"});

  // The same dialog again empties its own list; an unknown dialog without a session finds no
  // operator and sends no event, but is still the open dialog.
  EXPECT_EQ(open({std::string("b"), std::string("zz")}), std::vector<std::string>{"Bob"});
  // Reopening "b" finds "b" itself stored as the dialog open before, so its one message goes.
  EXPECT_EQ(messageCount("b"), 0u);
  EXPECT_EQ(graph.repositories.currentState->dialogId().value(), std::optional<std::string>("zz"));
}

TEST_F(DialogOpeningTest, NoDialogGetsTheOperatorOfTheMessengerSettings) {
  Messenger settings;
  settings.name = "Support";
  graph.repositories.messenger->update(settings);
  EXPECT_EQ(open({std::nullopt}), std::vector<std::string>{"Support"});
  EXPECT_FALSE(graph.repositories.currentState->dialogId().value());
  std::vector<std::string> passed;
  rx::DisposeBag bag;
  // The id passed through is not stored or cleared: with no dialog open before, the cleanup
  // concerns the list of "0" again.
  bag.insert(clearPreviousDialog(rx::Observable<std::string>::just("b"), *graph.app, center)
                 .subscribe([&](const std::string& id) { passed.push_back(id); }));
  EXPECT_EQ(passed, std::vector<std::string>{"b"});
  EXPECT_EQ(messageCount("0"), 0u);
}

// A property list that names the files address, standing for the one a runtime was given.
struct FilesNamingPlist : InfoPlist {
  std::optional<std::string> getValue(Keys key, AppType) const override {
    if (key == Keys::filesUrl) return "https://files.example.com";
    return std::nullopt;
  }
};

TEST(SdkDialogsAdminTest, TheOperatorOfNoDialogHasItsAvatarUnderTheFilesUrlOfItsRuntime) {
  ScopedDefaultsFolder folder;
  runloop::ScopedMainQueue scope;
  FilesNamingPlist plist;
  // The environment gets a copy that points to the same repositories, so the settings updated
  // below reach the runtime.
  auto repositories = SdkRepositories::make(storage::UserDefaults::standard());
  SdkApp::Environment environment;
  environment.repositories = repositories;
  // The runtime gets a plain pointer, so the property list is declared first and outlives it.
  environment.infoPlist = &plist;
  SdkApp app(std::move(environment));
  Messenger settings;
  settings.name = "Shop";
  settings.avatar = "face.png";
  repositories.messenger->update(settings);
  std::vector<std::string> avatars;
  auto subscription = adminObservable(std::nullopt, app).subscribe([&](const DialogAdmin& admin) {
    avatars.push_back(admin.first->avatar.value_or("?"));
  });
  // The address is the files address, then "/avatars/", then the file name from the settings.
  EXPECT_EQ(avatars, std::vector<std::string>{"https://files.example.com/avatars/face.png"});
  subscription.dispose();
}

}  // namespace
}  // namespace wombat
