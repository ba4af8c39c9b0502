/*
 * Drives `markDialogAsRead` with ids pushed by hand and answers released by hand, so a test
 * decides what is still running when the next id comes. The fake records requests and repository
 * updates in separate lists, which the tests compare with the ids the stream emits.
 */
#include "wombat/realtime/mark_dialog_as_read.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

#include "wombat/platform/rx/subjects.h"

namespace wombat {
namespace {

/// Mark-read answers released by hand; `alive` counts the requests that are still held.
class ScriptedMarkRead : public MarkReadActions {
 public:
  rx::Observable<rx::Unit> markReadRequest(const std::string& dialogId) override {
    requested.push_back(dialogId);
    // `operator[]` makes the subject on first use and keeps it in the map, so a test that later
    // writes `answers["12"]` reaches the very one the stream listens to.
    return answers[dialogId].asObservable();
  }
  void markDialogRead(const std::string& dialogId) override { log.push_back("dialog " + dialogId); }
  void markAllMessagesRead(const std::string& dialogId) override { log.push_back("messages " + dialogId); }

  std::map<std::string, rx::PublishSubject<rx::Unit>> answers;
  std::vector<std::string> requested;
  // Shared by both updates so that their order shows: the dialog first, then its messages.
  std::vector<std::string> log;
};

TEST(MarkDialogAsReadTest, MarksOneRealIdAtATimeAndSurvivesTransportErrors) {
  auto actions = std::make_shared<ScriptedMarkRead>();
  rx::PublishSubject<std::optional<std::string>> ids;
  std::vector<std::string> handled;
  bool ended = false;
  auto subscription = markDialogAsRead(ids.asObservable(), actions)
                          .subscribe([&](const std::string& id) { handled.push_back(id); },
                                     [&](std::exception_ptr) { ended = true; }, [&] { ended = true; });
  ids.onNext(std::nullopt);
  ids.onNext(std::string("0"));
  ids.onNext(std::string("12"));
  ids.onNext(std::string("13"));  // dropped: 12 is still running
  EXPECT_EQ(actions->requested, (std::vector<std::string>{"12"}));
  EXPECT_TRUE(actions->log.empty());

  actions->answers["12"].onNext(rx::Unit{});
  actions->answers["12"].onNext(rx::Unit{});  // one answer per request counts
  EXPECT_EQ(handled, std::vector<std::string>{"12"});
  EXPECT_EQ(actions->log, (std::vector<std::string>{"dialog 12", "messages 12"}));

  // The first answer completed the request for 12, so 13, dropped earlier, is accepted now. Its
  // error becomes an empty stream: 13 shows up in `requested` but not in `handled`, and 14 still
  // gets through.
  ids.onNext(std::string("13"));
  actions->answers["13"].onError(std::make_exception_ptr(std::runtime_error("transport")));
  EXPECT_FALSE(ended);
  ids.onNext(std::string("14"));
  actions->answers["14"].onNext(rx::Unit{});
  EXPECT_EQ(actions->requested, (std::vector<std::string>{"12", "13", "14"}));
  EXPECT_EQ(handled, (std::vector<std::string>{"12", "14"}));
  subscription.dispose();
}

TEST(MarkDialogAsReadTest, DoesNothingUntilSubscribed) {
  auto actions = std::make_shared<ScriptedMarkRead>();
  // `just` has its id ready at once, so an empty `requested` shows that building the stream sends
  // nothing.
  auto stream = markDialogAsRead(rx::Observable<std::optional<std::string>>::just(std::string("12")), actions);
  EXPECT_TRUE(actions->requested.empty());
  auto subscription = stream.subscribe([](const std::string&) {});
  EXPECT_EQ(actions->requested, std::vector<std::string>{"12"});
  subscription.dispose();
}

}  // namespace
}  // namespace wombat
