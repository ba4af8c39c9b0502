/*
 * Drives the source and the dialog loading against a local HTTP service, checking the requests
 * sent as well as what the repository ends up holding. The fixture's tests seed three dialogs
 * served two a page, so a complete loading takes exactly two requests. Weak pointers to the
 * service show when a loading lets go of it, and the queue has to be run until that happens.
 */
#include "wombat/state/conversation_service_source.h"

#include <gtest/gtest.h>

#include "wombat/api/api_test_support.h"
#include "wombat/state/dialog_loading.h"
#include "wombat/state/state_test_support.h"

namespace wombat {
namespace {

using local_service::Fault;
using Ids = std::vector<std::string>;

/// The dialog loading against the stand-in over HTTP, through a source on a fresh session.
class ConversationServiceSourceTest : public testsupport::ApiTest {
 protected:
  ConversationServiceSourceTest() {
    // The user comes first because the settings carry its token and id.
    user = service.world().addUser();
    settings = std::make_shared<NetworkSettings>(NetworkSettings::ConnectionType::sdk, user.token, "7", user.id);
  }

  /// Three dialogs of the user, the newest last, served two a page (newest first).
  Ids seedThreeDialogsTwoAPage() {
    Ids ids;
    for (const char* body : {"oldest", "middle", "newest"}) ids.push_back(service.world().addDialog(user.id, body));
    service.world().setPageSizes(2, 50);
    // Reversing the order of creation gives the listing order: the first page holds `ids[2]` and
    // `ids[1]`, the second holds `ids[0]`.
    return {ids[2], ids[1], ids[0]};
  }

  Ids listed() const {
    Ids ids;
    for (const Dialog& dialog : repository->dialogs().value()) ids.push_back(dialog.id);
    return ids;
  }

  std::vector<local_service::RecordedRequest> pageRequests() {
    return service.requests("GET", "users/*/conversations");
  }

  local_service::WorldUser user;
  std::shared_ptr<NetworkSettings> settings;
  // Members are made in the order of declaration, so the store is in place before `currentState`
  // below takes the standard defaults.
  testsupport::TemporaryStore store;
  std::shared_ptr<CurrentStateRepository> currentState =
      std::make_shared<CurrentStateRepository>(storage::UserDefaults::standard());
  std::shared_ptr<DialogRepository> repository =
      std::make_shared<DialogRepository>(currentState, std::make_shared<PopupRepository>());
};

TEST_F(ConversationServiceSourceTest, LoadsBothPagesIntoTheRepositoryThenCarriesFalseAndLetsTheServiceGo) {
  const Ids expected = seedThreeDialogsTwoAPage();
  // A position left behind would become the first request's `after`. The empty value checked below
  // shows that `reset()` cleared it.
  repository->setPaginatePosition("stale");
  repository->reset();

  auto source = ConversationServiceSource::make(settings, http::HttpClient::shared());
  std::weak_ptr<ConversationService> weakService = source->service();
  // The first request leaves inside this call, before anyone observes `done`.
  auto done = loadAllDialogs(source, repository);
  source.reset();  // the loading holds the service, not the caller

  auto events = run(done.take(1));
  ASSERT_EQ(events.values, std::vector<bool>{false});
  EXPECT_EQ(listed(), expected);
  EXPECT_EQ(repository->paginatePosition(), "");

  const auto requests = pageRequests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].queryValue("after"), "");
  EXPECT_FALSE(requests[1].queryValue("after").value_or("").empty());
  EXPECT_EQ(requests[1].queryValue("auth_token"), user.token);
  EXPECT_TRUE(scope.queue().runUntil([&] { return weakService.expired(); }, std::chrono::seconds(10)));
}

