/*
 * Exercises the stream library end to end: subjects and cells, operators, sharing, singles,
 * dispose bags, main-thread delivery, timers and debug tracing. Tests mostly follow one path:
 * build a source, subscribe a Recorder or a lambda, push events by hand, then compare the recorded
 * text with the exact expected order. Subjects deliver on the calling thread, so those checks can
 * follow the send directly. Tests that involve the main queue create a ScopedMainQueue first and
 * then run the queue or advance its manual clock to let deferred work happen. Release of sources
 * is checked through hasObservers().
 */
#include "wombat/platform/rx/rx.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "wombat/platform/log/log_capture.h"
#include "wombat/platform/runloop/main_queue.h"

using namespace std::chrono_literals;
using namespace wombat::rx;
using wombat::runloop::ScopedMainQueue;

namespace {

// Rethrowing is the way to reach the object inside an exception_ptr. The pointer must not be null
// and must hold a std::exception; an exception of another type passes through to the caller.
std::string messageOf(std::exception_ptr e) {
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    return ex.what();
  }
}

/// Records every event of a stream as text: "1", "2", "error:boom", "completed".
template <class T>
struct Recorder {
  // In order of arrival, so comparing the whole vector checks order, duplicates and missing events
  // together.
  std::vector<std::string> events;
  // The handlers capture this, so the recorder must stay at its address for as long as the stream
  // can still send. T must be a type std::to_string accepts. The caller decides what ends the
  // subscription: a DisposeBag, dispose(), or detach() to let it run without a handle.
  Disposable subscribeTo(const Observable<T>& o) {
    return o.subscribe([this](const T& v) { events.push_back(std::to_string(v)); },
                       [this](std::exception_ptr e) { events.push_back("error:" + messageOf(e)); },
                       [this] { events.push_back("completed"); });
  }
};

using Events = std::vector<std::string>;

// Tests whether accept(3) compiles, without running it. A const C makes the parameter const, so a
// non-const accept does not satisfy the concept. That lets a static_assert prove that a type has
// no way to write.
template <class C>
concept Writable = requires(C cell) {
  cell.accept(3);
};

}  // namespace

TEST(RxCellTest, ReplaysLatestToLateObserverAndPublishesEqualValues) {
  Cell<int> cell(1);
  // Sent before anyone subscribes, so 1 is overwritten and can no longer be replayed.
  cell.accept(2);
  Recorder<int> late;
  DisposeBag bag;
  late.subscribeTo(cell.asObservable()).disposed(bag);
  EXPECT_EQ(late.events, (Events{"2"}));  // at once, the latest only
  // Equal values are not filtered by the cell; a caller who wants that adds distinctUntilChanged.
  // Two sends of 2 after the replayed 2 give three entries.
  cell.accept(2);
  cell.accept(2);
  cell.accept(3);
  EXPECT_EQ(late.events, (Events{"2", "2", "2", "3"}));
  EXPECT_EQ(cell.value(), 3);

  // A copy is the same cell.
  Cell<int> same = cell;
  // Both handles share one state: the write through the copy shows in the original's value and
  // reaches the observer that subscribed through the original.
  same.accept(4);
  EXPECT_EQ(cell.value(), 4);
  EXPECT_EQ(late.events.back(), "4");
}

TEST(RxEventStreamTest, HandsOnOnlyNewEvents) {
  EventStream<int> stream;
  // No observer exists yet, so this value is lost; unlike a cell, the stream has nothing to
  // replay.
  stream.accept(1);
  Recorder<int> r;
  auto sub = r.subscribeTo(stream.asObservable());
  stream.accept(2);
  sub.dispose();
  stream.accept(3);
  EXPECT_EQ(r.events, (Events{"2"}));
  EXPECT_FALSE(stream.hasObservers());
}

TEST(RxSubjectTest, DisposingDuringEmissionStopsDeliveryAtOnce) {
  PublishSubject<int> subject;
  Events seen;
  // Declared before the first subscription because its lambda captures the handle by reference; it
  // is filled in before the first onNext, when the lambda first runs.
  Disposable second;
  Disposable first = subject.subscribe([&](int v) {
    seen.push_back("first " + std::to_string(v));
    second.dispose();  // an observer later in the same emission
    first.dispose();   // and itself
  });
  second = subject.subscribe([&](int v) { seen.push_back("second " + std::to_string(v)); });
  subject.onNext(1);
  subject.onNext(2);
  // The second observer was still waiting for 1 when it was disposed, so it must not get even the
  // value already being delivered.
  EXPECT_EQ(seen, (Events{"first 1"}));
  EXPECT_FALSE(subject.hasObservers());
}

