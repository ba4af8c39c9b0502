// The contract every operator keeps, checked for each operator by one table: the values it passes,
// how it ends on the source's error and on an empty source, and what happens when the subscriber
// disposes in the middle, disposes from inside its own observer, or feeds the source again while
// a value is being delivered. Everything runs on the main thread, synchronously.

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "wombat/platform/runloop/main_queue.h"
#include "wombat/platform/rx/rx.h"

using namespace wombat::rx;
using wombat::runloop::ScopedMainQueue;

namespace {

using Events = std::vector<std::string>;

std::string errorTextOf(std::exception_ptr e) {
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    return ex.what();
  }
}

/// The values every case feeds into the source, in this order (the repeat is for
/// distinctUntilChanged).
const std::vector<int> kFed{1, 2, 2, 3};

/// One operator under test. `apply` builds the stream from the source and a second stream
/// `other`, a BehaviorSubject holding 10 that completes right after the source. In the expected
/// events "|" marks the moment between the source's completion and the other stream's, so an
/// operator that completes before the streams it waits for did is caught.
struct OperatorCase {
  std::string name;
  std::function<Observable<int>(Observable<int> source, Observable<int> other)> apply;
  Events onValues;  // all of kFed, then the source's and the other stream's completion
  Events onError;   // 1, then the source's error "boom"
  Events onEmpty;   // the source completes without a value, then the other stream
};

std::ostream& operator<<(std::ostream& os, const OperatorCase& c) { return os << c.name; }

