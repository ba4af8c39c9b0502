#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "wombat/platform/runloop/main_queue.h"
#include "wombat/platform/rx/disposable.h"
#include "wombat/platform/rx/observable.h"

namespace wombat {

/// Sends a dialog's mark-read requests one at a time: a mark asked for while that dialog's request
/// runs waits, and marks that pile up meanwhile become one request, sent when the running one ends
/// however it ends, and no sooner than `spacing` after that one started. A busy chat that asks
/// with every incoming message therefore sends a few requests a second instead of one per message
/// (on loopback an answer takes a millisecond), and the last ask is never lost. Main thread only;
/// make it with `std::make_shared` (its handlers hold it weakly). Destroying it ends the running
/// requests and the waiting asks.
class MarkReadCoalescer : public std::enable_shared_from_this<MarkReadCoalescer> {
 public:
  /// The marking of one dialog, from the request to the repositories; it ends (completes or
  /// fails) when that marking is done.
  using Marking = std::function<rx::Observable<std::string>(const std::string& dialogId)>;

  /// The least time between the starts of two requests of one dialog.
  static constexpr runloop::Duration kSpacing = std::chrono::milliseconds(250);

  explicit MarkReadCoalescer(Marking marking, runloop::Duration spacing = kSpacing)
      : marking_(std::move(marking)), spacing_(spacing) {}
  ~MarkReadCoalescer();
  MarkReadCoalescer(const MarkReadCoalescer&) = delete;
  MarkReadCoalescer& operator=(const MarkReadCoalescer&) = delete;

  /// Marks `dialogId` read now, or once its running request ends.
  void mark(const std::string& dialogId);
  /// Whether a request of `dialogId` runs or its spacing has not passed yet.
  bool isRunning(const std::string& dialogId) const { return dialogs_.count(dialogId) != 0; }

 private:
  struct Running {
    std::uint64_t generation = 0;
    bool markAgain = false;
    runloop::TimePoint startedAt{};
    rx::Disposable subscription;
    runloop::TimerHandle turn;  // set while an ask waits out the spacing
  };

  void send(const std::string& dialogId);
  void finished(const std::string& dialogId, std::uint64_t generation);
  /// Ends the dialog's turn: sends the asks that waited, or forgets the dialog.
  void next(std::map<std::string, Running>::iterator entry);

  Marking marking_;
  runloop::Duration spacing_;
  std::map<std::string, Running> dialogs_;
  std::uint64_t nextGeneration_ = 0;
};

}  // namespace wombat