TEST(RxSubjectTest, SubscribingDuringEmissionGetsOnlyLaterValues) {
  PublishSubject<int> subject;
  Events seen;
  DisposeBag bag;
  bool added = false;
  subject
      .subscribe([&](int v) {
        seen.push_back("outer " + std::to_string(v));
        // Without this guard each outer value would add one more inner observer. With it, the
        // single inner observer joins during 1 and first hears 2.
        if (added) return;
        added = true;
        subject.subscribe([&](int w) { seen.push_back("inner " + std::to_string(w)); }).disposed(bag);
      })
      .disposed(bag);
  subject.onNext(1);
  subject.onNext(2);
  EXPECT_EQ(seen, (Events{"outer 1", "outer 2", "inner 2"}));
}

TEST(RxSubjectTest, AValueSentDuringDeliveryReachesEveryoneAfterTheCurrentOne) {
  // Observer A turns 1 into 2; B, subscribed after A, must still see 0, 1, 2 and end on the
  // cell's value.
  Cell<int> cell(0);
  Events a, b;
  DisposeBag bag;
  // Trace: accept(1) reaches A, which calls accept(2). The cell's value becomes 2 at once, but
  // delivery of 2 waits until B has received 1. Nested delivery would instead give B 2 before 1
  // and leave it on a stale value.
  cell.subscribe([&](int v) {
        a.push_back(std::to_string(v));
        if (v == 1) cell.accept(2);
        EXPECT_EQ(cell.value(), v == 1 ? 2 : v);  // the value is current at once, also inside
      })
      .disposed(bag);
  cell.subscribe([&](int v) { b.push_back(std::to_string(v)); }).disposed(bag);
  cell.accept(1);
  EXPECT_EQ(a, (Events{"0", "1", "2"}));
  EXPECT_EQ(b, (Events{"0", "1", "2"}));
  EXPECT_EQ(cell.value(), 2);

  // Chains of nested sends keep their order too, and so does a termination sent from inside.
  PublishSubject<int> subject;
  Events first, second;
  subject
      .subscribe(
          [&](int v) {
            first.push_back(std::to_string(v));
            // On 1 this queues 2, on 2 it queues 3, and on 3 the completion is queued behind the 3
            // that the second observer has yet to receive. Both observers therefore record the
            // same sequence.
            if (v < 3) subject.onNext(v + 1);
            if (v == 3) subject.onCompleted();
          },
          {}, [&] { first.push_back("completed"); })
      .disposed(bag);
  subject.subscribe([&](int v) { second.push_back(std::to_string(v)); }, {}, [&] { second.push_back("completed"); })
      .disposed(bag);
  subject.onNext(1);
  EXPECT_EQ(first, (Events{"1", "2", "3", "completed"}));
  EXPECT_EQ(second, first);
}

TEST(RxSubjectTest, ObserversLeavingOrJoiningDuringQueuedDeliveries) {
  Cell<int> cell(0);
  Events seen;
  Disposable self, other;
  DisposeBag bag;
  // On 1: sends 2, then ends itself and the observer after it. Neither gets 2; the newcomer that
  // joins while 2 is queued starts with the replay of 2 and does not get it twice.
  self = cell.subscribe([&](int v) {
    seen.push_back("self " + std::to_string(v));
    // The replay of 0 arrives inside subscribe, before self and other have been assigned, so
    // nothing below may run for it.
    if (v != 1) return;
    // The order matters: 2 has to be queued while both observers are still subscribed, to show
    // that a later dispose also cancels queued deliveries. The other observer misses 1 as well,
    // since its turn had not come.
    cell.accept(2);
    self.dispose();
    other.dispose();
    cell.subscribe([&](int w) { seen.push_back("new " + std::to_string(w)); }).disposed(bag);
  });
  other = cell.subscribe([&](int v) { seen.push_back("other " + std::to_string(v)); });
  cell.accept(1);
  EXPECT_EQ(seen, (Events{"self 0", "other 0", "self 1", "new 2"}));
  // Shows that the newcomer is a normal observer after its replay and that the queue was left in
  // working order.
  cell.accept(3);
  EXPECT_EQ(seen.back(), "new 3");
}

TEST(RxCellTest, AReadOnlyViewObservesTheSameCell) {
  Cell<int> cell(1);
  // The view is const and still usable for reading and observing, and it follows writes made
  // through the cell after the view was taken.
  const ReadOnlyCell<int> view = cell.readOnly();
  Recorder<int> r;
  auto sub = r.subscribeTo(view.asObservable());
  cell.accept(2);
  EXPECT_EQ(view.value(), 2);
  EXPECT_EQ(r.events, (Events{"1", "2"}));
  EXPECT_TRUE(view.hasObservers());
  sub.dispose();
  EXPECT_FALSE(cell.hasObservers());
  // Checking Cell as well guards the concept itself: if Writable were false for everything, the
  // first half alone would still pass.
  static_assert(!Writable<ReadOnlyCell<int>> && Writable<Cell<int>>, "a view cannot write");
}

