#pragma once

#include <memory>
#include <optional>
#include <string>

#include "wombat/platform/rx/observable.h"
#include "wombat/platform/rx/unit.h"

namespace wombat {

/// What marking a dialog read needs: the service request and the two repository updates.
class MarkReadActions {
 public:
  virtual ~MarkReadActions() = default;
  /// The mark-read request of the conversations API for `dialogId`, sent on subscription through
  /// a service on the current network settings that the stream keeps alive until it ends. It
  /// emits once when the answer arrives (a success or an error result) and fails on a transport
  /// error.
  virtual rx::Observable<rx::Unit> markReadRequest(const std::string& dialogId) = 0;
  /// Marks the dialog read in the dialog list.
  virtual void markDialogRead(const std::string& dialogId) = 0;
  /// Marks every message of the dialog read.
  virtual void markAllMessagesRead(const std::string& dialogId) = 0;
};

/// For every id of `dialogIds` other than none and "0": sends the mark-read request and, once
/// its answer arrives, marks the dialog and its messages read and emits the id. One request runs
/// at a time: ids that come while it runs are dropped. A request that fails in transport drops
/// its id and the stream goes on. Nothing happens until subscribed.
rx::Observable<std::string> markDialogAsRead(rx::Observable<std::optional<std::string>> dialogIds,
                                             std::shared_ptr<MarkReadActions> actions);

}  // namespace wombat
