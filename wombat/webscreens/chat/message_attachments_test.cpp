/*
 * Exercises the chat page presenter's attachment commands and state updates with real downloads
 * from a local HTTP service. Each test places messages on the page or in the stored state, issues
 * a command, and pumps the UI queue until the download state it waits for arrives. States are read
 * from DownloadService::shared(), so the fixture's presenter has to work on that same instance.
 * Because that instance is not the fixture's own, the fixture removes its files when a test ends.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tools/local_service/local_service.h"
#include "wombat/navigation/wb_step.h"
#include "wombat/state/messages_manager.h"
#include "wombat/webscreens/chat/chat_page_test_support.h"
#include "wombat/webscreens/downloads/download_service.h"

namespace wombat {
namespace {

using chattest::entity;
using ::testing::ElementsAre;

struct ChatPageAttachmentsTest : ::testing::Test, chattest::ChatPageFixture {
  ChatPageAttachmentsTest() {
    // Started first, since the URLs below are built from the running service's base address and
    // port.
    service.start();
    service.setRoute("GET", "files/*", [](const local_service::RecordedRequest&) {
      local_service::Response response;
      response.body = std::string(4096, 'x');
      response.contentType = "application/pdf";
      return response;
    });
    // Every test downloads fresh URLs (the port changes), so earlier files never count.
    url = service.baseUrl() + "files/report-" + std::to_string(service.port()) + ".pdf";
    other = service.baseUrl() + "files/other-" + std::to_string(service.port()) + ".pdf";
  }
  ~ChatPageAttachmentsTest() override {
    // Both URLs are removed after every test, also when the test downloaded only one of them or
    // neither.
    DownloadService::shared().removeFile(url);
    DownloadService::shared().removeFile(other);
  }

  // Keeps the order of `urls`, so urls[0] becomes the first attachment, the one the presenter
  // reads. The attachments differ in their URL alone; an empty `urls` gives a present but empty
  // list.
  std::shared_ptr<MessageEntity> withFiles(std::string id, std::vector<std::string> urls) {
    auto message = entity(std::move(id));
    message->attachments.emplace();
    for (const auto& fileUrl : urls) {
      AttachmentEntity attachment;
      attachment.id = "f";
      attachment.url = fileUrl;
      attachment.filename = "report.pdf";
      message->attachments->push_back(attachment);
    }
    return message;
  }
  // Gives up after ten seconds with a non-fatal failure that prints the page calls, so the checks
  // after it still run.
  void waitFor(const std::function<bool()>& done) {
    EXPECT_TRUE(ui.scope.queue().runUntil(done, std::chrono::seconds(10))) << ::testing::PrintToString(pageCalls());
  }
  // A URL without a known state reads as none, which lets the tests compare `kind` without
  // checking an optional.
  DownloadService::State state(const std::string& fileUrl) {
    return DownloadService::shared().currentFileState(fileUrl).value_or(DownloadService::State::none());
  }

  local_service::LocalService service;
  std::string url;
  std::string other;
};

TEST_F(ChatPageAttachmentsTest, ShownMessagesFollowTheirFirstFilesState) {
  presenter->update({withFiles("1", {url, other}), entity("2")});
  // Attachment states are delivered through observeOnMain, so they reach the page only when the
  // queue runs.
  ui.advance(0);
  auto calls = takePageCalls();
  // The current state (none) of the first file only, as two update lists.
  EXPECT_THAT(std::vector<std::string>(calls.begin() + 1, calls.end()),
              ElementsAre(R"(updateMessage 1 [{"status":""}])", R"(updateMessageAttachment 1 [{"status":""}])"));

  DownloadService::shared().startDownload(url);
  waitFor([&] { return state(url).kind == DownloadService::State::Kind::done; });
  ui.advance(0);
  calls = pageCalls();
  // Stops the test here if there are too few calls, as size() - 2 would wrap round below.
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[calls.size() - 2], R"(updateMessage 1 [{"status":""}])");
  EXPECT_EQ(calls.back(), R"(updateMessageAttachment 1 [{"status":"loaded"}])");
  // How many progress steps arrive depends on timing, so only their form is checked: a bare number
  // such as 37, or the empty string, before "loaded".
  for (const auto& call : calls) {
    if (call.rfind("updateMessageAttachment", 0) == 0 && call.back() == ']' &&
        call.find("loaded") == std::string::npos) {
      EXPECT_THAT(call, ::testing::MatchesRegex(R"(updateMessageAttachment 1 \[\{"status":([0-9]+|"")\}\])"));
    }
  }
  EXPECT_EQ(state(other).kind, DownloadService::State::Kind::none);
}

TEST_F(ChatPageAttachmentsTest, OpenOffersOnlyAFinishedFile) {
  presenter->update({withFiles("1", {url})});
  presenter->openAttachment("1");
  EXPECT_TRUE(steps.empty());

  DownloadService::shared().startDownload(url);
  waitFor([&] { return state(url).kind == DownloadService::State::Kind::done; });
  presenter->openAttachment("1");
  // Neither an unknown id nor a missing one finds a shown message, so the single step counted
  // below comes from message 1.
  presenter->openAttachment("unknown");
  presenter->openAttachment(std::nullopt);
  ASSERT_EQ(steps.size(), 1u);
  ASSERT_NE(steps[0].as<WBStep>(), nullptr);
  EXPECT_EQ(*steps[0].as<WBStep>()->fileUrl(), state(url).file.string());
}

TEST_F(ChatPageAttachmentsTest, CancelStopsTheFirstMatchOnly) {
  // The three-second delay keeps both downloads in progress while one is cancelled.
  service.setFault("GET", "files/*", local_service::Fault::delayed(std::chrono::milliseconds(3000)));
  auto first = withFiles("1", {url});
  auto second = withFiles("1", {other});
  // Set directly, so that two messages with the same id stand in a known order: the lookup by id
  // gives `first`, and only its URL is cancelled.
  presenter->displayedMessages = {first, second};
  DownloadService::shared().startDownload(url);
  DownloadService::shared().startDownload(other);
  presenter->cancelDownload("1");
  EXPECT_EQ(state(url).kind, DownloadService::State::Kind::none);
  EXPECT_EQ(state(other).kind, DownloadService::State::Kind::progress);
  presenter->cancelDownload("not shown");
  // Ends the download still running before the fixture removes its file.
  DownloadService::shared().cancel(other);
}

TEST_F(ChatPageAttachmentsTest, ADownloadStartsFromTheChatsOwnStoredMessageOnly) {
  // The same message id stored in the chat's state and in a state of another chat, each with a
  // file of its own: the command downloads the chat's file, never the other one.
  auto stored = [](const std::string& fileUrl) {
    auto message = std::make_shared<Message>();
    message->id = "41";
    message->conversation = "10";
    message->from = JsonValue::string("");
    // The shape startDownload reads: a non-empty array whose first element is an object with a
    // "url".
    message->attachments = JsonValue::array({JsonValue::object({{"url", JsonValue::string(fileUrl)}})});
    return message;
  };
  repositories.messages->repository("10")->add(stored(url));
  MessagesManager elsewhere;
  elsewhere.repository("10")->add(stored(other));
  // No message is put on the page, because this command looks in the stored messages and not in
  // the displayed ones.
  presenter->startDownload("41");
  waitFor([&] { return state(url).kind == DownloadService::State::Kind::done; });
  EXPECT_EQ(state(other).kind, DownloadService::State::Kind::none);
}

}  // namespace
}  // namespace wombat