TEST(RxEventStreamTest, OnlyItsNonConstHolderPublishesAndAViewObservesTheSameStream) {
  EventStream<int> stream;
  const ReadOnlyEventStream<int> view = stream.readOnly();
  Recorder<int> r;
  auto sub = r.subscribeTo(view.asObservable());
  stream.accept(2);
  stream.accept(2);
  EXPECT_EQ(r.events, (Events{"2", "2"}));
  EXPECT_TRUE(view.hasObservers());
  sub.dispose();
  EXPECT_FALSE(stream.hasObservers());
  static_assert(Writable<EventStream<int>>, "the owner publishes");
  // Constness is part of the contract here: handing out a const reference is enough to withhold
  // the right to publish.
  static_assert(!Writable<const EventStream<int>> && !Writable<ReadOnlyEventStream<int>>,
                "a const reference or a view cannot publish");
}

TEST(RxSubjectTest, BehaviorAndReplaySubjectsReplayAndTerminate) {
  BehaviorSubject<int> behavior(7);
  Recorder<int> r1;
  // detach() gives up the handle without ending the subscription, so r1 goes on receiving events
  // until the subject terminates.
  r1.subscribeTo(behavior.asObservable()).detach();
  behavior.onNext(8);
  behavior.onCompleted();
  behavior.onNext(9);  // ignored after the termination
  // A subscriber that comes after the end gets the last value and then the termination. The 9 must
  // appear in neither recorder, so it must not have replaced the stored 8 either.
  Recorder<int> r2;
  r2.subscribeTo(behavior.asObservable()).detach();
  EXPECT_EQ(r1.events, (Events{"7", "8", "completed"}));
  EXPECT_EQ(r2.events, (Events{"8", "completed"}));

  ReplaySubject<int> replay(1);
  Recorder<int> r3;
  r3.subscribeTo(replay.asObservable()).detach();
  EXPECT_TRUE(r3.events.empty());  // starts without a value
  replay.onNext(1);
  // An error is kept like a completion: r4 subscribes afterwards and still gets the stored 1
  // before it.
  replay.onError(makeError(std::runtime_error("boom")));
  Recorder<int> r4;
  r4.subscribeTo(replay.asObservable()).detach();
  EXPECT_EQ(r4.events, (Events{"1", "error:boom"}));
}

TEST(RxObservableTest, CreationAndBasicOperators) {
  // One row: a label for failure messages, the stream to subscribe to, and its full record
  // including the termination.
  struct Case {
    const char* name;
    Observable<int> stream;
    Events expected;
  };
  auto boom = makeError(std::runtime_error("boom"));
  // The sources here send during subscribe or not at all, so a row needs no clock or queue. Some
  // rows pin down edges: distinctUntilChanged compares neighbours only, so 1, 1, 2, 1, 1 gives 1,
  // 2, 1; take(0) completes even on a source that never sends; an exception thrown in a callback
  // turns into an error event.
  const std::vector<Case> cases = {
      {"just", Observable<int>::just(1), {"1", "completed"}},
      {"empty", Observable<int>::empty(), {"completed"}},
      {"never", Observable<int>::never(), {}},
      {"error", Observable<int>::error(boom), {"error:boom"}},
      {"map", Observable<int>::from({1, 2}).map([](int v) { return v * 10; }), {"10", "20", "completed"}},
      {"map throw",
       Observable<int>::from({1, 2}).map([](int v) -> int {
         // The 1 has already gone downstream when 2 throws, so the record is 1 followed by the
         // error, with no completion.
         if (v == 2) throw std::runtime_error("bad 2");
         return v;
       }),
       {"1", "error:bad 2"}},
      {"filter", Observable<int>::from({1, 2, 3, 4}).filter([](int v) { return v % 2 == 0; }), {"2", "4", "completed"}},
      {"compactMap",
       Observable<int>::from({1, 2, 3}).compactMap([](int v) { return v == 2 ? std::nullopt : std::optional<int>(v); }),
       {"1", "3", "completed"}},
      {"distinctUntilChanged",
       Observable<int>::from({1, 1, 2, 1, 1}).distinctUntilChanged(),
       {"1", "2", "1", "completed"}},
      {"take", Observable<int>::from({1, 2, 3}).take(2), {"1", "2", "completed"}},
      {"take 0", Observable<int>::never().take(0), {"completed"}},
      {"skip", Observable<int>::from({1, 2, 3}).skip(2), {"3", "completed"}},
      {"startWith", Observable<int>::just(3).startWith({1, 2}), {"1", "2", "3", "completed"}},
      {"catchError",
       Observable<int>::error(boom).catchError([](std::exception_ptr) { return Observable<int>::just(5); }),
       {"5", "completed"}},
      {"catchErrorJustReturn",
       Observable<int>::just(1).mergeWith(Observable<int>::error(boom)).catchErrorJustReturn(9),
       {"1", "9", "completed"}},
      {"deferred throw",
       Observable<int>::deferred([]() -> Observable<int> { throw std::runtime_error("no"); }),
       {"error:no"}},
      {"merge", merge<int>({Observable<int>::from({1, 2}), Observable<int>::just(3)}), {"1", "2", "3", "completed"}},
  };
  for (const auto& c : cases) {
    Recorder<int> r;
    // A fresh recorder per row keeps the records apart. Detaching is fine although the recorder
    // dies with the iteration, as each stream has either terminated by then or never sends.
    r.subscribeTo(c.stream).detach();
    EXPECT_EQ(r.events, c.expected) << c.name;
  }
}

