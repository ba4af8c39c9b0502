#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "wombat/model/dialog.h"
#include "wombat/platform/rx/observable.h"

namespace wombat {

/// What the dialog loading needs of the conversations API: a page of the conversation list and
/// one conversation. A request stream ends with the transport's error when the request fails in
/// transport.
class ConversationsSource {
 public:
  /// One answer to the conversation-list request.
  struct Page {
    bool success = false;                  // false for an error result
    std::int64_t status = 0;               // the envelope's status
    std::optional<std::string> nextAfter;  // the cursor of the next page, absent on the last
    std::vector<Dialog> dialogs;
  };

  virtual ~ConversationsSource() = default;
  /// The page of the conversation list after `after`.
  virtual rx::Observable<Page> getDialogs(const std::string& after) = 0;
  /// One conversation; none for an error result.
  virtual rx::Observable<std::optional<Dialog>> get(const std::string& dialogId) = 0;
};

}  // namespace wombat