TEST_F(ConversationServiceSourceTest, AFailingSecondPageStopsTheLoadingKeepingTheFirstPage) {
  const Ids expected = seedThreeDialogsTwoAPage();
  // An error result or a status other than 200 is refused in the loading's `receive`, while a
  // dropped connection comes through its error callback. Both ways must leave the same state
  // behind.
  const std::vector<std::pair<std::string, Fault>> failures = {
      {"error envelope", Fault::errorEnvelope(500, "server_error", "Try later")},
      {"HTTP error without envelope", Fault::withStatus(503)},
      {"envelope status other than 200", Fault::withStatus(200, R"({"meta":{"status":202},"data":[]})")},
      {"not JSON", Fault::notJson()},
      {"dropped connection", Fault::dropped()},
  };
  for (const auto& [name, fault] : failures) {
    SCOPED_TRACE(name);
    service.clearFaults();
    // The count of two requests below must cover this round alone.
    service.clearRequests();
    repository->reset();
    // The fault is armed once the first page is merged, before the second request leaves.
    auto arm = repository->dialogs().asObservable().subscribe([&, fault = fault](const ListedDialogs& list) {
      // Subscribing replays the current list, which is empty after the reset. Without this check
      // the fault would already be armed for the first request.
      if (!list.empty()) service.setFault("GET", "users/*/conversations", fault);
    });

    auto source = ConversationServiceSource::make(settings, http::HttpClient::shared());
    std::weak_ptr<ConversationService> weakService = source->service();
    std::vector<bool> values;
    bool terminated = false;
    auto subscription = loadAllDialogs(source, repository)
                            .subscribe([&](const bool& value) { values.push_back(value); },
                                       [&](std::exception_ptr) { terminated = true; }, [&] { terminated = true; });
    source.reset();
    // The loading lets go of its service when it stops.
    ASSERT_TRUE(scope.queue().runUntil([&] { return weakService.expired(); }, std::chrono::seconds(10)));
    arm.dispose();
    subscription.dispose();

    EXPECT_EQ(pageRequests().size(), 2u);
    // A failed loading is silent: it gives no `false`, no error and no completion.
    EXPECT_TRUE(values.empty());
    EXPECT_FALSE(terminated);
    EXPECT_EQ(listed(), (Ids{expected[0], expected[1]}));
    // The position moves on only after a page is merged, so it still names the second page, with
    // the same cursor that the failed request carried.
    EXPECT_EQ(repository->paginatePosition(), pageRequests().at(1).queryValue("after"));
  }
}

TEST_F(ConversationServiceSourceTest, ARequestStreamKeepsItsServiceAfterTheSourceIsGone) {
  const Ids expected = seedThreeDialogsTwoAPage();
  auto source = ConversationServiceSource::make(settings, http::HttpClient::shared());
  // These streams are made while the source exists but run after it is gone, so the service must
  // be kept by the streams themselves.
  auto page = source->getDialogs("");
  auto dialog = source->get(expected[2]);
  auto missing = source->get("999999");
  source.reset();

  auto pages = run(page);
  ASSERT_EQ(pages.values.size(), 1u);
  EXPECT_TRUE(pages.values[0].success);
  EXPECT_EQ(pages.values[0].status, 200);
  ASSERT_EQ(pages.values[0].dialogs.size(), 2u);
  EXPECT_EQ(pages.values[0].dialogs[0].id, expected[0]);
  // The third dialog is still to come, so the first page must carry a cursor.
  EXPECT_TRUE(pages.values[0].nextAfter);

  auto fetched = run(dialog);
  ASSERT_EQ(fetched.values.size(), 1u);
  ASSERT_TRUE(fetched.values[0]);
  EXPECT_EQ(fetched.values[0]->id, expected[2]);

  // The stream was made earlier, but its request leaves on subscribing, so a fault set here still
  // reaches it. The body has a `data` key, though null, and decodes into an error result; the next
  // test leaves the key out and the stream fails instead.
  service.setFault(
      "GET", "conversations/999999",
      Fault::withStatus(404, R"({"meta":{"status":404,"error":"not_found","error_message":"No dialog"},"data":null})"));
  auto unknown = run(missing);  // an error result is no dialog, and no failure
  EXPECT_TRUE(unknown.completed);
  ASSERT_EQ(unknown.values.size(), 1u);
  EXPECT_FALSE(unknown.values[0]);
}

TEST_F(ConversationServiceSourceTest, AFetchedDialogJoinsTheRepositoryAndATransportFailureReachesTheObserver) {
  const Ids expected = seedThreeDialogsTwoAPage();
  auto source = ConversationServiceSource::make(settings, http::HttpClient::shared());
  // The empty cached list forces a request although the id is known to the service.
  auto found = run(findOrFetchDialog(expected[1], ListedDialogs{}, source, repository));
  ASSERT_EQ(found.values.size(), 1u);
  EXPECT_EQ(found.values[0].id, expected[1]);
  EXPECT_EQ(listed(), Ids{expected[1]});

  // An envelope without "data" does not decode, so it fails the stream like a dropped connection.
  const std::vector<std::pair<std::string, Fault>> failures = {
      {"dropped connection", Fault::dropped()},
      {"error envelope without data", Fault::withStatus(404, R"({"meta":{"status":404,"error":"not_found"}})")},
  };
  for (const auto& [name, fault] : failures) {
    SCOPED_TRACE(name);
    service.clearFaults();
    service.setFault("GET", "conversations/*", fault);
    auto failed = run(findOrFetchDialog(expected[0], ListedDialogs{}, source, repository));
    EXPECT_TRUE(failed.values.empty());
    EXPECT_TRUE(failed.error);
    // A failed fetch merges nothing, so the dialog fetched before the loop stays the only one in
    // the list.
    EXPECT_EQ(listed(), Ids{expected[1]});
  }
}

TEST(ConversationServiceSourceMakeTest, NoSettingsNoSource) {
  EXPECT_EQ(ConversationServiceSource::make(nullptr, http::HttpClient::shared()), nullptr);
}

}  // namespace
}  // namespace wombat