TEST(RxObservableTest, TakeEndsTheSourceSubscription) {
  PublishSubject<int> subject;
  Recorder<int> r;
  auto sub = r.subscribeTo(subject.asObservable().take(1));
  // The single allowed value also completes the stream. That must release the subject and mark the
  // handle disposed, although nobody called dispose().
  subject.onNext(1);
  EXPECT_FALSE(subject.hasObservers());
  EXPECT_TRUE(sub.isDisposed());
  EXPECT_EQ(r.events, (Events{"1", "completed"}));

  // A subscriber that dropped its handle still releases the source when the stream ends early.
  Cell<int> cell(5);
  int got = 0;
  // The cell replays 5 inside subscribe, so take(1) finishes before the caller even holds a
  // handle. The source must be released in that case too; the mapped value is 5 + 1 = 6.
  cell.asObservable().map([](int v) { return v + 1; }).take(1).subscribe([&](int v) { got = v; }).detach();
  EXPECT_EQ(got, 6);
  EXPECT_FALSE(cell.hasObservers());
}

TEST(RxObservableTest, MaterializeTurnsEventsIntoValues) {
  std::vector<Event<int>> events;
  bool completed = false;
  // The error arrives as an ordinary value and is followed by a completion, so the empty error
  // handler is not called.
  Observable<int>::just(1)
      .mergeWith(Observable<int>::error(makeError(std::runtime_error("x"))))
      .materialize()
      .subscribe([&](const Event<int>& e) { events.push_back(e); }, {}, [&] { completed = true; })
      .detach();
  // ASSERT rather than EXPECT, because the lines below index both elements.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_TRUE(events[0].isNext());
  EXPECT_EQ(events[0].element(), 1);
  EXPECT_TRUE(events[1].isError());
  EXPECT_EQ(messageOf(events[1].errorValue()), "x");
  EXPECT_TRUE(completed);
}

TEST(RxFlatMapTest, InnerErrorEndsTheOuterStreamAndDisposesEverything) {
  PublishSubject<int> outer;
  PublishSubject<int> innerA;
  PublishSubject<int> innerB;
  Recorder<int> r;
  // Outer value 1 selects innerA and any other value innerB. Both run side by side, so 10 and 20
  // both arrive before innerB fails.
  auto sub = r.subscribeTo(
      outer.asObservable().flatMap([&](int v) { return v == 1 ? innerA.asObservable() : innerB.asObservable(); }));
  outer.onNext(1);
  outer.onNext(2);
  innerA.onNext(10);
  innerB.onNext(20);
  innerB.onError(makeError(std::runtime_error("inner failed")));
  // Neither this value nor the next outer one may show up, as the error has ended the merged
  // stream and its subscriptions to the outer subject and to innerA.
  innerA.onNext(11);
  outer.onNext(1);
  EXPECT_EQ(r.events, (Events{"10", "20", "error:inner failed"}));
  EXPECT_FALSE(outer.hasObservers());
  EXPECT_FALSE(innerA.hasObservers());
  EXPECT_TRUE(sub.isDisposed());
}

TEST(RxFlatMapTest, CompletesOnlyWhenSourceAndAllInnerStreamsCompleted) {
  PublishSubject<int> outer;
  PublishSubject<int> inner;
  Recorder<int> r;
  r.subscribeTo(outer.asObservable().flatMap([&](int) { return inner.asObservable(); })).detach();
  outer.onNext(1);
  // One inner stream still runs, so the completion is held back: 5 still gets through, and the end
  // comes with the inner completion.
  outer.onCompleted();
  inner.onNext(5);
  EXPECT_EQ(r.events, (Events{"5"}));
  inner.onCompleted();
  EXPECT_EQ(r.events, (Events{"5", "completed"}));
}

TEST(RxFlatMapTest, FlatMapLatestSwitchesToTheNewestInnerStream) {
  PublishSubject<int> outer;
  PublishSubject<int> innerA;
  PublishSubject<int> innerB;
  Recorder<int> r;
  r.subscribeTo(outer.asObservable().flatMapLatest([&](int v) {
     return v == 1 ? innerA.asObservable() : innerB.asObservable();
   })).detach();
  outer.onNext(1);
  innerA.onNext(10);
  // Switching drops the subscription to innerA, which is why the 11 sent below is lost.
  outer.onNext(2);
  EXPECT_FALSE(innerA.hasObservers());
  innerA.onNext(11);
  innerB.onNext(20);
  // The newest inner stream outlives its source; the result completes only when innerB does.
  outer.onCompleted();
  EXPECT_EQ(r.events, (Events{"10", "20"}));
  innerB.onCompleted();
  EXPECT_EQ(r.events, (Events{"10", "20", "completed"}));
}

