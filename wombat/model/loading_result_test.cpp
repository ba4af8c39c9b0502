/*
 * Checks the load-monitoring streams, the boolean stream switch and the bounds-checked element
 * access. Each stream is subscribed through a Recorder, which gathers values, errors and
 * completion so that the test can compare them after the events have been sent. The switch is
 * driven by hand through subjects, because its result depends on the order in which the inputs
 * emit.
 */
#include "wombat/model/loading_result.h"

#include <gtest/gtest.h>

#include <array>
#include <list>
#include <stdexcept>
#include <string>
#include <vector>

#include "wombat/platform/rx/combine.h"
#include "wombat/platform/rx/subjects.h"

namespace wombat {
namespace {

// Collects what a stream hands on, and how it ends.
template <class T>
struct Recorder {
  std::vector<T> values;
  int errors = 0;
  bool completed = false;
  // The callbacks capture this, so the recorder must stay in place and outlive the subscription it
  // returns.
  rx::Disposable subscribe(const rx::Observable<T>& stream) {
    return stream.subscribe([this](const T& v) { values.push_back(v); }, [this](std::exception_ptr) { ++errors; },
                            [this] { completed = true; });
  }
};

std::exception_ptr failure() { return std::make_exception_ptr(std::runtime_error("down")); }

TEST(LoadingResultTest, MonitorLoadingOfAFailingStreamCompletesWithTheErrorEvent) {
  Recorder<LoadingResult<int>> seen;
  // The source fails during the subscribe call, so the results can be read right after it and the
  // subscription is simply detached.
  seen.subscribe(monitorLoading(rx::Observable<int>::error(failure()))).detach();
  // Two elements: the loading mark, then the error wrapped as an event. The stream itself
  // completes, which is why the error counter stays at 0.
  ASSERT_EQ(seen.values.size(), 2u);
  EXPECT_TRUE(seen.values[0].loading);
  EXPECT_FALSE(seen.values[0].data);
  EXPECT_FALSE(seen.values[1].loading);
  ASSERT_TRUE(seen.values[1].data);
  EXPECT_TRUE(seen.values[1].data->isError());
  EXPECT_EQ(seen.errors, 0);
  EXPECT_TRUE(seen.completed);
}

TEST(LoadingResultTest, DataLoadingAndErrorsReadTheMonitoredStreamBack) {
  auto monitored = monitorLoading(rx::Observable<int>::from({1, 2, 3}));
  Recorder<int> values;
  Recorder<bool> flags;
  Recorder<std::exception_ptr> errs;
  values.subscribe(data(monitored)).detach();
  flags.subscribe(loading(monitored)).detach();
  errs.subscribe(errors(monitored)).detach();
  EXPECT_EQ(values.values, (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(values.completed);
  // Five flags for three values: true for the opening mark, false for 1, 2 and 3, and false for
  // the completion event, which is an element too.
  EXPECT_EQ(flags.values, (std::vector<bool>{true, false, false, false, false}));
  EXPECT_TRUE(errs.values.empty());

  Recorder<std::exception_ptr> failed;
  // The merged source emits 1 and then fails. The value is filtered out and the failure arrives as
  // an ordinary element, so one value and no stream error are recorded.
  failed
      .subscribe(errors(monitorLoading(rx::Observable<int>::just(1).mergeWith(rx::Observable<int>::error(failure())))))
      .detach();
  ASSERT_EQ(failed.values.size(), 1u);
  EXPECT_EQ(failed.errors, 0);
}

TEST(LoadingResultTest, IfThenElseChoosesPerBooleanOnceBothBranchesEmitted) {
  rx::PublishSubject<bool> condition;
  rx::PublishSubject<std::string> yes;
  rx::PublishSubject<std::string> no;
  Recorder<std::string> seen;
  auto subscription = seen.subscribe(ifThenElse(condition.asObservable(), yes.asObservable(), no.asObservable()));
  condition.onNext(true);
  yes.onNext("y1");
  EXPECT_TRUE(seen.values.empty());  // the else branch has not emitted yet
  no.onNext("n1");
  EXPECT_EQ(seen.values, (std::vector<std::string>{"y1"}));
  condition.onNext(false);
  yes.onNext("y2");  // the true combination emits; the false one still waits for its else branch
  no.onNext("n2");   // both emit: true keeps picking y2, false picks n2
  // The second "y2" comes from the true combination firing again on n2 with its latest yes value.
  // The false combination had missed n1, because it was subscribed after that, so it first emits
  // on n2.
  EXPECT_EQ(seen.values, (std::vector<std::string>{"y1", "y2", "y2", "n2"}));
  subscription.dispose();

  Recorder<int> never;
  // Even the false flag gives nothing, although its chosen branch has the value 1, because the
  // combination also waits for the branch that never emits.
  auto waiting = never.subscribe(ifThenElse(rx::Observable<bool>::from({false, true}), rx::Observable<int>::never(),
                                            rx::Observable<int>::just(1)));
  EXPECT_TRUE(never.values.empty());
  waiting.dispose();
}

TEST(LoadingResultTest, SafeElementNeverLeavesTheCollection) {
  const std::vector<int> numbers{10, 20, 30};
  EXPECT_EQ(safeElement(numbers, 0), 10);
  EXPECT_EQ(safeElement(numbers, 2), 30);
  // Index 3 equals the size and is the first one past the end.
  EXPECT_EQ(safeElement(numbers, 3), std::nullopt);
  EXPECT_EQ(safeElement(numbers, -1), std::nullopt);
  EXPECT_EQ(safeElement(std::vector<int>{}, 0), std::nullopt);
  // A list has no random access, so this covers stepping to the element by iterator.
  EXPECT_EQ(safeElement(std::list<std::string>{"a", "b"}, 1), "b");
  EXPECT_EQ(safeElement(std::array<int, 2>{1, 2}, 2), std::nullopt);
}

}  // namespace
}  // namespace wombat