const std::vector<OperatorCase>& operatorCases() {
  using O = Observable<int>;
  static const std::vector<OperatorCase> cases{
      {"map",
       [](O s, O) { return s.map([](int v) { return v * 10; }); },
       {"10", "20", "20", "30", "completed", "|"},
       {"10", "error:boom"},
       {"completed", "|"}},
      {"mapTo",
       [](O s, O) { return s.mapTo(7); },
       {"7", "7", "7", "7", "completed", "|"},
       {"7", "error:boom"},
       {"completed", "|"}},
      {"filter",
       [](O s, O) { return s.filter([](int v) { return v % 2 == 1; }); },
       {"1", "3", "completed", "|"},
       {"1", "error:boom"},
       {"completed", "|"}},
      {"compactMap",
       [](O s, O) { return s.compactMap([](int v) { return v % 2 == 1 ? std::optional<int>(v) : std::nullopt; }); },
       {"1", "3", "completed", "|"},
       {"1", "error:boom"},
       {"completed", "|"}},
      {"distinctUntilChanged",
       [](O s, O) { return s.distinctUntilChanged(); },
       {"1", "2", "3", "completed", "|"},
       {"1", "error:boom"},
       {"completed", "|"}},
      {"take", [](O s, O) { return s.take(2); }, {"1", "2", "completed", "|"}, {"1", "error:boom"}, {"completed", "|"}},
      {"takeUntil",
       [](O s, O) { return s.takeUntil(O::never()); },
       {"1", "2", "2", "3", "completed", "|"},
       {"1", "error:boom"},
       {"completed", "|"}},
      {"skip", [](O s, O) { return s.skip(1); }, {"2", "2", "3", "completed", "|"}, {"error:boom"}, {"completed", "|"}},
      {"startWith",
       [](O s, O) { return s.startWith(0); },
       {"0", "1", "2", "2", "3", "completed", "|"},
       {"0", "1", "error:boom"},
       {"0", "completed", "|"}},
      {"doOn",
       [](O s, O) { return s.doOn([](int) {}, [](std::exception_ptr) {}, [] {}); },
       {"1", "2", "2", "3", "completed", "|"},
       {"1", "error:boom"},
       {"completed", "|"}},
      {"doOnSubscribe+doOnDispose",
       [](O s, O) { return s.doOnSubscribe([] {}).doOnDispose([] {}); },
       {"1", "2", "2", "3", "completed", "|"},
       {"1", "error:boom"},
       {"completed", "|"}},
      {"catchError",
       [](O s, O) { return s.catchError([](std::exception_ptr) { return O::just(-1); }); },
       {"1", "2", "2", "3", "completed", "|"},
       {"1", "-1", "completed"},
       {"completed", "|"}},
      {"catchErrorJustReturn",
       [](O s, O) { return s.catchErrorJustReturn(-1); },
       {"1", "2", "2", "3", "completed", "|"},
       {"1", "-1", "completed"},
       {"completed", "|"}},
      {"materialize",
       [](O s, O) {
         return s.materialize().map([](const Event<int>& e) {
           return e.isNext() ? *e.element() : e.isError() ? -2 : -3;
         });
       },
       {"1", "2", "2", "3", "-3", "completed", "|"},
       {"1", "-2", "completed"},
       {"-3", "completed", "|"}},
      {"flatMap",
       [](O s, O) { return s.flatMap([](int v) {
                      return O::from({v, v * 10});
                    }); },
       {"1", "10", "2", "20", "2", "20", "3", "30", "completed", "|"},
       {"1", "10", "error:boom"},
       {"completed", "|"}},
      // Inner streams that outlive the source: completion waits for the last of them.
      {"flatMap over a live stream",
       [](O s, O other) { return s.flatMap([other](int) { return other; }); },
       {"10", "10", "10", "10", "|", "completed"},
       {"10", "error:boom"},
       {"completed", "|"}},
      {"flatMapFirst",
       [](O s, O) { return s.flatMapFirst([](int v) { return O::just(v); }); },
       {"1", "2", "2", "3", "completed", "|"},
       {"1", "error:boom"},
       {"completed", "|"}},
      {"flatMapFirst over a live stream",
       [](O s, O other) { return s.flatMapFirst([other](int) { return other; }); },
       {"10", "|", "completed"},
       {"10", "error:boom"},
       {"completed", "|"}},
      {"flatMapLatest",
       [](O s, O) { return s.flatMapLatest([](int v) { return O::just(v * 2); }); },
       {"2", "4", "4", "6", "completed", "|"},
       {"2", "error:boom"},
       {"completed", "|"}},
      {"flatMapLatest over a live stream",
       [](O s, O other) { return s.flatMapLatest([other](int v) { return other.map([v](int o) { return o + v; }); }); },
       {"11", "12", "12", "13", "|", "completed"},
       {"11", "error:boom"},
       {"completed", "|"}},
      {"withLatestFrom",
       [](O s, O other) { return s.withLatestFrom(other, [](int v, int o) { return v + o; }); },
       {"11", "12", "12", "13", "completed", "|"},
       {"11", "error:boom"},
       {"completed", "|"}},
      {"mergeWith",
       [](O s, O other) { return s.mergeWith(other); },
       {"10", "1", "2", "2", "3", "|", "completed"},
       {"10", "1", "error:boom"},
       {"10", "|", "completed"}},
      {"combineLatest",
       [](O s, O other) { return combineLatest(s, other, [](int v, int o) { return v + o; }); },
       {"11", "12", "12", "13", "|", "completed"},
       {"11", "error:boom"},
       {"completed", "|"}},
      {"share",
       [](O s, O) { return s.share(); },
       {"1", "2", "2", "3", "completed", "|"},
       {"1", "error:boom"},
       {"completed", "|"}},
      // On the main thread with nothing waiting it delivers at once.
      {"observeOnMain",
       [](O s, O) { return s.observeOnMain(); },
       {"1", "2", "2", "3", "completed", "|"},
       {"1", "error:boom"},
       {"completed", "|"}},
  };
  return cases;
}

/// A source and the `other` stream, the operator's stream over them, and what it delivered.
class RxOperatorContractTest : public ::testing::TestWithParam<OperatorCase> {
 protected:
  RxOperatorContractTest() : other_(10), stream_(GetParam().apply(source_.asObservable(), other_.asObservable())) {}

  /// Subscribes, recording every event and whether it came on the main thread.
  void subscribe(std::function<void(const std::string&)> afterEvent = {}) {
    auto record = [this, afterEvent](std::string event) {
      if (!scope_.queue().isMainThread()) offMainThread_ = true;
      events_.push_back(event);
      if (afterEvent) afterEvent(event);
    };
    subscription_ = stream_.subscribe([record](int v) { record(std::to_string(v)); },
                                      [record](std::exception_ptr e) { record("error:" + errorTextOf(e)); },
                                      [record] { record("completed"); });
  }

  /// Completes the source, then the other stream; `mark` records the moment in between.
  void complete(bool mark = true) {
    source_.onCompleted();
    if (mark) events_.push_back("|");
    other_.onCompleted();
  }

  void expectNothingSubscribed() {
    EXPECT_FALSE(source_.hasObservers()) << "the source is still subscribed";
    EXPECT_FALSE(other_.hasObservers()) << "the other stream is still subscribed";
  }