TEST(RxFlatMapTest, FlatMapFirstDropsValuesWhileAnInnerStreamRuns) {
  PublishSubject<int> outer;
  // operator[] creates a subject on first use, so an entry appears only for values whose inner
  // stream was really started.
  std::map<int, PublishSubject<int>> inners;
  std::vector<int> started;
  Recorder<int> r;
  r.subscribeTo(outer.asObservable().flatMapFirst([&](int v) {
     started.push_back(v);
     return inners[v].asObservable();
   })).detach();
  outer.onNext(1);
  outer.onNext(2);  // dropped: 1 still runs
  inners[1].onNext(10);
  // Frees the slot, so 3 is accepted next. The 2 was dropped, not queued, and so does not start
  // now.
  inners[1].onCompleted();
  outer.onNext(3);
  outer.onCompleted();
  inners[3].onNext(30);
  EXPECT_EQ(started, (std::vector<int>{1, 3}));
  EXPECT_EQ(r.events, (Events{"10", "30"}));
  inners[3].onCompleted();
  EXPECT_EQ(r.events, (Events{"10", "30", "completed"}));
  // A synchronous inner stream frees the slot at once.
  Recorder<int> sync;
  // The inner stream for 1 completes before from() sends 2, so nothing is dropped.
  sync.subscribeTo(Observable<int>::from({1, 2}).flatMapFirst([](int v) { return Observable<int>::just(v * 10); }))
      .detach();
  EXPECT_EQ(sync.events, (Events{"10", "20", "completed"}));
}

TEST(RxCombineTest, CombineLatestAndWithLatestFrom) {
  PublishSubject<int> a;
  Cell<int> b(100);
  PublishSubject<int> c;
  Recorder<int> sum2;
  Recorder<int> sum3;
  Recorder<int> latest;
  // Nothing is sent until each input has a value. The cell replays 100 on subscribe, so a = 1
  // gives 101 right away, while sum3 waits for c and starts with 1 + 100 + 1000 = 1101.
  sum2.subscribeTo(combineLatest(a.asObservable(), b.asObservable(), [](int x, int y) { return x + y; })).detach();
  sum3.subscribeTo(combineLatest(a.asObservable(), b.asObservable(), c.asObservable(),
                                 [](int x, int y, int z) { return x + y + z; }))
      .detach();
  // Only a triggers a result; c is merely sampled. The first a finds no value of c and is dropped,
  // c = 1000 sends nothing, and a = 2 gives 2 * 1000 = 2000.
  latest.subscribeTo(a.asObservable().withLatestFrom(c.asObservable(), [](int x, int z) { return x * z; })).detach();
  a.onNext(1);
  c.onNext(1000);
  b.accept(200);
  a.onNext(2);
  EXPECT_EQ(sum2.events, (Events{"101", "201", "202"}));
  EXPECT_EQ(sum3.events, (Events{"1101", "1201", "1202"}));
  EXPECT_EQ(latest.events, (Events{"2000"}));
  // withLatestFrom ends with its main stream, while combineLatest stays open because another input
  // can still change the result.
  a.onCompleted();
  EXPECT_EQ(latest.events.back(), "completed");
  EXPECT_EQ(sum2.events.back(), "202");  // the cell never completes
}

TEST(RxShareTest, ReplaysValueAndTerminationToLateSubscriber) {
  int subscriptions = 0;
  PublishSubject<int> source;
  // deferred runs its function once per subscription to the source, so the counter shows how often
  // share() really connects.
  auto shared = Observable<int>::deferred([&] {
                  ++subscriptions;
                  return source.asObservable();
                }).share();
  Recorder<int> early;
  early.subscribeTo(shared).detach();
  Recorder<int> second;
  second.subscribeTo(shared).detach();
  source.onNext(1);
  source.onNext(2);
  Recorder<int> lateWhileLive;
  // Joins while the source is live and starts with the latest value, 2, not with the whole
  // history.
  lateWhileLive.subscribeTo(shared).detach();
  source.onCompleted();
  Recorder<int> lateAfterEnd;
  lateAfterEnd.subscribeTo(shared).detach();

  EXPECT_EQ(subscriptions, 1);
  EXPECT_EQ(early.events, (Events{"1", "2", "completed"}));
  EXPECT_EQ(second.events, (Events{"1", "2", "completed"}));
  EXPECT_EQ(lateWhileLive.events, (Events{"2", "completed"}));
  EXPECT_EQ(lateAfterEnd.events, (Events{"2", "completed"}));
  EXPECT_EQ(subscriptions, 1);  // a terminated shared stream does not start the source again
}

TEST(RxShareTest, DisconnectsWhenTheLastSubscriberLeavesAndKeepsTheValue) {
  PublishSubject<int> source;
  auto shared = source.asObservable().share();
  Recorder<int> r1;
  auto s1 = r1.subscribeTo(shared);
  source.onNext(1);
  // The last subscriber leaves, so share() drops its source subscription. The stored 1 survives
  // and is replayed to r2, whose arrival connects to the source again.
  s1.dispose();
  EXPECT_FALSE(source.hasObservers());
  Recorder<int> r2;
  r2.subscribeTo(shared).detach();
  EXPECT_TRUE(source.hasObservers());
  source.onNext(2);
  EXPECT_EQ(r2.events, (Events{"1", "2"}));
}

TEST(RxSingleTest, MapThrowBecomesErrorAndFlatMapChains) {
  Events seen;
  // Builds a handler that tags values with the name of its chain. The prefix is captured by copy
  // because the argument does not outlive this call; chains that must not yield a value use "x",
  // which would stand out in the result.
  auto record = [&](const std::string& prefix) {
    return [&seen, prefix](const int& v) { seen.push_back(prefix + std::to_string(v)); };
  };
  auto onError = [&](std::exception_ptr e) { seen.push_back("error:" + messageOf(e)); };

  Single<int>::just(2).map([](int v) { return v * 3; }).subscribe(record("map "), onError).detach();
  Single<int>::just(2)
      .map([](int) -> int { throw std::runtime_error("map threw"); })
      .subscribe(record("x"), onError)
      .detach();
  Single<int>::just(2)
      .flatMap([](int v) { return Single<int>::just(v + 1); })
      .subscribe(record("flat "), onError)
      .detach();
  Single<int>::create([](SingleObserver<int> o) {
    o.onSuccess(1);
    o.onSuccess(2);  // only one value
    return Disposable();
  })
      .subscribe(record("create "), onError)
      .detach();
  // A single must end with a value or an error, so an empty stream is turned into an error.
  Observable<int>::empty().asSingle().subscribe(record("x"), onError).detach();
  EXPECT_EQ(seen,
            (Events{"map 6", "error:map threw", "flat 3", "create 1", "error:the stream completed without a value"}));
}

TEST(RxDisposeBagTest, DoesNotKeepFinishedSubscriptions) {
  DisposeBag bag;
  PublishSubject<int> live;
  live.subscribe([](int) {}).disposed(bag);
  // These complete inside subscribe, so they are already finished when they reach the bag and must
  // not pile up there.
  for (int i = 0; i < 100; ++i) Observable<int>::just(i).subscribe([](int) {}).disposed(bag);
  PublishSubject<int> later;
  later.subscribe([](int) {}).disposed(bag);
  // This one was live when it was added and ends afterwards; it must leave the count too, so only
  // the first subscription remains.
  later.onCompleted();
  EXPECT_EQ(bag.count(), 1u);
  // Replacing the bag disposes what the old one held.
  bag = DisposeBag();
  EXPECT_FALSE(live.hasObservers());
}

TEST(RxMainTest, ObserveOnMainRunsAtOnceOnMainAndHopsFromAnotherThread) {
  // Uses the real clock, since a real thread takes part and runUntil below waits in real time.
  ScopedMainQueue scope(std::make_shared<wombat::runloop::SystemClock>());
  // A producer that sends 1 where it is subscribed and 2 from a thread of its own, as an I/O
  // thread would hand over its result.
  std::thread worker;
  auto source = Observable<int>::create([&](Observer<int> o) {
    o.onNext(1);
    // The thread takes its own copy of the observer because the parameter ends with this call. The
    // worker variable lives outside so that the test can join it.
    worker = std::thread([o] { o.onNext(2); });
    return Disposable();
  });
  std::vector<std::pair<int, bool>> seen;  // value, on the main thread
  DisposeBag bag;
  source.observeOnMain().subscribe([&](int v) { seen.emplace_back(v, scope.queue().isMainThread()); }).disposed(bag);
  EXPECT_EQ(seen.front(), std::make_pair(1, true));  // at once
  // After the join the 2 has certainly been sent, so a count still at 1 proves it waits in the
  // queue. The list is touched on the main thread only and needs no lock.
  worker.join();
  EXPECT_EQ(seen.size(), 1u);  // not on the worker thread
  ASSERT_TRUE(scope.queue().runUntil([&] { return seen.size() == 2; }, 5s));
  EXPECT_EQ(seen[1], std::make_pair(2, true));
}