  ScopedMainQueue scope_;
  PublishSubject<int> source_;
  BehaviorSubject<int> other_;
  Observable<int> stream_;
  Disposable subscription_;
  Events events_;
  bool offMainThread_ = false;
};

TEST_P(RxOperatorContractTest, PassesValuesThenCompletes) {
  subscribe();
  for (int v : kFed) source_.onNext(v);
  complete();
  EXPECT_EQ(events_, GetParam().onValues);
  EXPECT_TRUE(subscription_.isDisposed()) << "a terminated subscription counts as disposed";
  expectNothingSubscribed();
  // The main-thread rule: events are delivered synchronously, on the thread that sent them.
  EXPECT_FALSE(offMainThread_);
  EXPECT_EQ(scope_.queue().runPending(), 0u) << "nothing was left for the queue";
}

TEST_P(RxOperatorContractTest, EndsOnTheSourcesError) {
  subscribe();
  source_.onNext(1);
  source_.onError(makeError(std::runtime_error("boom")));
  source_.onNext(2);  // ignored after the termination
  other_.onCompleted();
  EXPECT_EQ(events_, GetParam().onError);
  expectNothingSubscribed();
}

TEST_P(RxOperatorContractTest, EndsOnAnEmptySource) {
  subscribe();
  complete();
  EXPECT_EQ(events_, GetParam().onEmpty);
  expectNothingSubscribed();
}

TEST_P(RxOperatorContractTest, DisposingInTheMiddleStopsDeliveryAndUnsubscribes) {
  // What the stream delivers up to the first value, from a run that goes on.
  std::size_t untilFirstValue = 0;
  {
    PublishSubject<int> source;
    BehaviorSubject<int> other(10);
    Events seen;
    auto probe =
        GetParam().apply(source.asObservable(), other.asObservable()).subscribe([&](int) { seen.push_back("v"); });
    source.onNext(kFed.front());
    untilFirstValue = seen.size();
    probe.dispose();
  }
  subscribe();
  source_.onNext(kFed.front());
  subscription_.dispose();
  EXPECT_TRUE(subscription_.isDisposed());
  expectNothingSubscribed();
  for (std::size_t i = 1; i < kFed.size(); ++i) source_.onNext(kFed[i]);
  complete(false);
  const Events& all = GetParam().onValues;
  EXPECT_EQ(events_, Events(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(untilFirstValue)));
}

TEST_P(RxOperatorContractTest, DisposingFromInsideTheObserverStopsAtThatEvent) {
  bool armed = false;
  subscribe([&](const std::string&) {
    if (armed) subscription_.dispose();
  });
  const std::size_t atSubscription = events_.size();  // replayed or started with
  armed = true;
  for (int v : kFed) source_.onNext(v);
  complete(false);
  const Events& all = GetParam().onValues;
  ASSERT_GT(all.size(), atSubscription);
  EXPECT_EQ(events_, Events(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(atSubscription + 1)));
  EXPECT_TRUE(subscription_.isDisposed());
  expectNothingSubscribed();
}

TEST_P(RxOperatorContractTest, FeedingTheSourceFromInsideTheObserverKeepsTheOrder) {
  // The observer sends the rest of the values while its first event is being delivered; the
  // result is the same as when they are sent one after another.
  std::size_t nextToSend = 0;
  bool armed = false;
  subscribe([&](const std::string&) {
    if (!armed) return;
    armed = false;
    while (nextToSend < kFed.size()) source_.onNext(kFed[nextToSend++]);
  });
  armed = true;
  while (nextToSend < kFed.size()) source_.onNext(kFed[nextToSend++]);
  complete();
  EXPECT_EQ(events_, GetParam().onValues);
  expectNothingSubscribed();
}

INSTANTIATE_TEST_SUITE_P(Operators, RxOperatorContractTest, ::testing::ValuesIn(operatorCases()),
                         [](const ::testing::TestParamInfo<OperatorCase>& info) {
                           std::string name;
                           for (char c : info.param.name) {
                             if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                           }
                           return name;
                         });

#ifndef NDEBUG
// The main-thread rule is enforced where streams are fed by hand: a subject fed from another
// thread stops the process in debug and sanitizer builds instead of racing its observers.
TEST(RxMainThreadRuleDeathTest, FeedingASubjectOffTheMainThreadStops) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        ScopedMainQueue scope;
        PublishSubject<int> subject;
        std::thread([&] { subject.onNext(1); }).join();
      },
      "off the main thread");
}
#endif

}  // namespace