// A producer upstream of observeOnMain terminates on its own thread while the main thread disposes
// the subscription. Both end the producer's observer, one of them from the other thread; the
// ThreadSanitizer build checks that they do so without a data race. A relaxed flag puts the
// producer's events after the dispose in time without ordering them for the memory model, as two
// threads that merely happen to run one after the other. Nothing reaches the subscriber after
// its dispose, and the producer's disposable runs once.
TEST(RxMainTest, AProducerOnAnotherThreadMayTerminateWhileTheMainThreadDisposes) {
  ScopedMainQueue scope;
  const struct {
    const char* name;
    std::function<void(const Observer<int>&)> produce;
  } cases[] = {
      {"value then completion",
       [](const Observer<int>& o) {
         o.onNext(1);
         o.onCompleted();
       }},
      {"value then error",
       [](const Observer<int>& o) {
         o.onNext(1);
         o.onError(std::make_exception_ptr(std::runtime_error("boom")));
       }},
      {"completion only", [](const Observer<int>& o) { o.onCompleted(); }},
      {"asks whether stopped first",
       [](const Observer<int>& o) {
         if (!o.isStopped()) o.onNext(1);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::atomic<bool> disposed{false};
    std::atomic<int> producerDisposals{0};
    std::thread producer;
    auto source = Observable<int>::create([&](Observer<int> o) {
      // The observer is copied, the rest is captured by reference; that holds because the thread
      // is joined before this iteration's variables go away.
      producer = std::thread([&, o] {
        while (!disposed.load(std::memory_order_relaxed)) std::this_thread::yield();
        c.produce(o);
      });
      return Disposable::create([&] { ++producerDisposals; });
    });
    Recorder<int> recorder;
    Disposable subscription = recorder.subscribeTo(source.observeOnMain());
    // Disposed first, then the flag, then the join: the producer cannot send before the dispose
    // has returned.
    subscription.dispose();
    disposed.store(true, std::memory_order_relaxed);
    producer.join();
    // Runs whatever the producer may have posted; without it an unwanted event could sit in the
    // queue unnoticed.
    scope.queue().runPending();
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_EQ(producerDisposals.load(), 1);
  }
}

TEST(RxMainTest, ObserveOnMainAsyncAndPostToMainAlwaysRunLater) {
  ScopedMainQueue scope;
  Events seen;
  DisposeBag bag;
  Observable<int>::just(1)
      .observeOnMainAsync()
      .subscribe([&](int v) { seen.push_back(std::to_string(v)); })
      .disposed(bag);
  postToMain([&] { seen.push_back("posted"); }).detach();
  // Recorded first although it is written last, because both earlier steps only queue work. The
  // queue then runs them in the order in which they were posted.
  seen.push_back("now");
  scope.queue().runPending();
  EXPECT_EQ(seen, (Events{"now", "1", "posted"}));
}

TEST(RxTimeTest, TimerIntervalDelayAndDebounceInManualTime) {
  ScopedMainQueue scope;
  // Time stands still until advance() is called, so the expected ticks are exact. The times below
  // count from here.
  auto& clock = *scope.manualClock();
  Recorder<std::int64_t> once;
  Recorder<std::int64_t> periodic;
  Recorder<std::int64_t> ticks;
  once.subscribeTo(timer(5s)).detach();
  // First tick after 1 s, then one every 3 s. A timer with a single argument sends once and
  // completes, and an interval waits a full period before its first tick.
  periodic.subscribeTo(timer(1s, 3s)).detach();
  auto intervalSub = ticks.subscribeTo(interval(2s));
  PublishSubject<int> source;
  Recorder<int> delayed;
  delayed.subscribeTo(source.asObservable().delay(10s)).detach();
  Recorder<int> debounced;
  debounced.subscribeTo(source.asObservable().debounce(200ms)).detach();

  source.onNext(1);
  clock.advance(100ms);
  source.onNext(2);  // within 200 ms of 1: 1 is dropped
  // Now at 2 s. The value 2 was sent at 0.1 s and its quiet period ended at 0.3 s, so debounce has
  // let it through.
  clock.advance(1900ms);
  EXPECT_EQ(debounced.events, (Events{"2"}));
  EXPECT_EQ(ticks.events, (Events{"0"}));     // at 2 s
  EXPECT_EQ(periodic.events, (Events{"0"}));  // at 1 s
  clock.advance(4s);                          // now 6 s
  EXPECT_EQ(once.events, (Events{"0", "completed"}));
  EXPECT_EQ(ticks.events, (Events{"0", "1", "2"}));
  EXPECT_EQ(periodic.events, (Events{"0", "1"}));  // 1 s, 4 s
  intervalSub.dispose();
  // Sent at 6 s. delay shifts completions as well as values, so the delayed stream ends at 16 s
  // and not now.
  source.onCompleted();
  EXPECT_TRUE(delayed.events.empty());
  clock.advance(4s);  // now 10 s: 1 delayed from 0 s
  EXPECT_EQ(delayed.events, (Events{"1"}));
  clock.advance(6s);  // 16 s: 2 (from 0.1 s) and the completion (from 6 s)
  EXPECT_EQ(delayed.events, (Events{"1", "2", "completed"}));
  EXPECT_EQ(ticks.events, (Events{"0", "1", "2"}));                    // disposed interval ticks no more
  EXPECT_EQ(periodic.events, (Events{"0", "1", "2", "3", "4", "5"}));  // 1, 4, 7, 10, 13, 16 s
  EXPECT_EQ(debounced.events, (Events{"2", "completed"}));
}

TEST(RxTimeTest, DebounceSendsThePendingValueOnCompletionAndDropsItOnError) {
  ScopedMainQueue scope;
  PublishSubject<int> a;
  Recorder<int> ra;
  ra.subscribeTo(a.asObservable().debounce(1s)).detach();
  a.onNext(1);
  // The clock has not moved, so the 1 comes from the completion flushing the pending value, not
  // from the timer.
  a.onCompleted();
  EXPECT_EQ(ra.events, (Events{"1", "completed"}));

  PublishSubject<int> b;
  Recorder<int> rb;
  rb.subscribeTo(b.asObservable().debounce(1s)).detach();
  b.onNext(1);
  b.onError(makeError(std::runtime_error("e")));
  // Goes past the 1 s quiet period to show that the pending 1 was discarded with the error and no
  // leftover timer delivers it.
  scope.manualClock()->advance(2s);
  EXPECT_EQ(rb.events, (Events{"error:e"}));
}

TEST(RxObservableTest, TakeUntilEndsWhenTheOtherStreamSends) {
  PublishSubject<int> source;
  PublishSubject<Unit> stop;
  Recorder<int> r;
  r.subscribeTo(source.asObservable().takeUntil(stop.asObservable())).detach();
  source.onNext(1);
  // The value itself does not matter: any event value of the other stream completes the result and
  // releases both sources.
  stop.onNext(Unit{});
  source.onNext(2);
  EXPECT_EQ(r.events, (Events{"1", "completed"}));
  EXPECT_FALSE(source.hasObservers());
  EXPECT_FALSE(stop.hasObservers());

  Recorder<int> already;  // the other stream sends at once: nothing of the source
  already.subscribeTo(source.asObservable().takeUntil(Observable<Unit>::just(Unit{}))).detach();
  EXPECT_EQ(already.events, (Events{"completed"}));
  EXPECT_FALSE(source.hasObservers());
}

TEST(RxLifetimeTest, LiveChainsThatAreNeverDisposedFreeEverythingWhenTheirSourcesGo) {
  // Run under LeakSanitizer: a reference cycle through a running chain would show as a leak.
  ScopedMainQueue scope;
  // Declared outside the block because the detached subscribers write to it by reference and run
  // for as long as their chains do.
  int seen = 0;
  {
    // Handles local to the block: leaving it drops them while the chains are still subscribed,
    // which is the situation under test. The lambdas capture the inner cell by copy and so keep
    // its shared state alive.
    Cell<int> outer(1);
    Cell<int> inner(2);
    EventStream<int> events;
    outer.asObservable()
        .flatMap([inner](int) { return inner.asObservable(); })
        .subscribe([&](int) { ++seen; })
        .detach();
    outer.asObservable()
        .flatMapLatest([inner](int) { return inner.asObservable(); })
        .subscribe([&](int) { ++seen; })
        .detach();
    combineLatest(outer.asObservable(), inner.asObservable()).subscribe([&](const auto&) { ++seen; }).detach();
    events.asObservable().withLatestFrom(inner.asObservable()).subscribe([&](int) { ++seen; }).detach();
    auto shared = inner.asObservable().share();
    shared.subscribe([&](int) { ++seen; }).detach();
    events.asObservable().delay(1s).debounce(1s).observeOnMain().subscribe([&](int) { ++seen; }).detach();
    events.asObservable()
        .catchError([](std::exception_ptr) { return Observable<int>::never(); })
        .subscribe([&](int) { ++seen; })
        .detach();
    interval(1s).takeUntil(events.asObservable()).subscribe([&](std::int64_t) { ++seen; }).detach();
    events.accept(3);
    // Far enough for the delayed and debounced 3 to come through at 2 s. The interval has already
    // been ended by the event above.
    scope.manualClock()->advance(3s);
  }
  EXPECT_GT(seen, 0);
}

TEST(RxDebugTest, TracesSubscriptionEventsAndDisposalToStandardOutput) {
  // Must exist before the stream is subscribed, since all four lines are written during subscribe.
  wombat::log::ScopedLogCapture capture;
  Observable<Unit>::just(Unit{}).debug("setup").subscribe().detach();
  const auto lines = capture.standardOutputLines();
  // ASSERT, because the loop indexes the lines by the position of the expected endings.
  ASSERT_EQ(lines.size(), 4u);
  const std::vector<std::string> endings = {": setup -> subscribed", ": setup -> Event next(())",
                                            ": setup -> Event completed", ": setup -> isDisposed"};
  for (std::size_t i = 0; i < endings.size(); ++i) {
    // The timestamp changes from run to run, so only its 23 characters are counted and the rest is
    // compared as text.
    EXPECT_EQ(lines[i].size(), 23 + endings[i].size()) << lines[i];  // "yyyy-MM-dd HH:mm:ss.SSS" first
    EXPECT_TRUE(lines[i].ends_with(endings[i])) << lines[i];
  }
}
